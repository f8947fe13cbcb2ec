"""How quickly the panel page follows a matrix that changes with every frame."""

import PIL.Image
from figure import Figure
from harness.browser import Browser

COUNT_FRAMES = """new Promise((resolve) => {
    const draw = drawFront;
    let frames = 0;
    drawFront = (pixels) => { ++frames; draw(pixels); };
    const start = performance.now();
    setTimeout(() => resolve((frames * 1000) / (performance.now() - start)), 3000);
})"""


def measure(start_device):
    device = start_device()
    with Browser(device.state.with_suffix(".browser")) as browser:
        browser.open_panel(device)
        pictures = (PIL.Image.new("RGB", (72, 16), colour) for colour in ("red", "blue"))
        browser.replace_pictures("front", *pictures)
        yield Figure("Panel page: frames drawn", browser.evaluate(COUNT_FRAMES), "1/s", at_least=30)
