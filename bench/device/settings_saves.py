"""What a save of each file that a user would miss costs the card."""

from figure import Figure
from test_power_cuts import SAVED, prepare, save

# Blocks that a plain rewrite, emptying the file and writing it in place, cost. A save that
# survives a power cut may cost at most twice as much. The script apps' files were saved through a
# copy from the first; they fill one cluster, as the name's file does, and take its figure.
PLAIN_REWRITE_BLOCKS = {"name": 4, "profile": 4, "state": 5, "tokens": 4, "access": 4,
                        "app settings": 4, "localStorage": 4}
SAVES = 4


def measure(start_device):
    device = start_device()
    prepare(device)
    for saved in SAVED:
        save(device, saved, 2)  # beside the file, a first copy
        before = device.board["card_blocks_written"]
        for n in range(3, 3 + SAVES):
            save(device, saved, n)
        blocks = (device.board["card_blocks_written"] - before) / SAVES
        budget = 2 * PLAIN_REWRITE_BLOCKS[saved.name]
        yield Figure(f"Card blocks written by a save of the {saved.name} file", blocks, "blocks",
                     at_most=budget)
