"""The supply and the other board controls, from outside."""

import pytest


def test_runs_while_it_has_usb_or_a_battery(paused):
    paused.set_board(battery_mv=0)
    paused.advance(10)
    assert paused.board["powered"]

    paused.set_board(usb=False)
    paused.cut_power()
    paused.advance(1000)
    assert not paused.board["powered"]

    paused.set_board(battery_mv=3800)
    paused.advance_until(lambda: paused.console.count("Startup complete") == 2)
    assert paused.board["resets"] == 1


@pytest.mark.parametrize("change", [{"lux": -1}, {"battery_mv": "full"}, {"card_fault": "fire"}])
def test_refuses_impossible_settings(paused, change):
    assert paused.panel.post("/board", json=change).status == 400


def test_an_sd_card_in_place_of_the_emmc_holds_the_same_files(paused):
    power_settings = '"/ext/apps_data/power_srv/settings.json"'
    paused.advance(3000)
    assert power_settings in paused.console

    paused.set_board(card="sd")
    paused.reset()
    paused.expect_log("MMC init failed, trying SD card")
    paused.advance(3000)
    second_boot = paused.console.split("MMC init failed, trying SD card")[1]
    assert "All partitions are OK" in second_boot
    assert power_settings not in second_boot
    assert paused.board["resets"] == 1
