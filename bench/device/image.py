"""What the Cortex-M33 image takes of the chip."""

from pathlib import Path

import image_size
from figure import Figure

IMAGE = Path(__file__).resolve().parents[2] / "build" / "firmware" / "zelpora.elf"
FLASH_BUDGET_KIB = 1280


def measure(_start_device):
    flash, ram = image_size.measure(IMAGE)
    yield Figure("Image: flash", flash / 1024, "KiB", at_most=FLASH_BUDGET_KIB)
    yield Figure("Image: static RAM", ram, "bytes", at_most=image_size.STATIC_RAM_BYTES)
