"""The calibration of a nominal battery. A factory replaces it by the curves that it measured."""

import struct

TOLERANCE_PERCENT = 10
CURRENT_RANGE_MA = 3000
ROWS_TO_EACH_SIDE = 10

# Millivolts at 0, 5, ... 100 percent.
DISCHARGING = [2643, 2738, 2849, 2956, 3034, 3094, 3141, 3190, 3239, 3288, 3336,
               3384, 3419, 3472, 3512, 3560, 3609, 3649, 3678, 3705, 3893]
AT_REST = [3026, 3251, 3338, 3412, 3475, 3530, 3573, 3619, 3663, 3709, 3755,
           3801, 3845, 3884, 3924, 3974, 4020, 4056, 4076, 4094, 4173]
CHARGING = [3433, 3737, 3787, 3807, 3833, 3859, 3885, 3904, 3925, 3950, 3980,
            4008, 4032, 4053, 4077, 4104, 4133, 4151, 4160, 4182, 4213]


def curve(row: int) -> list[int]:
    """Row 0 is the battery at rest; the others lie between it and the outermost curves."""
    outer = DISCHARGING if row < 0 else CHARGING
    return [
        rest + int((far - rest) * abs(row) / ROWS_TO_EACH_SIDE) for rest, far in zip(AT_REST, outer)
    ]


def pack(mv: list[int]) -> bytes:
    """Two whole points at each end, and steps of one byte between them."""
    steps = [after - before for before, after in zip(mv[1:], mv[2:-2])]
    return struct.pack(f"<2H{len(steps)}b2H", *mv[:2], *steps, *mv[-2:])


def build() -> bytes:
    rows = [pack(curve(row)) for row in range(-ROWS_TO_EACH_SIDE, ROWS_TO_EACH_SIDE + 1)]
    header = (b"kvzbcal", 0, TOLERANCE_PERCENT, CURRENT_RANGE_MA, len(AT_REST), len(rows))
    return struct.pack("<7sB4H", *header) + b"".join(rows)
