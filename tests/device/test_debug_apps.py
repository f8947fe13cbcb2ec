"""The diagnostic apps, driven from the panel as a technician would."""

import io
import re
import wave

import pytest
from harness.device import wait_for
from harness.shell import PROMPT, Shell

BACK_WIDTH = 160
FRONT_PATTERNS = 14
BACK_PATTERNS = 13


@pytest.fixture
def bench(device):
    """A device past its greeting, with a shell to start apps from."""
    device.skip_greeting()
    with Shell(device) as shell:
        yield device, shell


APP_NAMES = {
    "anim_test": "AnimTest",
    "input_test": "Input Test",
    "gui_test": "Gui Test",
    "light_sensor_test": "LightSensorTest",
    "front_display_test": "FrontDisplayTest",
    "back_display_test": "BackDisplayTest",
    "dummy": "Dummy",
}


def open_app(device, shell, appid: str, args: str = "") -> None:
    shell.run(f"loader open {appid} {args}".rstrip())
    device.expect_log(f"Starting {APP_NAMES[appid]}")
    device.advance(200)


def ends(device) -> None:
    device.expect_log("Application stopped", 3000)


def stays(device, ms: int = 500) -> None:
    device.advance(ms)
    assert not device.logged("Application stopped")


def lit(image) -> bytes:
    """Which pixels are on, whatever the brightness."""
    return image.convert("L").point(lambda level: 255 if level else 0).tobytes()


def is_dark(image) -> bool:
    return image.convert("L").getbbox() is None


def heard(device) -> bool:
    with wave.open(io.BytesIO(device.control("GET", "/audio.wav").body)) as sound:
        return any(sound.readframes(sound.getnframes()))


def test_the_front_test_steps_through_its_patterns_and_colours(bench):
    device, shell = bench
    open_app(device, shell, "front_display_test")
    chess = device.front()
    # Red squares of four, the first at the top left.
    assert chess.getpixel((1, 1))[0] > 0 and chess.getpixel((1, 1))[1:] == (0, 0)
    assert chess.getpixel((5, 1)) == (0, 0, 0) and chess.getpixel((5, 5))[0] > 0

    frames = []
    for _ in range(FRONT_PATTERNS):
        device.press("ok")
        device.advance(50)
        frames.append(device.front())
    assert lit(frames[-1]) == lit(chess)
    assert len({frame.tobytes() for frame in frames}) == FRONT_PATTERNS

    device.turn(1)  # Up: from red back round to the last colour, black
    device.advance(50)
    assert is_dark(device.front())
    device.press("back")
    ends(device)


def test_a_long_start_darkens_the_matrix_and_every_way_out_relights_it(bench):
    device, shell = bench
    open_app(device, shell, "front_display_test")
    device.press("start", 1500)
    device.advance_until(lambda: not device.board["front_powered"], 1000)
    device.press("start", 1500)
    device.advance_until(lambda: device.board["front_powered"], 1000)

    for leave in (lambda: device.press("back"), lambda: device.set_board(switch="custom")):
        device.press("start", 1500)
        device.advance_until(lambda: not device.board["front_powered"], 1000)
        leave()
        ends(device)
        device.advance_until(lambda: device.board["front_powered"], 1000)
        open_app(device, shell, "front_display_test")


def test_the_back_test_covers_the_whole_oled_in_sixteen_greys(bench):
    device, shell = bench
    open_app(device, shell, "back_display_test")
    assert device.back().getextrema() == (255, 255)  # Fill, at the brightest grey

    device.turn(1)  # Up from the brightest wraps round to black
    device.advance(50)
    assert device.back().getextrema() == (0, 0)
    device.turn(-1)

    for _ in range(3):  # to "Gradient H"
        device.press("ok")
    device.advance(50)
    row = [device.back().getpixel((x, 40)) for x in range(BACK_WIDTH)]
    band = BACK_WIDTH // 16
    assert row == [255 - 17 * (x // band) for x in range(BACK_WIDTH)]

    for _ in range(BACK_PATTERNS - 3):  # round to "Fill" again
        device.press("ok")
    device.advance(50)
    assert device.back().getextrema() == (255, 255)

    # One level down, every pattern leaves a mark of its own; at the brightest, the black band
    # that "Gradient H" adds would look like the one that "Gradient HR" leaves out.
    device.turn(-1)
    frames = []
    for _ in range(BACK_PATTERNS):
        device.advance(50)
        frames.append(device.back())
        device.press("ok")
    assert len({frame.tobytes() for frame in frames}) == BACK_PATTERNS
    assert frames[0].getextrema() == (238, 238)
    at = {"Gradient H": 3, "Gradient HR": 5}
    row = {name: [frames[i].getpixel((x, 40)) for x in range(BACK_WIDTH)] for name, i in at.items()}
    grey = [255 - 17 * (x // band) for x in range(BACK_WIDTH)]
    assert row["Gradient H"] == [0] * band + grey[band:]  # from the chosen level down to black
    assert row["Gradient HR"] == grey[: 14 * band] + [0] * 2 * band  # all that it leaves
    device.press("back")
    ends(device)


def test_the_back_test_keeps_the_level_whole_and_sways_a_name_too_wide(bench):
    device, shell = bench
    open_app(device, shell, "back_display_test")
    for _ in range(10):  # to "Rand Squares", wider than the matrix
        device.press("ok")
        device.advance(50)
    frames = []
    for _ in range(6):
        device.advance(500)
        frames.append(device.front().convert("L"))
    levels = {frame.crop((0, 0, 72, 8)).tobytes() for frame in frames}
    assert len(levels) == 1, "the level's line stays put"
    level = frames[0].crop((0, 0, 72, 8))
    assert level.crop((0, 0, 2, 8)).getextrema()[1] == 0 == level.crop((70, 0, 72, 8)).getextrema()[1]
    assert len({frame.crop((0, 8, 72, 16)).tobytes() for frame in frames}) > 1, "the name sways"


def test_the_input_test_counts_and_names_the_switch_until_a_long_back(bench):
    device, shell = bench
    open_app(device, shell, "input_test")
    counts = device.back()
    device.press("ok")
    device.turn(2)
    device.advance(100)
    assert device.back().tobytes() != counts.tobytes()

    device.press("back")  # a short Back clears the counts
    device.advance(100)
    assert device.back().tobytes() == counts.tobytes()

    device.set_board(switch="custom")
    stays(device)
    assert device.back().tobytes() != counts.tobytes()
    device.press("back", 1500)
    ends(device)


def test_the_light_sensor_test_follows_the_lux(bench):
    device, shell = bench
    open_app(device, shell, "light_sensor_test")
    shown = []
    for lux in (5, 800, 5):
        device.set_board(lux=lux)
        device.advance(3000)
        shown.append(device.back().tobytes())
    assert shown[0] != shown[1] != shown[2]

    # A sensor that refuses to be read says so in place of its last readings, until it answers.
    device.set_board(light_sensor_fault="refuses_reads")
    device.advance(500)
    refused = device.back().tobytes()
    assert refused != shown[2]
    device.set_board(light_sensor_fault="none")
    device.advance(3000)
    assert device.back().tobytes() not in (refused, shown[1])
    device.press("back")
    ends(device)


def test_the_animation_test_moves_the_train_and_ends_on_a_switch_move(bench):
    device, shell = bench
    for leave in (lambda: device.press("back"), lambda: device.set_board(switch="custom")):
        open_app(device, shell, "anim_test")
        before = device.front()
        assert not is_dark(before)
        device.press("ok")  # whole pixels
        device.turn(20)
        device.advance(300)
        assert device.front().tobytes() != before.tobytes()
        stays(device, 200)
        leave()
        ends(device)


def test_the_gui_test_logs_its_changes(bench):
    device, shell = bench
    open_app(device, shell, "gui_test")
    device.press("ok")
    device.turn(2)
    device.press("ok")
    device.expect_log("Mode set: Hopping", 1000)
    device.press("back")
    ends(device)


def test_the_dummy_plays_the_test_sound_and_keeps_a_message_past_back(bench):
    device, shell = bench
    open_app(device, shell, "dummy", "Calibrated")
    device.press("start")
    wait_for(lambda: heard(device), "the test sound", pause=lambda: device.advance(100))
    device.press("back")
    stays(device)
    device.set_board(switch="custom")
    ends(device)

    open_app(device, shell, "dummy")
    device.press("back")
    ends(device)


def operate(device, *moves: str | int) -> None:
    """A name is a button, and a number turns the encoder."""
    for move in moves:
        device.turn(move) if isinstance(move, int) else device.press(move)
        device.advance(200)


SETTINGS_ROWS = 10  # before "Debug apps", the last


def test_the_debug_app_list_opens_each_app_by_its_row(bench):
    device, shell = bench
    shell.run("sysctl debug 1")
    device.set_board(switch="settings")
    for row, name in enumerate(APP_NAMES.values()):
        device.expect_log("Starting Settings menu")
        device.advance(1500)  # the title card
        operate(device, "ok", SETTINGS_ROWS, "ok")
        device.expect_log("Starting Debug app list")
        device.advance(500)
        operate(device, row, "ok")
        device.expect_log(f"Starting {name}")
        device.advance(300)
        device.press("back", 1500 if name == "Input Test" else 50)
        ends(device)


def run_benchmark(shell) -> list[str]:
    return shell.run("storage_benchmark").splitlines()


SPEED = re.compile(r"(Write|Read) (\d+) bytes took ([\d.]+) ms, speed ([\d.]+) KiB/s")
# The card model's bus: 4 lines at 40 MHz, double data rate, 538 clocks for each 512-byte block.
BUS_LIMIT_KIB_S = 512 / (538 / 40e6) / 1024


def test_the_storage_benchmark_counts_the_tree_and_measures_every_size(bench):
    device, shell = bench
    tree = shell.run("storage tree /ext")
    started = device.board["time_ms"]
    lines = run_benchmark(shell)
    elapsed = device.board["time_ms"] - started

    assert lines[:2] == ["SD card is alive", "Listing /ext directory"]
    assert lines[2] == f"Total files: {tree.count('[F]')}"
    assert lines[3] == f"Total directories: {tree.count('[D]')}"
    speeds = [SPEED.match(line) for line in lines[4:]]
    assert all(speeds) and len(speeds) == 16
    sizes = [512 * blocks for blocks in (1, 2, 5, 10, 50, 64, 128, 256)]
    assert [(m[1], int(m[2])) for m in speeds] == [
        (direction, size) for size in sizes for direction in ("Write", "Read")
    ]
    # The times come from the cycle counter; the device clock must have seen them pass.
    assert 0 < sum(10 * float(m[3]) for m in speeds) <= elapsed
    largest_write, largest_read = (float(m[4]) for m in speeds[-2:])
    assert 0.5 * BUS_LIMIT_KIB_S < largest_write < largest_read <= BUS_LIMIT_KIB_S

    assert "/ext/benchmark.bin 1310720b" in shell.run("storage tree /ext")


def test_a_card_fault_gives_red_lines_and_the_benchmark_ends(bench):
    device, shell = bench
    device.set_board(card_fault="write_crc", card_blocks_before_fault=1500)
    shell.start("storage_benchmark")
    output = shell.read_until(PROMPT).decode()
    print(output)
    assert len(SPEED.findall(output)) < 16
    # The pass that meets the fault stops short, the read of the same size finds the file short,
    # and every later size is still tried.
    failed = re.search(
        r"\x1b\[31mTried to write (\d+) bytes, wrote \d+\r\n\x1b\[0m"
        r"\x1b\[31mFailed to write (\d+) blocks\r\n\x1b\[0m"
        r"\x1b\[31mTried to read (\d+) bytes, read \d+\r\n\x1b\[0m"
        r"\x1b\[31mFailed to read (\d+) blocks\r\n\x1b\[0m",
        output,
    )
    assert failed, output
    size, blocks = failed[1], failed[2]
    assert failed.groups() == (size, blocks, size, blocks) and int(size) == 512 * int(blocks)
    assert "Failed to read 256 blocks" in output or "Read 131072 bytes" in output
    device.set_board(card_fault="none")
    assert "SD card is alive" in shell.run("storage_benchmark")


@pytest.mark.parametrize("death", ["blank from boot", "silent since boot"])
def test_a_dead_card_is_dead(device, death):
    if death == "blank from boot":
        with device.stopped() as image:
            image.blank()
    with Shell(device) as shell:
        if death == "silent since boot":
            shell.run("storage tree /ext")  # what FatFs keeps of it is recent
            device.set_board(card_fault="silent")
        assert shell.run("storage_benchmark") == "SD card is dead\n"


def free_heap(shell) -> int:
    return int(re.search(r"Heap: total \d+, free (\d+)", shell.run("top 0"))[1])


EXERCISES = {
    "anim_test": lambda device, run: (device.press("ok"), device.turn(5 - run % 11)),
    "input_test": lambda device, run: (
        device.press("ok"),
        device.turn(2),
        device.set_board(switch="custom"),
        device.set_board(switch="vesk"),
    ),
    "gui_test": lambda device, run: (device.press("ok"), device.turn(run % 3), device.press("ok")),
    "light_sensor_test": lambda device, run: device.set_board(lux=10 + 300 * run),
    "front_display_test": lambda device, run: (
        device.press("ok"),
        device.turn(1),
        device.press("start", 1500) if run % 4 == 0 else None,
    ),
    "back_display_test": lambda device, run: (
        [device.press("ok") for _ in range(run % BACK_PATTERNS)],
        device.turn(-1),
    ),
    "dummy": lambda device, run: device.press("start"),
}


@pytest.mark.parametrize("appid", EXERCISES)
def test_twenty_runs_of_an_app_give_back_its_heap(bench, appid):
    device, shell = bench
    positions = iter(["custom", "vesk"] * 10)
    for run in range(20):
        open_app(device, shell, appid)
        EXERCISES[appid](device, run)
        device.advance(100)
        if run % 2 == 0 or appid == "input_test":
            device.press("back", 1500 if appid == "input_test" else 50)
        else:
            device.set_board(switch=next(positions))
        ends(device)
        device.expect_log("Starting ", 3000)  # the switch's own app
        assert device.board["front_powered"]
        if run == 1:  # once the switch's other app has started, which keeps what it loaded
            device.advance(500)
            free = free_heap(shell)
    device.advance_until(lambda: free_heap(shell) >= free - 256, 5000, 500)
