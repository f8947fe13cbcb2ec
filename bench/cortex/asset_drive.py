"""Writes the assembly of the benches' drive: every file of the device's assets folder, in flash,
with a table of their paths, as the card holds them. Sounds and the certificate bundle are left out:
no screen reads them, and they are most of the folder's size.

usage: asset_drive.py OUTPUT ASSETS_ROOT
"""

import sys
from pathlib import Path

LEFT_OUT = (".snd", ".pem")


def main(output: str, root: str) -> None:
    top = Path(root)
    # In the order of their paths' bytes, which the drive searches.
    files = sorted((path for path in (top / "ext" / "apps_assets").rglob("*")
                    if path.is_file() and path.suffix not in LEFT_OUT),
                   key=lambda path: path.relative_to(top).as_posix().encode())
    # Each file on a boundary of its own, so that where a copy from it starts does not depend on what
    # the image holds before it.
    lines = ['    .section .rodata.bench_drive, "a"']
    for number, path in enumerate(files):
        lines += ["    .balign 64", f"file_{number}:", f'    .incbin "{path}"', f"file_{number}_end:"]
    for number, path in enumerate(files):
        lines += [f"name_{number}:", f'    .asciz "/{path.relative_to(top).as_posix()}"']
    lines += ["    .balign 4", "    .global bench_drive_files, bench_drive_file_count",
              "bench_drive_files:"]
    lines += [f"    .word name_{n}, file_{n}, file_{n}_end" for n in range(len(files))]
    lines += ["bench_drive_file_count:", f"    .word {len(files)}", ""]
    text = "\n".join(lines)
    target = Path(output)
    if not target.exists() or target.read_text() != text:
        target.write_text(text)


if __name__ == "__main__":
    main(*sys.argv[1:])
