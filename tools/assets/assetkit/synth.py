"""Mono sound at 44.1 kHz. Times are in seconds and samples run from -1 to 1."""

import math
import random
import re
import struct
import wave
from collections.abc import Callable, Iterable
from pathlib import Path

RATE = 44100

WAVES: dict[str, Callable[[float], float]] = {
    "sine": lambda phase: math.sin(math.tau * phase),
    "triangle": lambda phase: 1 - 4 * abs((phase + 0.25) % 1 - 0.5),
    "square": lambda phase: 1.0 if phase % 1 < 0.5 else -1.0,
    "saw": lambda phase: 2 * ((phase + 0.5) % 1) - 1,
}


class Sound:
    """`a + b` plays one after the other and `a * 0.5` is quieter. Nothing changes in place."""

    def __init__(self, samples: Iterable[float] = ()):
        self.samples = list(samples)

    @property
    def seconds(self) -> float:
        return len(self.samples) / RATE

    def __add__(self, other: "Sound") -> "Sound":
        return Sound(self.samples + other.samples)

    def __mul__(self, gain: float) -> "Sound":
        return Sound(sample * gain for sample in self.samples)

    def mix(self, other: "Sound", at: float = 0) -> "Sound":
        """Both together, `other` starting at `at`."""
        start = round(at * RATE)
        samples = self.samples + [0.0] * (start + len(other.samples) - len(self.samples))
        for index, sample in enumerate(other.samples, start):
            samples[index] += sample
        return Sound(samples)

    def faded(self, attack: float = 0.003, release: float = 0.01) -> "Sound":
        """With ramps at both ends, without which a sound clicks."""
        last, rise, fall = len(self.samples) - 1, attack * RATE or 1, release * RATE or 1
        return Sound(s * min(1, i / rise, (last - i) / fall) for i, s in enumerate(self.samples))

    def decayed(self, half_life: float) -> "Sound":
        return Sound(s * 0.5 ** (i / RATE / half_life) for i, s in enumerate(self.samples))

    def normalized(self, peak: float = 0.8) -> "Sound":
        return self * (peak / max(map(abs, self.samples)))

    def encode(self) -> bytes:
        """Signed 16-bit little-endian samples and nothing else."""
        values = [round(sample * 32768) for sample in self.samples]
        if max(map(abs, values)) > 32768:
            raise ValueError("the sound clips; end with .normalized()")
        return struct.pack(f"<{len(values)}h", *(min(value, 32767) for value in values))


def note(name: str) -> float:
    """The frequency of a note like "A4", "C#6" or "Eb5"."""
    letter, accidental, octave = re.fullmatch(r"([A-G])([#b]?)(\d)", name).groups()
    semitone = "C D EF G A B".index(letter) + {"#": 1, "b": -1, "": 0}[accidental]
    return 440 * 2 ** (int(octave) - 4 + (semitone - 9) / 12)


def silence(seconds: float) -> Sound:
    return Sound([0.0] * round(seconds * RATE))


def tone(pitch: float | str, seconds: float, shape: str = "sine") -> Sound:
    """A steady note, by name or in hertz, in one of the `WAVES`."""
    step = (note(pitch) if isinstance(pitch, str) else pitch) / RATE
    return Sound(WAVES[shape](index * step) for index in range(round(seconds * RATE))).faded()


def bell(pitch: float | str, seconds: float) -> Sound:
    """A soft struck note that has died away after `seconds`."""
    hertz = note(pitch) if isinstance(pitch, str) else pitch
    sound = Sound()
    for multiple, gain in ((1, 0.7), (2, 0.2), (4, 0.1)):
        sound = sound.mix(tone(hertz * multiple, seconds).decayed(seconds / 7 / multiple) * gain)
    return sound


def noise(seconds: float, seed: int = 0) -> Sound:
    source = random.Random(seed)
    return Sound(source.uniform(-1, 1) for _ in range(round(seconds * RATE))).faded()


def read_wav(path: Path) -> Sound:
    """16-bit PCM at any rate, mixed down to one channel."""
    with wave.open(str(path)) as file:
        if file.getsampwidth() != 2:
            raise ValueError("a WAV source must have 16-bit samples")
        channels, step = file.getnchannels(), file.getframerate() / RATE
        frames = struct.iter_unpack(f"<{channels}h", file.readframes(file.getnframes()))
    mono = [sum(frame) / channels / 32768 for frame in frames]
    positions = [divmod(index * step, 1) for index in range(int(len(mono) / step))]
    mono.append(mono[-1])
    return Sound(mono[int(i)] * (1 - part) + mono[int(i) + 1] * part for i, part in positions)
