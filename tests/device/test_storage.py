"""The card of a new device, and what a boot makes of other cards."""

import json
from pathlib import Path

import pytest

ASSETS = Path(__file__).resolve().parents[2] / "build" / "assets"
POWER_SETTINGS = "/ext/apps_data/power_srv/settings.json"


def test_a_new_device_has_its_assets(paused):
    paused.stop()
    files = [path for path in sorted((ASSETS / "ext").rglob("*")) if path.is_file()]
    for path in (files[0], files[-1], max(files, key=lambda path: path.stat().st_size)):
        assert paused.image.read(f"/{path.relative_to(ASSETS)}") == path.read_bytes()
    assert "apps_assets/" in paused.image.names("/ext")


def test_a_boot_reads_and_repairs_a_file_put_on_the_image(paused):
    with paused.stopped() as image:
        image.write(POWER_SETTINGS, '{"version": 1, "values": {"charge_limit": 5, "other": 1}}')
    paused.advance(2000)
    paused.stop()
    assert json.loads(image.read(POWER_SETTINGS))["values"] == {"charge_limit": 100, "other": 1}


@pytest.mark.parametrize("content", ["", '{"version": 1, "val', "[" * 5000], ids=len)
def test_every_service_recovers_from_a_ruined_file(paused, content):
    """A power cut leaves a file empty or cut short; an upload can leave anything."""
    paused.advance(3000)
    with paused.stopped() as image:
        files = [
            f"/ext/apps_data/{folder}{name}"
            for folder in image.names("/ext/apps_data")
            if folder.endswith("/")
            for name in image.names(f"/ext/apps_data/{folder[:-1]}")
            if name.endswith(".json")
        ]
        assert POWER_SETTINGS in files
        for path in files:
            image.write(path, content)
    paused.advance(3000)
    assert paused.board["resets"] == 0
    paused.stop()
    for path in files:
        assert json.loads(image.read(path)), path


def test_a_device_boots_with_a_blank_card(paused):
    with paused.stopped() as image:
        image.blank()
    paused.advance(2000)
    assert "Backup mount failed: not ready" in paused.console
    assert paused.board["resets"] == 0
