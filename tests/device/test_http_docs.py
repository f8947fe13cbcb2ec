"""Every curl line of docs/http-api.md, run as it stands against the device."""

import re
import subprocess
from pathlib import Path

from harness.device import wait_for

DOCUMENT = Path(__file__).resolve().parents[2] / "docs" / "http-api.md"

# Lines that may answer otherwise, since the state that they need is not there.
ALLOWED = {
    "-X DELETE $API/audio/play": {200, 410},  # The bell may have ended already.
    "-X POST $API/account/link": {400},  # There is no cloud here.
    "$API/update/changelog": {400},  # Nor an update server: no update was found.
    '"$API/update/install': {400},
}

# Each curl tells its status on standard error.
WRAPPER = r"""
curl() { command curl -sS --noproxy '*' --write-out '%{stderr}%{http_code}\n' "$@"; }
"""


def blocks() -> list[list[str]]:
    """Each shell block as statements: a line continues while a quote is open or it ends in \\."""
    found = []
    for block in re.findall(r"```sh\n(.*?)```", DOCUMENT.read_text(), re.DOTALL):
        statements, pending = [], ""
        for line in block.splitlines():
            pending += line + "\n"
            if pending.count("'") % 2 == 0 and not line.endswith("\\"):
                statements.append(pending.strip())
                pending = ""
        if any(statement.startswith("curl") for statement in statements):
            found.append(statements)
    return found


def run(device, statement: str, folder: Path, variables: dict) -> list[int]:
    """The statuses that the statement's requests got. It may set a variable for those after it."""
    script = WRAPPER + statement + "\n"
    if assigned := re.match(r"([A-Z_]+)=", statement):
        script += f'printf %s "${assigned[1]}" > .variable\n'
    api = f"http://127.0.0.1:{device.usb.port}/api"
    wifi = f"http://127.0.0.1:{device.wifi.port}/api"
    result = subprocess.run(
        ["bash", "-c", script],
        cwd=folder,
        env={"PATH": "/usr/bin:/bin", "API": api, "WIFI": wifi, **variables},
        capture_output=True,
        text=True,
    )
    assert result.returncode == 0, (statement, result.stderr)
    if assigned:
        variables[assigned[1]] = (folder / ".variable").read_text()
    return [int(line) for line in result.stderr.split()]


def connect_phone(device) -> None:
    device.control("POST", "/phone/connect")


def upload_bell(device) -> None:
    path = "/api/assets/upload?application_name=demo&file=bell.snd"
    assert device.usb.post(path, data=bytes(4410)).status == 200  # 50 ms of silence


# What the device must have been given before a statement, by a part of it.
BEFORE = {"-X DELETE $API/ble/pairing": connect_phone, '"path":"bell.snd"': upload_bell}


def test_every_documented_curl_line_works(device, tmp_path):
    (tmp_path / "README.md").write_text("# Notes\n")
    (tmp_path / "logo.png").write_bytes(b"\x89PNG")
    variables = {}
    ran = 0

    for statements in blocks():
        for statement in statements:
            for key, prepare in BEFORE.items():
                if key in statement:
                    prepare(device)
            if "SHORT_ID" in statement:
                minted = device.usb.post("/api/access/tokens", json={"name": "docs"}).json()
                statement = statement.replace("SHORT_ID", minted["short_id"])

            statuses = run(device, statement, tmp_path, variables)
            assert len(statuses) == statement.count("curl "), statement
            allowed = next((codes for key, codes in ALLOWED.items() if key in statement), None)
            for status in statuses:
                assert status in allowed if allowed else 200 <= status < 300, (statement, status)
            ran += len(statuses)

            if "-X DELETE $API/smart_home/pairing" in statement:
                device.expect_log("Startup complete")  # Leaving the fabrics restarts the device.
                wait_for(lambda: device.usb.get("/api/version").status == 200, "the server")

    assert ran >= 60
    assert (tmp_path / "front.raw").stat().st_size == 72 * 16 * 3
