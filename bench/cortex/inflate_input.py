#!/usr/bin/python3
"""Writes 1 MiB, gzipped, of what an update carries: text beside pictures with some noise in them.

The same bytes on every machine: the generator is seeded and gzip's time stamp is 0.
    inflate_input.py OUTPUT
"""

import gzip
import random
import sys

SIZE = 1 << 20
WORDS = ("vesk focus timer display matrix frame brightness api token request "
         "update storage channel link wifi profile theme font image animation").split()


def content() -> bytes:
    random_ = random.Random(2026)
    data = bytearray()
    while len(data) < SIZE:
        line = " ".join(random_.choice(WORDS) for _ in range(random_.randint(3, 12)))
        data += f"{random_.randint(0, 99999):05} {line}\n".encode()
        row = random_.randrange(256)
        data += bytes((row + random_.randrange(4)) & 0xFF for _ in range(random_.randint(16, 96)))
    return bytes(data[:SIZE])


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as output:
        output.write(gzip.compress(content(), compresslevel=9, mtime=0))
