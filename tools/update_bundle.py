#!/usr/bin/python3
"""Makes update bundles, their parts and update directories. Debian's python3, nothing else.

    update_bundle.py stage OUT [--size N]
    update_bundle.py rps OUT --version 91a.2.3.1.4.0.7 [--size N]
    update_bundle.py bundle OUT [--unpacked] [--plain] [--name NAME] [--target N] [--version N]
                     [--security-flags N] [--stage FILE] [--resources FOLDER_OR_TAR]
                     [--firmware FILE] [--coprocessor FILE] [--radio-stack FILE]
    update_bundle.py directory OUT --url URL --bundle FILE [--channel ID] [--version TEXT]
                     [--changelog TEXT] [--target N] [--type update_tgz|update_signed_tgz]

docs/updates.md describes the formats. Tests import this file and call the functions below.
"""

import argparse
import gzip
import hashlib
import io
import json
import re
import shutil
import struct
import sys
import tarfile
import zlib
from pathlib import Path

# The hardware target of this board, and the manifest format that its firmware follows.
TARGET = 22
MANIFEST_VERSION = 1

# The simulator runs a stage image that carries this behind its vector table.
STAND_IN_MARK = b"zelpora stand-in update stage"
SRAM_BASE = 0x20000000
STAGE_STACK_TOP = SRAM_BASE + 0x26F000

# What the files inside a bundle are called.
NAMES = {
    "updater_stage": "stage.bin",
    "updater_resources": "resources.tgz",
    "updater_dfu": "firmware.bin",
    "updater_sil_fw": "coprocessor.rps",
    "updater_sil_radio_fw": "radio_stack.rps",
}

# Where an RPS image's header keeps the radio stack's version (see rps_image).
RPS_FIRMWARE_VERSION_AT = 12
RPS_EXTENDED_VERSION_AT = 44
RPS_HEADER_SIZE = 64


def stage_image(size: int = 0) -> bytes:
    """A stand-in stage: a vector table, the mark, and zeros up to `size` bytes."""
    entry = SRAM_BASE + 8 + len(STAND_IN_MARK) + 1  # a Thumb address behind the mark
    head = struct.pack("<II", STAGE_STACK_TOP, entry) + STAND_IN_MARK
    return head + bytes(max(0, size - len(head)))


def rps_image(version: str, size: int = RPS_HEADER_SIZE) -> bytes:
    """An RPS image whose header gives `version` in the co-processor's text form,
    "%x%x.%u.%u.%u.%u.%u.%u": chip and ROM id, then major, minor, security, patch, customer and
    build."""
    match = re.fullmatch(r"([0-9a-f])([0-9a-f]+)\.(\d+)\.(\d+)\.(\d+)\.(\d+)\.(\d+)\.(\d+)", version)
    if not match:
        raise ValueError(f"not a radio stack version: {version}")
    chip, rom = int(match[1], 16), int(match[2], 16)
    major, minor, security, patch, customer, build = (int(match[i]) for i in range(3, 9))
    image = bytearray(max(size, RPS_HEADER_SIZE))
    image[RPS_FIRMWARE_VERSION_AT:RPS_FIRMWARE_VERSION_AT + 4] = bytes(
        [build, security, minor, major])
    image[RPS_EXTENDED_VERSION_AT:RPS_EXTENDED_VERSION_AT + 4] = bytes([patch, customer, rom, chip])
    return bytes(image)


def rps_version(image: bytes) -> str:
    """The version text of an RPS image's header."""
    build, security, minor, major = image[RPS_FIRMWARE_VERSION_AT:RPS_FIRMWARE_VERSION_AT + 4]
    patch, customer, rom, chip = image[RPS_EXTENDED_VERSION_AT:RPS_EXTENDED_VERSION_AT + 4]
    return f"{chip:x}{rom:x}.{major}.{minor}.{security}.{patch}.{customer}.{build}"


def tar_bytes(files: dict[str, bytes], compress: bool = True) -> bytes:
    """A ustar archive of `files` (name: content), in the order given, gzip-compressed unless not
    `compress`. The firmware reads neither GNU nor pax headers."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as archive:
        for name, content in files.items():
            info = tarfile.TarInfo(name)
            info.size = len(content)
            info.mode = 0o644
            archive.addfile(info, io.BytesIO(content))
    plain = out.getvalue()
    return gzip.compress(plain, mtime=0) if compress else plain


def resources_archive(source: Path) -> bytes:
    """A folder becomes a gzip tar of its files, named relative to it, which the stage unpacks
    into "/ext"; a file is taken as such an archive already."""
    if source.is_file():
        return source.read_bytes()
    files = {p.relative_to(source).as_posix(): p.read_bytes()
             for p in sorted(source.rglob("*")) if p.is_file()}
    return tar_bytes(files)


def bundle_files(parts: dict[str, bytes], name: str = "", target: int = TARGET,
                 version: int = MANIFEST_VERSION, security_flags: int = 0,
                 manifest: dict | None = None) -> dict[str, bytes]:
    """The files of a bundle: "update.json" first, then the parts (manifest key: content) under
    their usual names. `manifest` adds or replaces keys of the manifest."""
    document = {"version": version, "target": target, "update_name": name,
                "security_flags": security_flags}
    files = {}
    for key, content in parts.items():
        document[key] = NAMES[key]
        files[NAMES[key]] = content
    if "updater_stage" in parts:
        document["updater_stage_crc32"] = zlib.crc32(parts["updater_stage"])
    document.update(manifest or {})
    return {"update.json": json.dumps(document, indent=2).encode(), **files}


def bundle(parts: dict[str, bytes], compress: bool = True, **options) -> bytes:
    """A bundle as the updater downloads it: a tar, by default gzip-compressed."""
    return tar_bytes(bundle_files(parts, **options), compress)


def directory(entries: list[dict], target: int = TARGET) -> dict:
    """An update directory. Each entry: channel, version, url, sha256, and optionally changelog
    and type ("update_tgz" unless given)."""
    channels: dict[str, list] = {}
    for entry in entries:
        channels.setdefault(entry["channel"], []).append({
            "version": entry["version"],
            "changelog": entry.get("changelog", ""),
            "files": [{"target": f"k{target}", "type": entry.get("type", "update_tgz"),
                       "url": entry["url"], "sha256": entry["sha256"]}],
        })
    return {"channels": [{"id": id, "versions": versions} for id, versions in channels.items()]}


def parts_from(arguments: argparse.Namespace) -> dict[str, bytes]:
    parts = {"updater_stage": Path(arguments.stage).read_bytes() if arguments.stage
             else stage_image()}
    if arguments.resources:
        parts["updater_resources"] = resources_archive(Path(arguments.resources))
    for key, value in (("updater_dfu", arguments.firmware),
                       ("updater_sil_fw", arguments.coprocessor),
                       ("updater_sil_radio_fw", arguments.radio_stack)):
        if value:
            parts[key] = Path(value).read_bytes()
    return parts


def write_bundle(arguments: argparse.Namespace) -> None:
    options = dict(name=arguments.name, target=arguments.target, version=arguments.version,
                   security_flags=arguments.security_flags)
    out = Path(arguments.out)
    if arguments.unpacked:
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir(parents=True)
        for name, content in bundle_files(parts_from(arguments), **options).items():
            (out / name).write_bytes(content)
    else:
        out.write_bytes(bundle(parts_from(arguments), not arguments.plain, **options))


def write_directory(arguments: argparse.Namespace) -> None:
    sha256 = hashlib.sha256(Path(arguments.bundle).read_bytes()).hexdigest()
    entry = dict(channel=arguments.channel, version=arguments.version, url=arguments.url,
                 sha256=sha256, changelog=arguments.changelog, type=arguments.type)
    Path(arguments.out).write_text(json.dumps(directory([entry], arguments.target), indent=2))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)

    stage = commands.add_parser("stage", help="a stand-in update stage")
    stage.add_argument("out")
    stage.add_argument("--size", type=int, default=0)
    stage.set_defaults(run=lambda a: Path(a.out).write_bytes(stage_image(a.size)))

    rps = commands.add_parser("rps", help="an RPS image whose header gives a version")
    rps.add_argument("out")
    rps.add_argument("--version", required=True)
    rps.add_argument("--size", type=int, default=RPS_HEADER_SIZE)
    rps.set_defaults(run=lambda a: Path(a.out).write_bytes(rps_image(a.version, a.size)))

    made = commands.add_parser("bundle", help="an update bundle, or its folder")
    made.add_argument("out")
    made.add_argument("--unpacked", action="store_true", help="a folder, as on /bkp/recovery")
    made.add_argument("--plain", action="store_true", help="no gzip")
    made.add_argument("--name", default="")
    made.add_argument("--target", type=int, default=TARGET)
    made.add_argument("--version", type=int, default=MANIFEST_VERSION)
    made.add_argument("--security-flags", type=int, default=0)
    made.add_argument("--stage", help="the stage image; a stand-in if not given")
    made.add_argument("--resources", help="a folder of files for /ext, or a tar of them")
    made.add_argument("--firmware", help="the main firmware image")
    made.add_argument("--coprocessor", help="the co-processor's application image")
    made.add_argument("--radio-stack", help="the co-processor's radio stack, an RPS image")
    made.set_defaults(run=write_bundle)

    listing = commands.add_parser("directory", help="an update directory for one bundle")
    listing.add_argument("out")
    listing.add_argument("--url", required=True)
    listing.add_argument("--bundle", required=True, help="the bundle, for its SHA-256")
    listing.add_argument("--channel", default="release")
    listing.add_argument("--version", default="0.0.1")
    listing.add_argument("--changelog", default="")
    listing.add_argument("--target", type=int, default=TARGET)
    listing.add_argument("--type", default="update_tgz", choices=["update_tgz", "update_signed_tgz"])
    listing.set_defaults(run=write_directory)

    arguments = parser.parse_args()
    arguments.run(arguments)
    return 0


if __name__ == "__main__":
    sys.exit(main())
