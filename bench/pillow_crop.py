"""Crops a palette picture to the box of pixels that differ from a background index.

    pillow_crop.py SOURCE.BMP DEST.BMP BACKGROUND

The same job as the converter's, done the usual way with Pillow and numpy:
the whole picture is decoded into memory, the rows and columns holding any
other index are found, and the crop is saved as a BMP. bench/run.sh times it
beside zarn on the same pictures.
"""
import sys

import numpy
from PIL import Image


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: pillow_crop.py SOURCE.BMP DEST.BMP BACKGROUND")
    source, dest, background = argv[1], argv[2], int(argv[3])
    with Image.open(source) as picture:
        picture.load()
        indices = numpy.asarray(picture)
        differs = indices != background
        rows = numpy.flatnonzero(differs.any(axis=1))
        if rows.size == 0:
            sys.exit(f"pillow_crop.py: every pixel of {source} is the background")
        top, bottom = int(rows[0]), int(rows[-1])
        # Only the rows of the box can hold a differing column.
        columns = numpy.flatnonzero(differs[top:bottom + 1].any(axis=0))
        left, right = int(columns[0]), int(columns[-1])
        picture.crop((left, top, right + 1, bottom + 1)).save(dest, format="BMP")


if __name__ == "__main__":
    main(sys.argv)
