#!/usr/bin/python3
"""Writes an update bundle as the updater unpacks it: a gzipped tar of a firmware image and a few
asset files, 1 MiB in all, of the same content as the inflate bench's input.

The same bytes on every machine: the content is seeded, and the tar's and gzip's times are 0.
    update_bundle.py OUTPUT
"""

import gzip
import io
import sys
import tarfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from inflate_input import content  # noqa: E402

FILES = (("zelpora.bin", 640 << 10), ("assets/fonts/regular.font", 96 << 10),
         ("assets/images/badge.image", 160 << 10), ("assets/animations/wave.anim", 128 << 10))


def bundle() -> bytes:
    data = content()
    packed = io.BytesIO()
    with tarfile.open(fileobj=packed, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        offset = 0
        for name, size in FILES:
            entry = tarfile.TarInfo(name)
            entry.size, entry.mtime, entry.mode = size, 0, 0o644
            tar.addfile(entry, io.BytesIO(data[offset:offset + size]))
            offset += size
    return gzip.compress(packed.getvalue(), compresslevel=9, mtime=0)


if __name__ == "__main__":
    Path(sys.argv[1]).write_bytes(bundle())
