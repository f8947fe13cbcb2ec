"""The end of a run: a rising figure into a major chord."""

from assetkit import Sound, bell

# Start, pitch, seconds, gain.
NOTES = (
    (0.00, "C5", 0.5, 0.8),
    (0.11, "E5", 0.5, 0.8),
    (0.22, "G5", 0.5, 0.8),
    (0.33, "C6", 0.5, 0.9),
    (0.55, "G5", 1.3, 0.5),
    (0.56, "C6", 1.3, 0.6),
    (0.57, "E6", 1.3, 0.8),
)


def build():
    sound = Sound()
    for start, pitch, seconds, gain in NOTES:
        sound = sound.mix(bell(pitch, seconds) * gain, start)
    return sound.normalized()
