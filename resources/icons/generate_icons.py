#!/usr/bin/env python3
"""Draws the panel's icons as PNG files in this folder (run it again after a change).

Shapes are described in a unit square and rasterised with 4x4 supersampling, so edges are
antialiased through the alpha channel. Only the standard library is used."""
import os
import struct
import zlib

INK = (0x2E, 0x5A, 0x88)  # the toolkit's dark blue
SELECTED = (0xE8, 0x8A, 0x1E)  # the selection's orange


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def px24(x0, y0, x1, y1):
    """A rectangle on the pixel grid of a 24 x 24 icon: pixels x0 to x1 - 1, y0 to y1 - 1."""
    return lambda x, y: x0 / 24 <= x < x1 / 24 and y0 / 24 <= y < y1 / 24


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s1, s2, s3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)

    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def png(size, drawing):
    """`drawing` is one shape drawn in INK, or a list of (shape, colour) layers, later layers
    over earlier ones."""
    layers = drawing if isinstance(drawing, list) else [(drawing, INK)]
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter: none
        for px in range(size):
            hits = 0
            rgb = [0, 0, 0]
            for i in range(4):
                for j in range(4):
                    x, y = (px + (i + 0.5) / 4) / size, (py + (j + 0.5) / 4) / size
                    colour = next((c for s, c in reversed(layers) if s(x, y)), None)
                    if colour:
                        hits += 1
                        rgb = [a + b for a, b in zip(rgb, colour)]
            pixel = [round(c / hits) for c in rgb] if hits else list(INK)
            row += bytes(pixel) + bytes([round(255 * hits / 16)])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


ICONS = {
    # 16 x 16: add and remove a value.
    "I_SUPlus.png": (16, union(rect(0.19, 0.44, 0.81, 0.56), rect(0.44, 0.19, 0.56, 0.81))),
    "I_SUMinus.png": (16, rect(0.19, 0.44, 0.81, 0.56)),
    # 20 x 20: first, previous, next and last selected object.
    "I_SUBegin.png": (20, union(rect(0.2, 0.2, 0.3, 0.8), triangle((0.8, 0.2), (0.8, 0.8), (0.32, 0.5)))),
    "I_SUPrevious.png": (20, triangle((0.7, 0.2), (0.7, 0.8), (0.25, 0.5))),
    "I_SUNext.png": (20, triangle((0.3, 0.2), (0.3, 0.8), (0.75, 0.5))),
    "I_SUEnd.png": (20, union(rect(0.7, 0.2, 0.8, 0.8), triangle((0.2, 0.2), (0.2, 0.8), (0.68, 0.5)))),
    # 24 x 24, the command in the host's menu and toolbar: a node of the tree with its
    # branches, the nodes below it picked out in the selection colour.
    "I_SelectUnder.png": (24, [
        (union(px24(2, 2, 10, 9),  # the picked node
               px24(5, 9, 7, 20),  # its branch down
               px24(5, 11, 13, 13), px24(5, 18, 13, 20)), INK),
        (union(px24(13, 8, 22, 15), px24(13, 16, 22, 23)), SELECTED),
    ]),
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, (size, shape) in ICONS.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(png(size, shape))
