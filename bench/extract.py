#!/usr/bin/env python3
"""What a user would otherwise write: the same extraction in plain Python, standard library only."""
import struct
import sys

SIGNATURES = {
    b"BaseBall     Sys ": (
        b"Program Disk \x82\xf0\x94\x46\x8e\xaf\x82\xb5\x82\xdc\x82\xb5\x82\xbd.\n",
        [("OP", 42, 1, 8192), ("VOICE", 1, 1, 1024), ("MUS100P", 2, 9, 1280), ("MUS100F", 2, 1, 2048),
         ("MUS101F", 1, 5, 1024), ("MUS102F", 1, 9, 1024), ("MUS103F", 1, 13, 256), ("MUS104F", 3, 1, 1792)],
    ),
    b"BaseBall DataSys ": (
        b"Data Disk \x82\xf0\x94\x46\x8e\xaf\x82\xb5\x82\xdc\x82\xb5\x82\xbd.\n",
        [("VOICE2", 29, 5, 1024), ("MUS201F", 29, 9, 1024), ("MUS202F", 29, 16, 256)],
    ),
}


def read_sector(image, base, table, track, c, h, r, n):
    """Finds sector (c, h, r, n) on a track by walking its records; returns its data or None."""
    offset = table[track]
    if offset == 0:
        return None
    image.seek(base + offset)
    for i in range(256):
        header = image.read(16)
        if len(header) < 16:
            return None
        (count,) = struct.unpack_from("<H", header, 4)
        (size,) = struct.unpack_from("<H", header, 14)
        if count == 0:
            return None
        if tuple(header[:4]) == (c, h, r, n):
            return image.read(size)
        image.seek(size, 1)
        if i == count - 1:
            return None
    return None


def read_run(image, base, table, track, r, length):
    data = b""
    while len(data) < length:
        sector = read_sector(image, base, table, track, track >> 1, track & 1, r, 1)
        if sector is None or len(sector) < 256:
            break
        data += sector
        track, r = (track + 1, 1) if r == 16 else (track, r + 1)
    return data[:length].ljust(length, b"\0")


def main():
    if len(sys.argv) != 2:
        sys.exit("Usage: extract.py IMAGE")
    out = sys.stdout.buffer
    with open(sys.argv[1], "rb") as image:
        base = 0
        for _ in range(64):
            image.seek(base)
            header = image.read(688)
            if len(header) < 688:
                break
            size = struct.unpack_from("<i", header, 28)[0]
            table = struct.unpack_from("<164i", header, 32)
            boot = read_sector(image, base, table, 0, 0, 0, 1, 1) or b""
            for signature, (line, cuts) in SIGNATURES.items():
                if boot[1:18] == signature:
                    out.write(line)
                    for name, track, r, length in cuts:
                        data = read_run(image, base, table, track, r, length)
                        out.write(b"cutting ... " + name.encode() + b"\n")
                        with open(name, "wb") as f:
                            f.write(data)
            base += size


main()
