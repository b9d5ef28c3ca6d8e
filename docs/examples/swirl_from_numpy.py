#!/usr/bin/python3
"""An effect made from data: a swirl computed with numpy, as a field of the
positions each cell's picture comes from, turned into a table, previewed
and written as a lossless WebP animation of a picture in its colours.

    PYTHONPATH=build/release/python docs/examples/swirl_from_numpy.py [PICTURE [OUTPUT.webp]]

The picture is docs/landscape.png unless another is given; the output
swirl.webp in the current folder.
"""
import pathlib
import sys

import numpy

import velumir

HERE = pathlib.Path(__file__).resolve().parent
picture = sys.argv[1] if len(sys.argv) > 1 else str(HERE.parent / "landscape.png")
output = sys.argv[2] if len(sys.argv) > 2 else "swirl.webp"

# Every cell of the grid, upright as the module gives tables: the first row
# of the arrays is table row 203, the top of the display.
row, column = numpy.mgrid[velumir.HEIGHT - 1:-1:-1, 0:velumir.WIDTH].astype(numpy.float64)
dx, dy = column - 160.0, row - 102.0
# A turn of up to 0.06 radians a frame near the middle, fading outwards,
# each source 1.5 % nearer the middle: the picture turns and grows out of it.
turn = 0.06 * numpy.exp(-numpy.hypot(dx, dy) / 70.0)
source_column = 160.0 + 0.985 * (dx * numpy.cos(turn) - dy * numpy.sin(turn))
source_row = 102.0 + 0.985 * (dx * numpy.sin(turn) + dy * numpy.cos(turn))

# The field rounded to cells, a source beyond an edge taking the edge: each
# entry names its source.
cells = numpy.clip(numpy.rint(source_row), 0, velumir.HEIGHT - 1).astype(numpy.int64) * velumir.WIDTH + numpy.clip(
    numpy.rint(source_column), 0, velumir.WIDTH - 1).astype(numpy.int64)
swirl = cells.astype(numpy.uint16)
velumir.check(swirl)

# A preview in memory: the picture after 24 frames, its middle row.
after = velumir.frames(swirl, picture, 24, zoom=1, colour=True)[-1]
print(f"frame 24: {after.shape[1]} x {after.shape[0]} pixels, mean colour {after.mean(axis=(0, 1)).round(1)}")

velumir.webp(swirl, output, picture=picture, colour=True, frames=48, zoom=1, rate=25)
print(f"wrote {output}: 48 frames")
