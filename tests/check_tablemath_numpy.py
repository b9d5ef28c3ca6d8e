"""tablemath against numpy: every operation computed here with numpy on the
sample tables and on seeded random tables, and compared byte for byte with
what tablemath writes; compare's figures against numpy's.

Run by CTest with Debian's python3 (which sees python3-numpy) as:
check_tablemath_numpy.py BUILD_DIRECTORY
"""
import os
import struct
import tempfile
import zlib

import numpy as np

from tool_checks import check, checks_made, load_table as load, program, run, save_table as save, tablemath_made

W, H = 320, 204
N = W * H
CELLS = np.arange(N, dtype=np.int64)
CX, CY = CELLS % W, CELLS // W
RULES = ["wrap", "clamp", "zero", "self"]


def fit(x, y, rule):
    """Positions into the grid by the edge rule; and how many had left it."""
    inside = (x >= 0) & (x < W) & (y >= 0) & (y < H)
    if rule == "wrap":
        fitted = (y % H) * W + x % W
    elif rule == "clamp":
        fitted = np.clip(y, 0, H - 1) * W + np.clip(x, 0, W - 1)
    elif rule == "zero":
        fitted = np.where(inside, y * W + x, 0)
    else:
        fitted = np.where(inside, y * W + x, CELLS)
    return fitted, inside


def into_grid(t, rule):
    return fit(t % W, t // W, rule)[0]


def short_way(offset, size):
    """The short way round the edges; exactly half the size the way it was written."""
    return np.where(offset > size // 2, offset - size, np.where(offset < -(size // 2), offset + size, offset))


def offsets(t, rule):
    dx, dy = t % W - CX, t // W - CY
    if rule == "wrap":
        dx, dy = short_way(dx, W), short_way(dy, H)
    return dx, dy


def round_half_away(numerator, denominator):
    """numerator / denominator (an even power of ten, or 1) rounded half away
    from zero: the motion, so that an effect and its mirror image round alike."""
    if denominator == 1:
        return numerator
    magnitude = (np.abs(numerator) + denominator // 2) // denominator
    return np.sign(numerator) * magnitude


def flip(axis):
    x = W - 1 - CX if "x" in axis else CX
    y = H - 1 - CY if "y" in axis else CY
    return y * W + x


def shifted(t, dx, dy, rule):
    source, inside = fit(CX - dx, CY - dy, rule)
    entry = t[source]
    moved = fit(entry % W + dx, entry // W + dy, rule)[0]
    if rule in ("zero", "self"):  # no source: the cell given up whole
        moved = np.where(inside, moved, 0 if rule == "zero" else CELLS)
    return moved


def scaled(t, numerator, denominator, rule):
    dx, dy = offsets(t, rule)
    x = CX + round_half_away(numerator * dx, denominator)
    y = CY + round_half_away(numerator * dy, denominator)
    return fit(x, y, rule)[0]


def blended(a, b, percent, rule):
    ax, ay = offsets(a, rule)
    bx, by = offsets(b, rule)
    x = CX + round_half_away(percent * ax + (100 - percent) * bx, 100)
    y = CY + round_half_away(percent * ay + (100 - percent) * by, 100)
    return fit(x, y, rule)[0]


def nearest_named(back, cells):
    """For each of the cells, the named cell nearest to it (lowest index on
    ties): every cell within 12 first, and every named cell for those that
    found none there."""
    named_grid = back >= 0
    x, y = CX[cells], CY[cells]
    best = np.full(cells.size, np.iinfo(np.int64).max)
    radius = 12
    for oy in range(-radius, radius + 1):
        for ox in range(-radius, radius + 1):
            if ox * ox + oy * oy > radius * radius:
                continue
            nx, ny = x + ox, y + oy
            inside = (nx >= 0) & (nx < W) & (ny >= 0) & (ny < H)
            candidate = np.where(inside, ny * W + nx, 0)
            usable = inside & named_grid[candidate]
            key = np.where(usable, (ox * ox + oy * oy) * N + candidate, best)
            best = np.minimum(best, key)
    found = best < np.iinfo(np.int64).max
    nearest = np.where(found, best % N, -1)
    named = np.flatnonzero(named_grid)
    far = np.flatnonzero(~found)
    for start in range(0, far.size, 256):
        chunk = far[start:start + 256]
        d2 = (x[chunk, None] - CX[named][None, :]) ** 2 + (y[chunk, None] - CY[named][None, :]) ** 2
        nearest[chunk] = named[np.argmin(d2 * N + named[None, :], axis=1)]
    return nearest


def inverted(t, rule):
    """Named cells get their nearest naming cell (lowest index on ties); the
    others the offset of the nearest named cell (lowest index on ties)."""
    tx, ty = t % W, t // W
    distance = (tx - CX) ** 2 + (ty - CY) ** 2
    order = np.lexsort((CELLS, distance, t))
    by_target = t[order]
    first = np.r_[True, by_target[1:] != by_target[:-1]]
    back = np.full(N, -1, dtype=np.int64)
    back[by_target[first]] = order[first]
    unnamed = np.flatnonzero(back < 0)
    nearest = nearest_named(back, unnamed)
    x = CX[unnamed] + back[nearest] % W - nearest % W
    y = CY[unnamed] + back[nearest] // W - nearest // W
    inside = (x >= 0) & (x < W) & (y >= 0) & (y < H)
    result = back.copy()
    if rule == "wrap":
        result[unnamed] = (y % H) * W + x % W
    elif rule == "clamp":
        result[unnamed] = np.clip(y, 0, H - 1) * W + np.clip(x, 0, W - 1)
    elif rule == "zero":
        result[unnamed] = np.where(inside, y * W + x, 0)
    else:
        result[unnamed] = np.where(inside, y * W + x, unnamed)
    return result


MASK64 = (1 << 64) - 1


def splitmix64(seed, i):
    with np.errstate(over="ignore"):
        z = np.uint64(seed) + (i.astype(np.uint64) + np.uint64(1)) * np.uint64(0x9E3779B97F4A7C15)
        z = (z ^ (z >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
        z = (z ^ (z >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
        return z ^ (z >> np.uint64(31))


def masked(a, b, grid, seed=None):
    if seed is None:
        return np.where(grid >= 128, a, b)
    draw = ((splitmix64(seed, CELLS) >> np.uint64(32)) * np.uint64(255)) >> np.uint64(32)
    return np.where(draw < grid.astype(np.uint64), a, b)


def write_grey_png(name, picture):
    """An 8-bit grey PNG without colour chunks, written with zlib alone."""
    height, width = picture.shape
    raw = b"".join(b"\0" + picture[row].astype(np.uint8).tobytes() for row in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(name, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def rounded_ratio(a, b, c):
    """a * b / c rounded half up, at least 1: a side that keeps the grid's shape."""
    return max(1, (2 * a * b + c) // (2 * c))


def grid_plan(height, width, fitting):
    """The part of the picture used and the cells it lands in, (x, y, width,
    height) each: covering the grid, the longer side cropped evenly; fitting
    it, the whole picture centred between bands."""
    wider = width * H > height * W
    if fitting == "cover":
        used_w = min(width, rounded_ratio(height, W, H)) if wider else width
        used_h = height if wider else min(height, rounded_ratio(width, H, W))
        return ((width - used_w) // 2, (height - used_h) // 2, used_w, used_h), (0, 0, W, H)
    cells_w = W if wider else min(W, rounded_ratio(width, H, height))
    cells_h = min(H, rounded_ratio(height, W, width)) if wider else H
    return (0, 0, width, height), ((W - cells_w) // 2, (H - cells_h) // 2, cells_w, cells_h)


def cell_bounds(size, cells):
    """The pixels of each of `cells` along a side of `size`: from floor(i size / cells)
    up to floor((i + 1) size / cells), at least one."""
    i = np.arange(cells)
    low = (i * size) // cells
    return low, np.maximum(((i + 1) * size) // cells, low + 1)


def grid_of_picture(picture, top_down, fitting="cover"):
    """The picture brought to 320 x 204 as -g says: each cell the rounded
    mean of the pixels that fall into it (the one it falls in when
    enlarging), the cells beside a fitted picture black; its top row is row
    203 unless top_down."""
    (sx, sy, sw, sh), (cx, cy, cw, ch) = grid_plan(*picture.shape, fitting)
    part = picture.astype(np.int64)[sy:sy + sh, sx:sx + sw]
    sums = np.zeros((sh + 1, sw + 1), np.int64)
    sums[1:, 1:] = part.cumsum(0).cumsum(1)
    top, bottom = cell_bounds(sh, ch)
    left, right = cell_bounds(sw, cw)
    block = sums[bottom][:, right] - sums[top][:, right] - sums[bottom][:, left] + sums[top][:, left]
    counts = (bottom - top)[:, None] * (right - left)[None, :]
    grid = np.zeros((H, W), np.int64)
    grid[cy:cy + ch, cx:cx + cw] = (block + counts // 2) // counts
    return (grid if top_down else grid[::-1]).ravel()


# --- the tables ---------------------------------------------------------------

work = tempfile.mkdtemp(prefix="tablemath-numpy-")
os.chdir(work)
tablemath = program("tablemath")
run(program("spacegen"), "space.tab")
run(program("smokegen"), "smoke.tab")
run(program("hurricanegen"), "storm.tab")
rng = np.random.default_rng(19)
save("random.tab", rng.integers(0, N, N))
save("outside.tab", rng.integers(0, 65536, N))  # a third of a percent name row 204
save("permutation.tab", rng.permutation(N))
tables = {name: load(name + ".tab") for name in ["space", "smoke", "storm", "random", "outside", "permutation"]}


def made(*words):
    """The table tablemath makes."""
    return tablemath_made(*words)[0]


def same(words, expected):
    got = made(*words)
    check(np.array_equal(got, expected), f"{' '.join(map(str, words))}: {np.count_nonzero(got != expected)} cells differ")


for rule in RULES:
    grid = {name: into_grid(t, rule) for name, t in tables.items()}
    for name in tables:
        t, tab = grid[name], name + ".tab"
        same(["-w", rule, "then", tab, "storm.tab", "smoke.tab"], t[grid["storm"]][grid["smoke"]])
        same(["-w", rule, "mirror", "x", tab], flip("x")[t[flip("x")]])
        same(["-w", rule, "mirror", "y", tab], flip("y")[t[flip("y")]])
        same(["-w", rule, "mirror", "xy", tab], flip("xy")[t[flip("xy")]])
        same(["-w", rule, "shift", "37", "-11", tab], shifted(t, 37, -11, rule))
        same(["-w", rule, "scale", "-1.25", tab], scaled(t, -125, 100, rule))
        same(["-w", rule, "scale", "2.000005", tab], scaled(t, 2000005, 1000000, rule))
        same(["-w", rule, "scale", "0.5", tab], scaled(t, 5, 10, rule))
        same(["-w", rule, "blend", "30", tab, "storm.tab"], blended(t, grid["storm"], 30, rule))
    for name in ["space", "storm", "random", "outside"]:
        same(["-w", rule, "invert", name + ".tab"], inverted(grid[name], rule))

# Motions are rounded, not positions: an effect and its mirror image round
# alike, so mirroring commutes with scaling and blending.
for axis in ["x", "y", "xy"]:
    for name in ["storm", "random", "permutation", "outside"]:
        for rule in ["wrap", "clamp", "self"]:
            for factor in ["0.5", "-0.5", "1.5", "-2.5", "0.25", "-0.125"]:
                run(tablemath, "-w", rule, "scale", factor, name + ".tab", "scaled.tab")
                first_scaled = made("-w", rule, "mirror", axis, "scaled.tab")
                run(tablemath, "-w", rule, "mirror", axis, name + ".tab", "mirrored.tab")
                check(np.array_equal(first_scaled, made("-w", rule, "scale", factor, "mirrored.tab")),
                      f"mirror {axis} and scale {factor} of {name}, {rule}")
            for share in ["50", "25", "12.5", "87.5"]:
                run(tablemath, "-w", rule, "blend", share, name + ".tab", "smoke.tab", "blended.tab")
                first_blended = made("-w", rule, "mirror", axis, "blended.tab")
                run(tablemath, "-w", rule, "mirror", axis, "smoke.tab", "smoke-mirrored.tab")
                check(np.array_equal(first_blended, made("-w", rule, "blend", share, "mirrored.tab", "smoke-mirrored.tab")),
                      f"mirror {axis} and blend {share} of {name}, {rule}")

# A mirrored effect written in tablegen makes the mirror image of its table:
# its half-way motions round the other way, as the mirror wants.
effect = {"x": "x + (x % 7) / 2 - 1.5", "y": "y + (y % 5) / 2 - 1 + (x % 3) / 2"}
mirror_words = {"x": ("319 - x", "y"), "y": ("x", "203 - y"), "xy": ("319 - x", "203 - y")}
for axis, (mx, my) in mirror_words.items():
    fx = effect["x"].replace("x", "X").replace("y", "Y").replace("X", f"({mx})").replace("Y", f"({my})")
    fy = effect["y"].replace("x", "X").replace("y", "Y").replace("X", f"({mx})").replace("Y", f"({my})")
    mirrored_x = f"319 - ({fx})" if "x" in axis else fx
    mirrored_y = f"203 - ({fy})" if "y" in axis else fy
    for rule in ["wrap", "clamp", "self"]:
        run(program("tablegen"), "-w", rule, "-e", f"srcx = {effect['x']}; srcy = {effect['y']}", "effect.tab")
        run(program("tablegen"), "-w", rule, "-e", f"srcx = {mirrored_x}; srcy = {mirrored_y}", "effect-mirrored.tab")
        check(np.array_equal(made("-w", rule, "mirror", axis, "effect.tab"), load("effect-mirrored.tab")),
              f"tablegen's effect mirrored in {axis}, {rule}")

# The blocks of a kaleidoscope: the flips turn the picture over, the folds
# keep one half and mirror it; every frame of then EFFECT FOLD stands mirrored.
fold_x = np.where(CX < 160, CX, W - 1 - CX)
fold_y = np.where(CY < 102, CY, H - 1 - CY)
blocks = {
    "flip-x": CY * W + (W - 1 - CX), "flip-y": (H - 1 - CY) * W + CX, "flip-xy": (H - 1 - CY) * W + (W - 1 - CX),
    "fold-x": CY * W + fold_x, "fold-y": fold_y * W + CX, "fold-xy": fold_y * W + fold_x,
}
for word, expected in blocks.items():
    same(["then", word, "identity"], expected)
    same(["then", "storm.tab", word], tables["storm"][expected])
    flip = blocks["flip-" + word.split("-")[1]]
    if word.startswith("fold"):
        kaleidoscope = made("then", "storm.tab", word)
        check(np.array_equal(kaleidoscope[flip], kaleidoscope), f"then storm {word} stands mirrored")

# Repeating: the table applied N times, one frame after another.
for name in ["storm", "smoke", "random"]:
    t = into_grid(tables[name], "wrap")
    expected = t.copy()
    for times in range(2, 38):
        expected = expected[t]
        if times in (2, 3, 17, 37):
            same(["repeat", str(times), name + ".tab"], expected)
storm = tables["storm"]
expected = storm.copy()
for _ in range(9999):
    expected = expected[storm]
same(["repeat", "10000", "storm.tab"], expected)

# Masks: pictures of the grid's size, twice it, smaller, wider and taller
# than the grid's shape, in both orders, covering the grid (the default)
# and fitted inside it.
pictures = {
    "disc": np.where((np.arange(H)[:, None] - 60) ** 2 + (np.arange(W)[None, :] - 100) ** 2 < 50 ** 2, 255, 0),
    "ramp": np.tile(np.arange(W) * 255 // (W - 1), (H, 1)),
    "large": rng.integers(0, 256, (2 * H, 2 * W)),
    "small": rng.integers(0, 256, (17, 29)),
    "wide": rng.integers(0, 256, (480, 854)),
    "tall": rng.integers(0, 256, (300, 150)),
}
for name, picture in pictures.items():
    write_grey_png(name + ".png", picture)
    for top_down in [False, True]:
        for fitting in ["cover", "fit"]:
            flags = (["-t"] if top_down else []) + ([] if fitting == "cover" else ["-g", fitting])
            grey = grid_of_picture(picture, top_down, fitting)
            same(flags + ["mask", name + ".png", "storm.tab", "smoke.tab"], masked(storm, tables["smoke"], grey))
            same(flags + ["-s", "7", "mask", name + ".png", "storm.tab", "identity"], masked(storm, CELLS, grey, 7))
# The soft mask takes the first table with the chance grey / 255.
write_grey_png("grey64.png", np.full((H, W), 64))
from_storm = np.count_nonzero(made("-s", "12345", "mask", "grey64.png", "storm.tab", "identity") == storm) - \
    np.count_nonzero(storm == CELLS)
check(abs(from_storm / N - 64 / 255) < 0.01, f"soft mask at grey 64: {from_storm / N:.4f}")

# compare's figures: the cells that differ, the distances, the first one.
for a, b in [("storm", "smoke"), ("space", "outside"), ("random", "random")]:
    out = run(tablemath, "compare", a + ".tab", b + ".tab", status=0 if a == b else 1)
    ta, tb = tables[a], tables[b]
    differ = np.flatnonzero(ta != tb)
    lines = [f"Comparing {a}.tab with {b}.tab", f"Cells that differ: {differ.size} of 65280"]
    if differ.size == 0:
        lines.append("The tables are equal.")
    else:
        distance = np.hypot(ta[differ] % W - tb[differ] % W, ta[differ] // W - tb[differ] // W)
        lines.append(f"Distance between the cells they name: mean {distance.mean():.2f} cells, "
                     f"longest {distance.max():.2f} cells")
        c = differ[0]
        lines.append(f"First differing cell: {c} (column {c % W}, row {c // W}), naming {ta[c]} in {a}.tab "
                     f"and {tb[c]} in {b}.tab")
    check(out == "\n".join(lines) + "\n", f"compare {a} {b}:\n{out}")

print(f"tablemath against numpy: {checks_made()} passed, 0 failed")
