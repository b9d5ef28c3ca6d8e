"""Start pictures against the real tools. A picture's cells, as tablepreview
draws them in a still of the identity table at zoom 1, are the mean that
numpy computes of the pixels ImageMagick decodes, in the part of the
picture that covers the grid (its longer side cropped evenly, tablepreview's
default): for each cell the whole pixels floor(i s / n) up to
floor((i + 1) s / n) of a side of s pixels and n cells (at least one), composed onto black by their alpha, rounded; the
grey is the rounded mean of each pixel's rounded Rec. 709 grey. A CMYK JPEG
is Adobe's inverted CMYK, as ImageMagick reads it (which truncates where
tablepreview rounds). A progressive JPEG is held whole while it is decoded,
and refused when that takes more than 64 MiB and 16 bytes for each byte of
its file: the same from a pipe as from the file."""

import os
import subprocess
import sys
import tempfile

import numpy as np

from tool_checks import check, checks_made, program, run

TABLEPREVIEW = program("tablepreview")
WIDTH, HEIGHT = 320, 204
WEIGHTS = (0.2126, 0.7152, 0.0722)


def magick(*words):
    return subprocess.run(["convert", *[str(w) for w in words]], capture_output=True, check=True).stdout


def sides(path):
    out = subprocess.run(["identify", "-format", "%w %h", f"{path}[0]"], capture_output=True, check=True, text=True)
    width, height = out.stdout.split()
    return int(width), int(height)


def pixels(path, channels):
    """The picture as ImageMagick decodes it, 8 bits a sample, top row first."""
    width, height = sides(path)
    raw = magick(path, "-depth", "8", f"{channels}:-")
    return np.frombuffer(raw, np.uint8).reshape(height, width, len(channels)).astype(np.int64)


def ranges(size, cells):
    first = [i * size // cells for i in range(cells)]
    return [(f, max(f + 1, (i + 1) * size // cells)) for i, f in enumerate(first)]


def cell_sums(values):
    """Per cell the sum of `values` (height x width x k) over its pixels, and the count."""
    height, width = values.shape[:2]
    rows, columns = ranges(height, HEIGHT), ranges(width, WIDTH)
    # Sums over whole pixel rows of each cell row, then over the columns.
    by_row = np.stack([values[top:bottom].sum(axis=0) for top, bottom in rows])
    sums = np.stack([by_row[:, left:right].sum(axis=1) for left, right in columns], axis=1)
    counts = np.array([[(b - t) * (r - l) for l, r in columns] for t, b in rows], np.int64)
    return sums, counts


def rounded(x):
    """Halves away from zero, as lround does for the values here (x >= 0)."""
    whole = np.floor(x)
    return (whole + (x - whole >= 0.5)).astype(np.int64)


def covered(rgba):
    """The part of the picture that covers the grid: the longer side cut to the grid's shape, centred."""
    height, width = rgba.shape[:2]
    if width * HEIGHT > height * WIDTH:
        used = min(width, (2 * height * WIDTH + HEIGHT) // (2 * HEIGHT))
        return rgba[:, (width - used) // 2:(width - used) // 2 + used]
    used = min(height, (2 * width * HEIGHT + WIDTH) // (2 * WIDTH))
    return rgba[(height - used) // 2:(height - used) // 2 + used]


def expected_cells(rgba):
    """The colour (composed onto black) and the grey of every cell, top row first."""
    alpha = rgba[..., 3:4]
    sums, counts = cell_sums(rgba[..., :3] * alpha)
    weight = counts[..., None] * 255
    colour = (sums + weight // 2) // weight
    luma = WEIGHTS[0] * rgba[..., 0] + WEIGHTS[1] * rgba[..., 1] + WEIGHTS[2] * rgba[..., 2]
    grey = rounded(rgba[..., 3] / 255.0 * luma)
    grey_sums, _ = cell_sums(grey[..., None])
    grey = (grey_sums[..., 0] + counts // 2) // counts
    return colour, grey


def still(folder, picture, colour):
    """tablepreview's still of the identity table after one frame, zoom 1: the cells, upright."""
    out = os.path.join(folder, "still.png")
    run(TABLEPREVIEW, "-s", "-f1", "-z1", *(["-c"] if colour else []), f"-i{picture}", os.path.join(folder, "identity.tab"),
        out)
    return pixels(out, "rgb")


def check_cells(folder, picture, rgba, what):
    colour, grey = expected_cells(covered(rgba))
    got = still(folder, picture, True)
    check(np.array_equal(got, colour), f"{what}: colour cells, {np.count_nonzero(got != colour)} samples differ")
    got_grey = still(folder, picture, False)
    check(np.array_equal(got_grey[..., 0], grey), f"{what}: grey cells, {np.count_nonzero(got_grey[..., 0] != grey)} differ")


def main():
    folder = tempfile.mkdtemp(prefix="check-pictures-")
    np.arange(WIDTH * HEIGHT, dtype="<u2").tofile(os.path.join(folder, "identity.tab"))

    # Pictures with alpha from 0 to 255 across, larger than the grid by
    # scales that are no whole numbers, smaller (each cell one pixel) and
    # as large.
    for width, height in ((701, 509), (200, 150), (WIDTH, HEIGHT)):
        picture = os.path.join(folder, f"alpha-{width}x{height}.png")
        magick("-size", f"{width}x{height}", "-seed", "7", "plasma:", "(", "-size", f"{height}x{width}",
               "gradient:white-black", "-rotate", "90", ")", "-alpha", "off", "-compose", "copy_opacity", "-composite",
               f"PNG32:{picture}")
        rgba = pixels(picture, "rgba")
        check(rgba[..., 3].min() == 0 and rgba[..., 3].max() == 255, f"{picture}: alpha from 0 to 255")
        check_cells(folder, picture, rgba, f"a {width} x {height} PNG with alpha")

    # A CMYK JPEG as ImageMagick writes one (YCCK with Adobe's marker):
    # ImageMagick's CMYK is 255 less the stored samples, and R = C K / 255
    # of the stored ones, rounded, and so on.
    source = os.path.join(folder, "colours.png")
    magick("-size", "640x408", "-seed", "3", "plasma:", source)
    cmyk = os.path.join(folder, "cmyk.jpg")
    magick(source, "-colorspace", "CMYK", "-quality", "92", cmyk)
    stored = 255 - pixels(cmyk, "cmyk")
    rgb = (stored[..., :3] * stored[..., 3:] + 127) // 255
    by_magick = pixels(cmyk, "rgb")
    check(np.abs(rgb - by_magick).max() <= 1 and (rgb >= by_magick).all(), "CMYK: ImageMagick truncates, no more")
    rgba = np.concatenate([rgb, np.full(rgb.shape[:2] + (1,), 255, np.int64)], axis=2)
    check_cells(folder, cmyk, rgba, "a CMYK JPEG")

    # Progressive JPEGs of 3400 x 3400 pixels without subsampling, whose
    # coefficients take 69 MB: a flat one of a few KB is refused, a noisy one
    # of megabytes read, from its file and from a pipe alike.
    table = os.path.join(folder, "identity.tab")
    for content, readable in (("xc:#806040", False), ("xc: +noise Random", True)):
        picture = os.path.join(folder, "progressive.jpg")
        magick("-size", "3400x3400", *content.split(), "-sampling-factor", "1x1", "-interlace", "JPEG", "-quality",
               "75", picture)
        outputs = []
        for way in ("file", "pipe"):
            out = os.path.join(folder, f"{way}.png")
            name = picture if way == "file" else "/dev/stdin"
            # Down a pipe that Python fills: its size is known to nobody.
            done = subprocess.run([TABLEPREVIEW, "-s", "-f1", "-z1", f"-i{name}", table, out],
                                  input=open(picture, "rb").read() if way == "pipe" else b"", capture_output=True)
            said = done.stdout.decode()
            what = f"{content}, {os.path.getsize(picture)} bytes, from a {way}"
            check(done.returncode == (0 if readable else 2) and not done.stderr, f"{what}: {said}")
            if not readable:
                check(said == f"*** Start picture {name} is no readable JPEG (progressive and needing more "
                      "memory than 64 MiB and 16 times its size)\n", f"{what}: {said}")
            else:
                outputs.append(open(out, "rb").read())
        check(len(outputs) < 2 or outputs[0] == outputs[1], f"{content}: the same still from a file and a pipe")

    print(f"{checks_made()} checks of start pictures against ImageMagick and numpy")


if __name__ == "__main__":
    main()
