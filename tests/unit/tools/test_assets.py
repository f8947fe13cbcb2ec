"""The asset builder, on small source trees, and the promises that the fonts make."""

import struct
import subprocess
import sys
import wave
from pathlib import Path

import pytest
from PIL import Image

TOOLS = Path(__file__).resolve().parents[3] / "tools/assets"
sys.path.insert(0, str(TOOLS))

from assetkit import SHARED, Canvas, font, sources  # noqa: E402


class Tree:
    def __init__(self, folder: Path):
        self.sources, self.output = folder / "sources", folder / "output"

    def add(self, name: str, text: str = "") -> Path:
        path = self.sources / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return path

    def run(self) -> subprocess.CompletedProcess:
        command = [TOOLS / "build.py", "--sources", self.sources, "--output", self.output]
        return subprocess.run(command, capture_output=True, text=True)

    def build(self) -> dict[str, bytes]:
        result = self.run()
        assert result.returncode == 0, result.stderr
        files = [path for path in self.output.glob("*/**/*") if path.is_file()]
        return {str(path.relative_to(self.output)): path.read_bytes() for path in files}


@pytest.fixture
def tree(tmp_path):
    return Tree(tmp_path)


def test_each_kind_of_source_yields_its_file(tree):
    tree.add("ext/opaque_2x1.image.txt", "x = #102030\nx#")
    tree.add("ext/gray.image.txt", "format al88\n+S")
    tree.add("ext/bits.image.txt", "format i1\nM........M")
    Image.new("RGBA", (1, 1), (1, 2, 3, 4)).save(tree.add("ext/photo.image.png"))
    with wave.open(str(tree.add("ext/half_rate.snd.wav")), "wb") as file:
        file.setparams((2, 2, 22050, 0, "NONE", ""))
        file.writeframes(struct.pack("<4h", 100, 300, -400, -400))
    tree.add("bkp/www/index.html", "<p>")
    tree.add("ext/theme.json.py", "def build(): return '{}'")
    tree.add("ext/_material/notes.txt")

    assert tree.build() == {
        "ext/opaque_2x1.image": bytes.fromhex("190F 0000 0200 0100 0600 0000 302010 FFFFFF"),
        "ext/gray.image": bytes.fromhex("1915 0000 0200 0100 0400 0000 FF80 AAFF"),
        "ext/bits.image": bytes.fromhex("1907 0000 0A00 0100 0200 0000 00000000 FF00FFFF 8040"),
        "ext/photo.image": bytes.fromhex("1910 0000 0100 0100 0400 0000 03020104"),
        "ext/half_rate.snd": struct.pack("<4h", 200, -100, -400, -400),
        "bkp/www/index.html": b"<p>",
        "ext/theme.json": b"{}",
    }


def test_only_what_changed_is_rebuilt(tree):
    tree.add("ext/_words.py", "WORD = 'one'")
    tree.add("ext/word.txt.py", "from _words import WORD\ndef build(): return WORD")
    tree.add("ext/run.txt.py", "import uuid\ndef build(): return uuid.uuid4().bytes")
    gone = tree.add("ext/old/gone.json")
    first = tree.build()
    stamp = (tree.output / "stamp").stat().st_mtime_ns
    assert tree.build() == first
    assert (tree.output / "stamp").stat().st_mtime_ns == stamp

    tree.add("ext/_words.py", "WORD = 'three'")
    gone.unlink()
    assert tree.build() == {"ext/word.txt": b"three", "ext/run.txt": first["ext/run.txt"]}
    assert not (tree.output / "ext/old").exists()
    assert (tree.output / "stamp").stat().st_mtime_ns > stamp


def test_mistakes_fail_every_build_and_name_their_source(tree):
    mistakes = {
        "ragged.image.txt": ("##\n#", "is not 2 wide"),
        "color.image.txt": ("#?", "no colour for"),
        "icon_8x8.image.txt": ("##", "it is 2x1"),
        "empty.font.txt": ("cap 5\nascent 5\ndescent 0\nspace 2", "missing glyphs"),
        "loud.snd.py": ("from assetkit import tone\ndef build(): return tone(440, .1) * 2", "clips"),
    }
    for name, (text, _) in mistakes.items():
        tree.add(f"ext/{name}", text)
    for result in (tree.run(), tree.run()):
        assert result.returncode == 1
        for name, (_, message) in mistakes.items():
            assert f"{name}: error" in result.stderr and message in result.stderr


def test_the_ten_fonts_differ():
    faces = [sources.load(path) for path in (SHARED / "fonts").glob("*.font.txt")]
    assert len({tuple(face.glyphs[char].rows for char in "Rest 25") for face in faces}) == 10


def test_two_lines_of_regular_5_fit_the_matrix_beside_an_icon():
    face = font("regular_5")
    pitch = face.line_height - 2
    assert pitch + face.line_height == 16
    assert face.width("Power off in 00:30") < 72 - 10

    text = "".join(face.glyphs)
    ink = Canvas(face.width(text), 20).text(0, 5, text).image.getbbox()
    assert ink[3] - ink[1] < pitch, "the lines would touch"
