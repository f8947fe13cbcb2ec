"""A save that the card fails on says so only when the old value stands, and then as a fault."""

import pytest

# Where the card fails: at each block of one save, and in each of its other ways.
FAULTS = [("write_crc", blocks) for blocks in range(10)] + [
    ("silent", 4),
    ("stall", 4),
    ("stays_busy", 4),
]


def post_name(device, value: str):
    return device.usb.post("/api/name", json={"name": value})


def post_zone(device, value: str):
    return device.usb.post("/api/time/timezone", params={"timezone": value})


SETTINGS = {
    "name": (post_name, "/api/name", "Failed to save name", [f"Desk {n}" for n in range(13)]),
    "zone": (
        post_zone,
        "/api/time/timezone",
        "Failed to save time zone",
        "Lima Tokyo Berlin Sydney Moscow Cairo Denver Dubai London Chicago Paris Seoul Rome".split(),
    ),
}


@pytest.mark.parametrize("setting", SETTINGS)
def test_a_save_that_fails_on_the_card_leaves_the_old_value(device, setting):
    post, path, fault_text, values = SETTINGS[setting]

    def stored() -> str:
        return device.usb.get(path).json()["name"]

    outcomes = []
    for (fault, blocks), value in zip(FAULTS, values, strict=True):
        old = stored()
        device.set_board(card_fault=fault, card_blocks_before_fault=blocks)
        reply = post(device, value)
        device.set_board(card_fault="none")
        device.reset()
        device.expect_log("Startup complete")
        now = stored()
        answer = (reply.status, reply.json().get("error"))
        outcomes.append((fault, blocks, answer, now))
        assert (answer, now) in [((200, None), value), ((508, fault_text), old)], outcomes
    assert any(answer[0] == 200 for *_, answer, _ in outcomes), "some saves get through"
    assert any(answer[0] == 508 for *_, answer, _ in outcomes), "some saves fail"
