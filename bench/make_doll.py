#!/usr/bin/python3
"""Writes a doll for the celtopng benchmark: 40 cells of 8 bits a pixel at
their offsets on a canvas of about 640 x 960, drawn through PALETTES palettes
of 256 24-bit colours (the cells take them in turn), as DIR/P0.KCF,
DIR/C00.CEL, ..., and prints their names in drawing order (each palette
before its cells). Beside them, the picture celtopng must draw of them
(with -b BACKGROUND when given, RRGGBB):
  DIR/EXPECTED.rgba  its pixels, RGBA (alpha 0 or 255), rows top first
  DIR/ROWS           its rows as a PNG holds them before compression, each
                     after filter byte 0: palette indices when it has at most
                     256 colours, else RGB when opaque, else RGBA
  DIR/SAME.BMP       (at most 256 colours, opaque) it as an 8-bit BMP

  bench/make_doll.py DIR PALETTES [BACKGROUND]

Each cell is a shaded blob: bands of one colour index each around a centre,
striped in part, index 0 (transparent) outside, as garments and hair are
drawn. One palette keeps the drawing within 256 colours; four take it past
them."""
import os
import struct
import sys

import numpy as np

CELLS = 40
WIDTH, HEIGHT = 640, 960


def palette(seed):
    rng = np.random.default_rng(seed)
    colors = bytearray()
    for ramp in range(16):
        base = rng.integers(40, 216, 3)
        for shade in range(16):
            colors += bytes(int(np.clip(c * (0.45 + shade / 14), 0, 255)) for c in base)
    return b'KiSS\x10\x18\x00\x00' + struct.pack('<HH', 256, 1) + bytes(20) + bytes(colors)


def cell(index):
    rng = np.random.default_rng(1000 + index)
    width, height = int(rng.integers(80, 320)), int(rng.integers(80, 420))
    x, y = int(rng.integers(0, WIDTH - width)), int(rng.integers(0, HEIGHT - height))
    ys, xs = np.mgrid[0:height, 0:width]
    cx, cy = width / 2, height / 2
    distance = np.sqrt(((xs - cx) / cx) ** 2 + ((ys - cy) / cy) ** 2)
    ramp = int(rng.integers(0, 16))
    shade = np.clip((1 - distance) * 14 + (xs / width) * 3, 0, 15).astype(np.uint8)
    pixels = np.where(distance < 1, ramp * 16 + shade, 0).astype(np.uint8)
    # A pattern of stripes over part of the blobs, as printed cloth.
    stripes = (distance < 0.8) & ((xs + ys) // 6 % 4 == 0)
    pixels[stripes] = ((ramp + 5) % 16) * 16 + 8
    pixels[(distance < 1) & (pixels == 0)] = 1
    header = b'KiSS\x20\x08\x00\x00' + struct.pack('<HHhh', width, height, x, y) + bytes(16)
    return header + pixels.tobytes()


def composite(directory, names, background):
    cells = []
    colors = None
    for name in names:
        data = open(os.path.join(directory, name), 'rb').read()
        if name.endswith('.KCF'):
            colors = np.frombuffer(data[32:32 + 768], np.uint8).reshape(256, 3)
        else:
            width, height, x, y = struct.unpack_from('<HHhh', data, 8)
            cells.append((x, y, np.frombuffer(data[32:], np.uint8).reshape(height, width), colors))
    width = max(x + c.shape[1] for x, _, c, _ in cells)
    height = max(y + c.shape[0] for _, y, c, _ in cells)
    canvas = np.zeros((height, width, 4), np.uint8)
    if background:
        canvas[:, :, :3] = [int(background[i:i + 2], 16) for i in (0, 2, 4)]
        canvas[:, :, 3] = 255
    for x, y, pixels, colors in cells:
        covered = pixels != 0
        area = canvas[y:y + pixels.shape[0], x:x + pixels.shape[1]]
        area[covered, :3] = colors[pixels[covered]]
        area[covered, 3] = 255
    return canvas


def write_outputs(directory, canvas):
    height, width, _ = canvas.shape
    open(os.path.join(directory, 'EXPECTED.rgba'), 'wb').write(canvas.tobytes())
    keys = canvas.view(np.uint32).reshape(height, width)
    distinct, indices = np.unique(keys, return_inverse=True)
    opaque = bool((canvas[:, :, 3] == 255).all())
    if len(distinct) <= 256:
        samples = indices.reshape(height, width).astype(np.uint8)
    else:
        samples = (canvas[:, :, :3] if opaque else canvas).reshape(height, -1)
    rows = np.hstack([np.zeros((height, 1), np.uint8), samples])
    open(os.path.join(directory, 'ROWS'), 'wb').write(rows.tobytes())
    if len(distinct) <= 256 and opaque:
        table = distinct.view(np.uint8).reshape(-1, 4)
        bgr0 = bytearray()
        for r, g, b, _ in table:
            bgr0 += bytes((b, g, r, 0))
        bgr0 += bytes(4 * (256 - len(table)))
        stride = (width + 3) // 4 * 4
        pixels = np.zeros((height, stride), np.uint8)
        pixels[:, :width] = samples
        pixels = pixels[::-1].tobytes()
        offset = 14 + 40 + 1024
        with open(os.path.join(directory, 'SAME.BMP'), 'wb') as out:
            out.write(b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset))
            out.write(struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, 256, 0))
            out.write(bytes(bgr0) + pixels)


def main():
    directory, palettes = sys.argv[1], int(sys.argv[2])
    background = sys.argv[3] if len(sys.argv) > 3 else None
    names = []
    for p in range(palettes):
        with open(os.path.join(directory, f'P{p}.KCF'), 'wb') as out:
            out.write(palette(p))
    for c in range(CELLS):
        with open(os.path.join(directory, f'C{c:02}.CEL'), 'wb') as out:
            out.write(cell(c))
    for c in range(CELLS):
        p = c % palettes
        if c < palettes or palettes > 1:
            names.append(f'P{p}.KCF')
        names.append(f'C{c:02}.CEL')
    write_outputs(directory, composite(directory, names, background))
    print(' '.join(names))


main()
