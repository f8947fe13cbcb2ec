"""Power cuts while an app is staged and installed over its other version.

Every cut must leave one version whole, listed as it is; never a mix of the two, a torn file or no
app at all. A cut falls after a given number of card blocks from the upload on; the sweep takes
every block up to 40 cuts, and beyond that a fixed stride of the blocks, so that it fits CI.
"""

import shutil
from pathlib import Path

from test_apps import APPS, listed, pack, stage
from test_power_cuts import settle

APP = "/ext/user_assets/sample"
MOST_CUTS = 40


def version(tmp_path: Path, number: int) -> dict[str, bytes]:
    """The sample app as version `number`, with files of its own, and its package."""
    folder = tmp_path / f"v{number}" / "sample"
    shutil.copytree(APPS / "sample", folder)
    manifest = folder / "appmeta/manifest.json"
    manifest.write_text(manifest.read_text().replace('"1.0.0"', f'"{number}.0.0"'))
    # Some clusters of it, so that a copy of the folder takes many blocks.
    lines = (f"// version {number}, line {line}: {'abcdefgh' * 8}\n" for line in range(160))
    (folder / "scripts/data.js").write_text("".join(lines))
    if number == 2:
        (folder / "scripts/extra.js").write_text("export const extra = 2;\n")
    files = {str(path.relative_to(folder)): path.read_bytes()
             for path in sorted(folder.rglob("*")) if path.is_file()}
    return {"files": files, "package": pack(folder), "version": f"{number}.0.0"}


def install_with_cut(device, package: bytes, block: int) -> bool:
    """Stages and installs with the power cut after `block` more blocks; whether it fell."""
    resets = device.board["resets"]
    device.set_board(card_blocks_before_power_cut=block)
    try:
        staged = stage(device, package)
        if staged.status == 200:
            key = staged.json()["install_key"]
            device.usb.post("/api/apps/install", params={"install_key": key})
    except (ConnectionError, OSError):
        pass  # the cut took the answer with it
    settle(device)  # and after a cut, the boot
    if device.board["resets"] > resets:
        return True
    device.set_board(card_blocks_before_power_cut=0)
    return False


def installed(device, versions) -> dict:
    """The version that the card holds whole; fails on anything else."""
    apps = device.usb.get("/api/apps/list").json()["apps"]
    with device.stopped() as image:
        for volume, said in image.check_volumes().items():
            assert ": clean." in said, f"{volume}: {said}"
        paths = set().union(*(each["files"] for each in versions))
        held = {}
        for path in paths:
            try:
                held[path] = image.read(f"{APP}/{path}")
            except FileNotFoundError:
                pass
    whole = [each for each in versions if held == each["files"]]
    assert whole, f"neither version whole: {sorted(held)}"
    assert [(app["id"], app["version"]) for app in apps] == [("sample", whole[0]["version"])]
    return whole[0]


def test_a_cut_during_an_app_update_leaves_one_version_whole(device, tmp_path):
    device.skip_greeting()
    versions = [version(tmp_path, 1), version(tmp_path, 2)]
    assert not install_with_cut(device, versions[0]["package"], 0)
    before = device.board["card_blocks_written"]
    assert not install_with_cut(device, versions[1]["package"], 0)
    blocks = device.board["card_blocks_written"] - before
    assert installed(device, versions) is versions[1]

    stride = max(1, blocks // MOST_CUTS)
    current, cuts = versions[1], 0
    for block in range(1, blocks + 1, stride):
        other = versions[current is versions[0]]
        cuts += install_with_cut(device, other["package"], block)
        current = installed(device, versions)
    # The other way round writes a little less, so the last blocks may find it done.
    assert cuts >= len(range(1, blocks + 1, stride)) * 9 // 10, "the cuts missed the installs"
    assert listed(device) == ["sample"]
