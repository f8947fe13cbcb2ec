#!/usr/bin/python3
"""Prints what a firmware image takes of the chip's flash and RAM; fails if it does not fit."""

import subprocess
import sys

FLASH_BYTES = 4 * 1024 * 1024
# More static data than this would shrink the heap below its 2,251,264 bytes.
STATIC_RAM_BYTES = 300_544


def measure(image) -> tuple[int, int]:
    """Bytes of flash and of static RAM."""
    report = subprocess.check_output(["arm-none-eabi-size", image], text=True)
    text, data, bss = map(int, report.splitlines()[1].split()[:3])
    return text + data, data + bss


def main() -> int:
    flash, ram = measure(sys.argv[1])
    print(sys.argv[1])
    for name, used, limit in (("flash", flash, FLASH_BYTES), ("static RAM", ram, STATIC_RAM_BYTES)):
        print(f"  {name:<10} {used:>9,} of {limit:>9,} bytes ({used / limit:.1%})")
    return 0 if flash <= FLASH_BYTES and ram <= STATIC_RAM_BYTES else 1


if __name__ == "__main__":
    sys.exit(main())
