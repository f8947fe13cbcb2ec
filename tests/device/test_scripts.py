"""Scripts through the shell's `js`: the prompt, files, input, localStorage and aborts."""

import http.server
import json
import re
import threading

import pytest

from harness.device import wait_for
from harness.shell import PROMPT, Shell
from harness.terminal import Telnet

STORE = "/ext/apps_data/jsrunner/app.vesk.cli.localstorage.json"


def test_the_prompt_keeps_its_globals_and_shows_errors_in_colour(device):
    with Telnet(device.ports["usb_shell"]) as telnet:
        telnet.wait_for(PROMPT)
        telnet.type(b"\x1d")
        telnet.wait_for(b"telnet> ")
        telnet.type(b"mode character\n")
        telnet.wait_for_character_mode()
        telnet.type("js\r")
        banner = telnet.wait_for(b"JS>: ")
        assert "> REPL" in banner and "|_  / ___ | | _ __" in banner

        def answer(line: str) -> str:
            telnet.type(line + "\r")
            shown = telnet.wait_for(b"JS>: ").replace("\x00", "")
            return shown.partition(line)[2].removesuffix("JS>: ").strip()

        assert answer("let kept = 41") == "undefined"
        assert answer("++kept") == "42"
        assert answer("setTimeout(() => {}, 10)") == "0"
        assert answer("setTimeout(() => {}, 10)") == "1"
        before = len(telnet.screen)
        assert answer("console.warn('careful')") == "careful\r\nundefined"
        assert b"\x1b[1;33mcareful\x1b[0m" in telnet.screen[before:]
        before = len(telnet.screen)
        assert "SyntaxError" in answer("kept(")
        assert b"\x1b[1;31mSyntaxError" in telnet.screen[before:]
        assert answer("kept") == "42"
        # An empty line is read again under the same prompt: the next one follows the answer.
        telnet.type("\r")
        assert answer("kept") == "42"
        telnet.type("exit\r")
        telnet.wait_for(PROMPT)


@pytest.mark.parametrize("loop", [b"while (true) {}", b"(async () => { for (;;) await null; })();"])
def test_js_k_ends_an_endless_loop_and_one_script_runs_at_a_time(device, shell, loop):
    shell.write_file("/ext/spin.js", loop)
    shell.start("js /ext/spin.js")
    with Shell(device) as other:
        wait_for(lambda: "Running script: /ext/spin.js" in device.console, "the script to run")
        assert other.run("js") == "Error allocating JS context: Out of resources\n"
        assert other.run("js -k") == ""
        assert shell.text_until() == ""
        assert other.run("js -k -i x").startswith("Usage: js [-i app_id] [filename]\n")


@pytest.mark.parametrize(
    "source, printed",
    [
        (b"console.log('done')", "done\n"),
        (b"console.log('before', Symbol('s'), 'after')", "before Symbol(s) after\n"),
        (b"for (let i = 0; i < 100; i++) await null; console.log('done')", "done\n"),
        (b"throw new TypeError('no app')", "TypeError: no app\n"),
        (b"for (let i = 0; i < 100; i++) await null; throw new TypeError('late')", "TypeError: late\n"),
        (b"await Promise.reject(new RangeError('refused'))", "RangeError: refused\n"),
        (b"(async () => { await null; throw new TypeError('unawaited') })()", "TypeError: unawaited\n"),
        (b"const kept = []; for (;;) kept.push('x'.repeat(1024))", "Error running script: Out of memory\n"),
        (b"const kept = []; for (;;) { kept.push('x'.repeat(1024)); await null }",
         "Error running script: Out of memory\n"),
    ],
)
def test_a_file_tells_how_it_ended(shell, source, printed):
    shell.write_file("/ext/end.js", source)
    assert shell.run("js /ext/end.js") == printed


COMPUTING_FOR_EVER = ["while (true) {}", "(async () => { for (;;) await null; })();"]


@pytest.mark.parametrize("source", COMPUTING_FOR_EVER)
def test_a_script_that_only_computes_leaves_the_device_answering(device, shell, source):
    if not device.board["charges_work"]:
        pytest.skip("this build charges no computation")
    shell.write_file("/ext/spin.js", source.encode())
    shell.start("js /ext/spin.js")
    wait_for(lambda: "Running script: /ext/spin.js" in device.console, "the script to run")
    # The clock keeps going at full speed, and the services beside the script answer.
    device.advance(1000)
    assert device.usb.get("/api/version").status == 200
    with Shell(device) as other:
        before = device.board["time_ms"]
        assert other.run("js -k") == ""
        assert shell.text_until() == ""
        assert device.board["time_ms"] - before < 100


def test_a_file_imports_from_its_folder_and_beyond(shell):
    for folder in ("/ext/scripts", "/ext/scripts/app", "/ext/scripts/app/lib", "/ext/scripts/shared"):
        shell.run(f"storage mkdir {folder}")
    shell.write_file("/ext/scripts/app/lib/a.js", b"export const a = 'a';")
    shell.write_file("/ext/scripts/shared/b.js", b"export const b = 'b';")
    shell.write_file(
        "/ext/scripts/app/main.js",
        b"import {a} from './lib/a.js'; import {b} from '../shared/b.js'; console.log(a + b);",
    )
    assert shell.run("js /ext/scripts/app/main.js") == "ab\n"
    shell.write_file("/ext/scripts/bad.js", b"let = ;")
    assert shell.run("js /ext/scripts/bad.js") == "Error running script: Parse exception\n"


@pytest.mark.parametrize("delay, waits", [("0", 10), ("-5", 10), ("'20'", 10), ("15.9", 15)])
def test_timeouts_wait_at_least_ten_ms_of_the_devices_clock(device, shell, delay, waits):
    # Clearing an unknown id logs it, and the log line carries the device's tick: one such line
    # just before the timer is armed, another as it fires. Arming may fall in the tick after the
    # first line, and the firing may be logged in the tick after it came due. Higher-priority work
    # would make the firing late, as it would on the board: the start's work, which ends with the
    # USB power contract, and the displays' frames, whose transfers take the device's time.
    # Switched off, the device draws none.
    device.expect_log("PD Capabilities")
    device.go_dark()
    script = f"clearTimeout(1000); setTimeout(() => clearTimeout(1001), {delay});"
    shell.write_file("/ext/delay.js", f"setTimeout(() => {{ {script} }}, 100);".encode())
    assert shell.run("js /ext/delay.js") == ""
    found = re.findall(r"(\d+) \[E\]\[JsInterval\] Interval with ID (\d+) is not", device.console)
    ticks = {int(id): int(tick) for tick, id in found}
    assert ticks[1001] - ticks[1000] in range(waits, waits + 3)


def test_the_listener_gets_the_panels_keys_but_no_long_press(device, shell):
    shell.write_file(
        "/ext/listen.js",
        b"const off = listen('input', (e) => { console.log(JSON.stringify(e));"
        b"  if (e.key == 'start' && e.action == 'release') off(); });"
        b"console.log('listening');",
    )
    shell.start("js /ext/listen.js")
    assert shell.text_until(b"\r\n") == "listening"
    device.turn(1)
    device.turn(-1)
    device.press("ok")
    device.press("back")
    device.press("back", ms=1500)
    device.press("start")
    events = [json.loads(line) for line in shell.text_until().splitlines()]
    assert events[:2] == [
        {"key": "encoder", "action": "clockwise", "delta": 1},
        {"key": "encoder", "action": "counterclockwise", "delta": -1},
    ]
    assert [e["action"] for e in events if e["key"] == "ok"] == ["press", "short", "release"]
    backs = [e["action"] for e in events if e["key"] == "back"]
    # The long one repeats, but its Long stays with the app below.
    assert backs[:4] == ["press", "short", "release", "press"] and backs[-1] == "release"
    assert "long" not in backs and "short" not in backs[4:]
    assert events[-1] == {"key": "start", "action": "release"}


def test_local_storage_outlasts_a_reboot_and_a_power_cut(device):
    def run(code: str) -> str:
        with Shell(device) as shell:
            shell.write_file("/ext/store.js", code.encode())
            return shell.run("js /ext/store.js")

    assert run("localStorage.setItem('visits', 1); console.log('set')") == "set\n"
    device.reset()
    assert run("console.log(localStorage.getItem('visits'))") == "1\n"
    assert run("localStorage.setItem('visits', 2); console.log('set')") == "set\n"
    device.cut_power()
    assert run("console.log(localStorage.getItem('visits'))") == "2\n"
    with Shell(device) as shell:
        assert json.loads(shell.read_file(STORE)) == {"format_version": 1, "data": {"visits": "2"}}
        shell.write_file(STORE, b'{"format_version": 2, "data": {"visits": "3"}}')
    assert run("console.log(localStorage.length)") == "0\n"


def test_date_follows_the_device_clock_and_the_zone_of_the_api(device, shell):
    assert device.usb.post("/api/time/timestamp", params={"timestamp": "2030-01-02T03:04:05Z"}).status == 200
    assert device.usb.post("/api/time/timezone", params={"timezone": "Tokyo"}).status == 200
    shell.write_file(
        "/ext/date.js",
        b"const now = new Date(); console.log(now.getUTCFullYear(), now.getTimezoneOffset(),"
        b" now.getHours());",
    )
    year, offset, hours = shell.run("js /ext/date.js").split()
    assert (year, offset, hours) == ("2030", "-540", "12")


BIG_BODY = 4 << 20

# A server's answers whose head is not HTTP's, each after a valid status line.
MALFORMED_HEADS = [
    b"HTTP/1.0 200 OK\r\nNoColon\r\n\r\n",
    b"HTTP/1.0 200 OK\r\nA B: 1\r\n\r\n",
    b"HTTP/1.0 200 OK\r\n: 1\r\n\r\n",
    b"HTTP/1.0 200 OK\r\nA : 1\r\n\r\n",
    b"HTTP/1.0 200 OK\r\nA: 1\r\n folded\r\n\r\n",
    b"HTTP/1.0 200 OK\r\nA: 1\nB: 2\r\n\r\n",
    b"HTTP/1.0 200 OK\r\nA\vB: 1\r\n\r\n",
    b"HTTP/1.0 200 OK\r\nA: \x1b[2J\r\n\r\n",
]


class Peer:
    """Python's HTTP server on this machine, which the device reaches at 10.0.2.2."""

    def __init__(self):
        self.heads = []
        self.go_on = threading.Event()
        peer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                peer.heads.append(self.headers.items())
                if self.path == "/closes":
                    return
                if self.path.startswith("/raw/"):
                    self.wfile.write(MALFORMED_HEADS[int(self.path[5:])] + b"body")
                    self.close_connection = True
                    return
                self.send_response(200)
                if self.path == "/short":
                    self.send_header("Content-Length", "10")
                self.end_headers()
                if self.path == "/bytes":
                    self.wfile.write(b"\xff\xfe")
                elif self.path == "/short":
                    self.wfile.write(b"abc")
                elif self.path == "/big":
                    for _ in range(BIG_BODY // 65536):
                        self.wfile.write(bytes(65536))
                elif self.path == "/slow":
                    self.wfile.write(b"first")
                    self.wfile.flush()
                    peer.go_on.wait(60)
                    self.wfile.write(b"second")
                else:
                    self.wfile.write(b"ok")

            def log_message(self, *_):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://10.0.2.2:{self.server.server_address[1]}"

    def close(self):
        self.go_on.set()
        self.server.shutdown()
        self.server.server_close()


@pytest.fixture
def peer():
    made = Peer()
    yield made
    made.close()


def test_fetch_draws_through_the_api_within_a_scripts_rights(online, shell):
    before = online.front().tobytes()
    draw = {
        "application_name": "script",
        "elements": [{"id": "t", "type": "text", "text": "JS", "font": "bold", "x": 36, "y": 8}],
    }
    shell.write_file(
        "/ext/draw.js",
        b"const draw = await fetch('http://127.0.0.1/api/display/draw',"
        b" {method: 'POST', body: '" + json.dumps(draw).encode() + b"'});"
        b"const wifi = await fetch('http://127.0.0.1/api/wifi/connect',"
        b" {method: 'POST', body: '{}'});"
        b"console.log(draw.status, wifi.status);",
    )
    assert shell.run("js /ext/draw.js") == "200 403\n"
    wait_for(lambda: online.front().tobytes() != before, "the drawing on the matrix")


def test_fetch_sends_the_scripts_headers_and_streams_the_body(online, shell, peer):
    names = [f"X-Script-{n}" for n in range(15)]
    headers = ", ".join(f"'{name}': '{n}'" for n, name in enumerate(names))
    shell.write_file(
        "/ext/peer.js",
        f"""
        const url = '{peer.url}';
        await (await fetch(url + '/', {{headers: {{{headers}}}}})).text();
        await (await fetch(url + '/', {{headers: {{'x-zelpora-fetch': 'mine', A: '1'}}}})).text();
        const bytes = await fetch(url + '/bytes');
        await bytes.text().catch((e) => console.log(e.message));
        await bytes.text().catch((e) => console.log(e.message));
        await fetch(url + '/closes').catch((e) => console.log(e.message));
        try {{ for await (const chunk of (await fetch(url + '/short')).body); }}
        catch (e) {{ console.log('short:', e.message) }}
        for await (const chunk of (await fetch(url + '/slow')).body)
            console.log(chunk.constructor.name, String.fromCharCode(...chunk));
        """.encode(),
    )
    shell.start("js /ext/peer.js")
    # The first chunk reaches the script while the server still holds the second.
    assert shell.text_until(b"Uint8Array first\r\n") == (
        "Invalid UTF-8\nBody is already in use\nConnection closed unexpectedly\n"
        "short: Incomplete response body\n"
    )
    peer.go_on.set()
    assert shell.text_until() == "Uint8Array second\n"

    plain, forced = ([(name, value) for name, value in head] for head in peer.heads[:2])
    for head in (plain, forced):
        assert [value for name, value in head if name.lower() == "x-zelpora-fetch"] == ["js"]
    assert [name for name, _ in plain if name.startswith("X-Script-")] == names[:11]
    assert ("A", "1") in forced


def test_a_malformed_head_rejects_the_fetch_with_what_was_wrong(online, shell, peer):
    shell.write_file(
        "/ext/heads.js",
        f"""
        for (let i = 0; i < {len(MALFORMED_HEADS)}; i++)
            await fetch('{peer.url}/raw/' + i).then((r) => console.log('answered', r.status),
                                                   (e) => console.log(e.name, e.message));
        """.encode(),
    )
    assert shell.run("js /ext/heads.js") == "Error Error parsing headers\n" * len(MALFORMED_HEADS)


def test_a_body_waits_in_the_server_until_the_script_reads_it(online, shell, peer):
    shell.write_file(
        "/ext/late.js",
        f"""
        const r = await fetch('{peer.url}/big');
        await new Promise((go) => setTimeout(go, 3000));
        let length = 0;
        for await (const chunk of r.body) length += chunk.length;
        console.log(length);
        """.encode(),
    )
    assert shell.run("js /ext/late.js") == f"{BIG_BODY}\n"
