"""The HTTP API's drawing and brightness endpoints, down to the LEDs."""

import base64
import io
import json
import socket
import struct
import subprocess

import PIL.Image
import pytest
from harness.device import wait_for

DRAW = "/api/display/draw"
BRIGHTNESS = "/api/display/brightness"
OK = {"result": "OK"}
APP_AREA = (0, 0, 148, 80)


def xpm(width: int, height: int) -> str:
    return f"! XPM2\n{width} {height} 1 1\n# c #00FF00\n" + ("#" * width + "\n") * height


TEXT = {"id": "a", "type": "text", "text": "Hi ▶", "font": "normal"}
BOX = {"id": "a", "type": "rectangle", "width": 8, "height": 8}
IMAGE = {"id": "a", "type": "image", "stock_path": "shared/info_front_8x8.image"}
ANIMATION = {"id": "a", "type": "animation", "stock_path": "/spinner_front_8x8.anim", "loop": True}
BITMAP = {"id": "a", "type": "xpmbitmap", "data": xpm(5, 3)}
COUNTDOWN = {
    "id": "a",
    "type": "countdown",
    "timestamp": "1",
    "direction": "time_left",
    "show_hours": "always",
}


@pytest.fixture
def display(device):
    """A device at full brightness, switched to Off: dark unless something is drawn."""
    device.expect_log("Starting Power On")
    device.advance(2000)
    device.press("ok")
    device.set_board(switch="off")
    assert device.usb.post(BRIGHTNESS, params={"value": 100}).json() == OK
    device.advance_until(lambda: not device.board["front_powered"])
    return device


def draw(device, *elements, **members):
    return device.usb.post(DRAW, json={"application_name": "app", "elements": elements, **members})


def show(device, *elements, **members) -> PIL.Image.Image:
    assert draw(device, *elements, **members).json() == OK
    device.advance(500)
    return device.front()


def without(element: dict, key: str) -> dict:
    return {name: value for name, value in element.items() if name != key}


def test_curl_wakes_the_displays_with_a_text_until_its_time_is_up(display):
    body = {"application_name": "app", "elements": [{**TEXT, "timeout": 3600}]}
    url = f"http://127.0.0.1:{display.usb.port}{DRAW}"
    reply = subprocess.check_output(["curl", "-s", "--noproxy", "*", url, "-d", json.dumps(body)])
    assert json.loads(reply) == OK
    display.advance_until(lambda: display.front().getbbox() and display.back().getbbox())

    assert draw(display, {**TEXT, "timeout": 1}).json() == OK
    display.advance(2000)
    assert not display.board["front_powered"] and not display.board["back_lit"]


@pytest.mark.parametrize("side", ["front", "back"])
def test_every_type_shows_on_the_display_and_in_the_screenshot(display, side):
    for element in TEXT, IMAGE, ANIMATION, BOX, COUNTDOWN, BITMAP:
        assert display.usb.delete(DRAW).json() == OK
        show(display, {**element, "display": side, "x": 20, "y": 3})
        picture = display.front() if side == "front" else display.back().crop(APP_AREA)
        left, top, right, bottom = picture.getbbox()
        assert 20 <= left < right <= 72 and 3 <= top < bottom <= 16, element["type"]

        shot = display.usb.get("/api/screen", params={"display": int(side == "back")}).body
        row_bytes = 72 * 3 if side == "front" else 160 // 2
        rows = base64.b64decode(shot)[: 16 * row_bytes]
        assert any(rows[3 * row_bytes :]) and not any(rows[: row_bytes - 6]), element["type"]


def test_later_elements_lie_on_top_and_large_numbers_do_not_wrap(display):
    red = {**BOX, "id": "z", "fill": "solid", "fill_colors": ["#FF0000FF"], "border_width": 0}
    assert show(display, red, BITMAP).getpixel((0, 0)) == (0, 255, 0)
    assert show(display, red, {**BITMAP, "x": 65536}).getpixel((0, 0)) == (255, 0, 0)
    assert show(display, {**red, "width": 2**32 + 1}).getpixel((71, 0)) == (255, 0, 0)

    huge = dict.fromkeys(["width", "height", "radius", "timeout", "z_index"], 1e300)
    scrolling = dict.fromkeys(["scroll_rate", "scroll_start_delay", "scroll_repeat_delay"], 1e300)
    show(
        display,
        {**BOX, **huge, "id": "box", "fill": "gradient_v", "x": -1e300, "align": "center"},
        {**BOX, **huge, "id": "wide", "fill": "gradient_h"},
        {**TEXT, **huge, **scrolling, "id": "fast"},
        {**TEXT, **scrolling, "id": "narrow", "width": 1, "scroll_start_delay": 0},
        {**TEXT, "id": "long", "text": "W" * 60_000, "width": 10, "scroll_rate": 1},
        {**COUNTDOWN, "id": "past", "timestamp": "-" + "9" * 30, "display_until": "9" * 30},
        *({**BITMAP, "id": f"{i}", "display": "back", "data": xpm(160, 80)} for i in range(6)),
    )
    assert display.board["resets"] == 0


def test_an_uploaded_image_is_checked_anew_and_never_waited_for(display):
    upload = "/api/assets/upload?application_name=app&file=a.png"
    element = {"id": "a", "type": "image", "path": "a.png"}
    path = "/ext/user_assets/app/a.png"

    def put(width):
        file = io.BytesIO()
        PIL.Image.new("RGB", (width, 4), "red").save(file, "PNG")
        assert display.usb.post(upload, data=file.getvalue()).json() == OK

    put(6)
    assert show(display, element).getbbox() == (0, 0, 6, 4)
    put(73)
    too_large = f"elements[0]: image {path} exceeds display dimensions 72x16."
    assert draw(display, element).json() == {"error": too_large}

    with socket.create_connection(("127.0.0.1", display.usb.port)) as stalled:
        stalled.sendall(f"POST {upload} HTTP/1.1\r\nContent-Length: 99\r\n\r\nx".encode())
        failure = {"error": f"elements[0]: failed to decode image {path}"}
        wait_for(lambda: draw(display, element).json() == failure, "the upload to begin")
        assert draw(display, {**element, "type": "animation", "id": "b"}).json() == OK


def image_file(width: int, height: int, magic: int = 0x19, pixels: bytes | None = None) -> bytes:
    """A ".image" in L8, its rows without gaps."""
    header = struct.pack("<BBHHHHH", magic, 0x06, 0, width, height, width, 0)
    return header + (bytes([0xFF]) * width * height if pixels is None else pixels)


@pytest.mark.parametrize(
    "damaged",
    [
        pytest.param(image_file(6, 4)[:-5], id="truncated"),
        pytest.param(image_file(6, 4, magic=0x18), id="wrong-magic"),
        pytest.param(image_file(65535, 65535, pixels=b"\xFF" * 24), id="absurd-header"),
        pytest.param(image_file(6, 4) + b"\0", id="trailing-bytes"),
    ],
)
def test_a_damaged_image_is_refused_and_the_drawing_stays(display, damaged):
    upload = "/api/assets/upload?application_name=app&file="
    element = {"id": "a", "type": "image", "path": "good.image"}
    assert display.usb.post(upload + "good.image", data=image_file(6, 4)).json() == OK
    shown = show(display, element)
    assert shown.getbbox() == (0, 0, 6, 4)

    assert display.usb.post(upload + "bad.image", data=damaged).json() == OK
    reply = draw(display, {**element, "path": "bad.image"})
    failure = {"error": "elements[0]: failed to decode image /ext/user_assets/app/bad.image"}
    assert (reply.status, reply.json()) == (400, failure)
    display.advance(500)
    assert display.front().tobytes() == shown.tobytes()


def test_a_refused_drawing_neither_shows_nor_blinks(display):
    def blinks() -> bool:
        return display.board["status_lights"][1] > 0

    blink = {"led_notification_color": "#00FF00FF"}
    assert draw(display, {**BOX, "display_until": "1"}).json() == {"error": "Nothing to display"}
    show(display, BOX)
    reply = draw(display, BOX, priority=49, **blink)
    assert (reply.status, reply.json()) == (409, {"error": "Not drawn due to low priority"})
    assert draw(display, TEXT, **blink).json() == {"error": "Unspecified request error"}
    assert not blinks()
    assert draw(display, BOX, priority=100.9, **blink).json() == OK
    display.advance_until(blinks)


def test_a_client_may_leave_before_its_answer(display):
    show(display, BOX)
    body = json.dumps({"application_name": "other", "elements": [BOX]})
    for _ in range(5):
        with socket.create_connection(("127.0.0.1", display.usb.port)) as client:
            head = f"POST {DRAW} HTTP/1.1\r\nContent-Length: {len(body)}\r\n\r\n"
            client.sendall((head + body).encode())
        display.advance(400)
    display.advance(2000)
    assert draw(display, BOX).json() == OK and display.board["resets"] == 0


def test_a_drawing_of_a_hundred_scrolling_texts_is_answered(device):
    """Each frame of so many texts takes the GUI longer than its tick, and the GUI holds the UI lock
    that the canvas takes for each element: between such frames it must rest, or the canvas, below
    it, never puts the next element and the request is never answered."""
    device.skip_greeting()
    text = {"type": "text", "font": "small", "text": "x" * 150, "timeout": 60}
    elements = [{"id": f"e{index}", **text} for index in range(100)]
    for _ in range(3):
        assert draw(device, *elements).json() == OK


def invalid(field: str, must: str) -> str:
    return f".{field} value is invalid; must {must}"


def one_of(field: str, names: str) -> str:
    return invalid(field, "be one of: " + ", ".join(f'"{name}"' for name in names.split()))


COLOR = "be in #RRGGBBAA format"
ESCAPE = invalid("path", "be clean, without path escape sequences")
ALIGNMENTS = "top_left top_mid top_right bottom_left bottom_mid bottom_right mid_left mid_right"

BAD_ELEMENTS = [
    (7, ".id is required"),
    ({"id": "a"}, ".type is required"),
    ({**BOX, "type": "x"}, one_of("type", "text image animation rectangle countdown xpmbitmap")),
    ({**BOX, "z_index": -(2**32)}, invalid("z_index", "be >= 0")),
    (
        {**BOX, "timeout": 2**32, "display_until": "5"},
        ".{timeout,display_until}: exactly one of these must be present",
    ),
    ({**BOX, "align": ""}, one_of("align", ALIGNMENTS + " center")),
    ({**BOX, "display": "top"}, one_of("display", "front back")),
    (without(TEXT, "text"), ".text is required"),
    ({**TEXT, "font": "comic"}, ".font value is invalid"),
    ({**TEXT, "color": "#FF0000"}, invalid("color", COLOR)),
    ({**TEXT, "width": 0.5}, invalid("width", "be >= 1")),
    ({**TEXT, "scroll_rate": -1}, invalid("scroll_rate", "be >= 0")),
    ({**IMAGE, "opacity": 2**32}, invalid("opacity", "be in range [0; 100]")),
    ({**IMAGE, "path": "a"}, ".{path,stock_path}: exactly one of these must be present"),
    ({**IMAGE, "stock_path": "a.image"}, ".stock_path value is invalid"),
    ({**ANIMATION, "stock_path": "a/..\\..\\b.anim"}, ".stock_path value is invalid"),
    ({"id": "a", "type": "animation", "path": "b/../../c"}, ESCAPE),
    ({**IMAGE, "stock_path": "a/b/c"}, ": failed to decode image /ext/apps_assets/shared/images/c"),
    (without(BOX, "height"), invalid("height", "be >= 1")),
    ({**BOX, "fill": "x"}, one_of("fill", "none solid gradient_h gradient_v")),
    ({**BOX, "fill_colors": ["#000000FF", "red"]}, invalid("fill_colors[1]", COLOR)),
    (
        {**BOX, "fill": "gradient_h", "fill_colors": ["#000000FF"]},
        invalid("fill_colors", 'have exactly 2 elements with "gradient_X" fill value'),
    ),
    (
        {**BOX, "fill": "solid", "fill_colors": ["#000000FF"] * 2},
        invalid("fill_colors", 'have only one element with "solid" fill value'),
    ),
    ({**BOX, "radius": -1}, invalid("radius", "be >= 0")),
    ({**COUNTDOWN, "timestamp": 5}, ".timestamp is required"),
    ({**COUNTDOWN, "direction": "up"}, one_of("direction", "time_left time_since")),
    (without(COUNTDOWN, "show_hours"), ".show_hours is required"),
    ({**BITMAP, "data": "x"}, invalid("data", "have valid XPM header")),
    (
        {**BITMAP, "data": "! XPM2\n1 1 33 1\n"},
        invalid("data", "have <= 32 colors and <= 4 chars per pixel"),
    ),
    ({**BITMAP, "data": xpm(73, 1)}, invalid("data", "be no larger than the display (72x16)")),
    ({**BITMAP, "data": "! XPM2\n1 1 1 1\n#\n"}, invalid("data", "have valid XPM color table")),
    ({**BITMAP, "data": xpm(2, 2)[:-3]}, invalid("data", "have valid XPM pixel data")),
]

BAD_REQUESTS = [
    ({"application_name": 5}, "Missing application_name"),
    ({"priority": 0.5}, "Priority must be >= 1"),
    ({"priority": 2**32 + 1}, "Priority must be <= 100"),
    ({"led_notification_color": "green"}, "Invalid LED notification color"),
    ({"elements": {}}, "Missing or invalid elements array"),
    ({"elements": []}, "Elements array is empty"),
    ({"elements": [BOX] * 101}, "Elements number limit exceeded"),
    (
        {"application_name": "..", "elements": [{"id": "a", "type": "image", "path": "b"}]},
        "elements[0]" + ESCAPE,
    ),
    *(({"elements": [BOX, element]}, "elements[1]" + error) for element, error in BAD_ELEMENTS),
]


def test_bad_drawings_get_their_error_texts(display):
    for members, error in BAD_REQUESTS:
        reply = display.usb.post(DRAW, json={"application_name": "a", "elements": [BOX], **members})
        assert (reply.status, reply.json()) == (400, {"error": error})
    assert not display.board["front_powered"]
    assert draw(display, *({**BOX, "id": f"{i}", "timeout": -3} for i in range(100))).json() == OK


def test_removal_checks_its_request_the_ids_and_the_owner(display):
    show(display, BOX, {**BOX, "id": "b", "x": 20})
    both = "application_name present in both the body and query parameters; exactly one is required"
    for query, body, error in [
        ("", "{", "body contains malformed JSON"),
        ("", "[]", "body JSON must be an object"),
        ("", '{"element_ids": ["a", 1]}', "element_ids must be an array of strings"),
        ("", '{"application_name": 1}', "application_name must be a string"),
        ("?application_name=app", '{"application_name": "app"}', both),
        ("", '{"element_ids": ["a", "c"]}', "one of element_ids is non-existent"),
        ("?application_name=x", "", "this application_name is currently not displaying anything"),
    ]:
        reply = display.usb.delete(DRAW + query, data=body.encode())
        assert (reply.status, reply.json()) == (400, {"error": error})

    body = {"application_name": "app", "element_ids": ["a"]}
    assert display.usb.delete(DRAW, json=body).json() == OK
    display.advance_until(lambda: display.front().getbbox() == (20, 0, 28, 8))


def test_brightness_is_a_percentage_or_automatic(device):
    for value in "0", "auto", "100":
        assert device.usb.post(BRIGHTNESS, params={"value": value}).json() == OK
        wait_for(lambda: device.usb.get(BRIGHTNESS).json() == {"value": value}, "the setting")
    for value in "101", "00050", "-1", "5x", "":
        reply = device.usb.post(BRIGHTNESS, params={"value": value})
        assert (reply.status, reply.json()) == (400, {"error": "Bad Request"})


def test_a_counting_timer_outranks_every_drawing(device):
    def status(priority: int) -> int:
        return draw(device, BOX, priority=priority).status

    device.skip_greeting()
    assert status(10) == 200
    assert device.usb.delete(DRAW).json() == OK
    device.press("start")
    device.expect_log("State change: Idle -> Work")
    device.advance(1500)  # The app raises its priority once it has heard of the change.
    assert status(100) == 409
