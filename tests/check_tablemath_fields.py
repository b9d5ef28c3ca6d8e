"""tablemath on the fields of other tools, against numpy and OpenCV: a
flow that OpenCV computes for a 6 degree turn, scaled by 0.5, is what
cv2.remap does at half the flow; every field form tableconvert reads
(.flo written by OpenCV, field .npy of float32 and float64, 16-bit ST maps
and displacement maps, upright and with -t) goes into scale, blend,
mirror, shift, mask and then, and each result is the one numpy computes
from the field's exact positions, rounded once as a motion (half-way
motions away from zero) under every edge rule.

Run by CTest with Debian's python3 (which sees python3-numpy and
python3-opencv) as: check_tablemath_fields.py BUILD_DIRECTORY
"""
import os
import tempfile

import cv2
import numpy as np

from tool_checks import check, checks_made, load_table as load, program, run, tablemath_made as made

W, H = 320, 204
N = W * H
CELLS = np.arange(N)
CX, CY = (CELLS % W).astype(np.float64), (CELLS // W).astype(np.float64)
RULES = ["wrap", "clamp", "zero", "self"]


def upright(values):
    """Table rows as a picture holds them: the top row first."""
    return values.reshape(H, W, *values.shape[1:])[::-1]


def round_motion(position, own):
    """To the nearest cell, a half-way motion away from zero, decided on
    the position itself as tablemath decides it."""
    whole = np.trunc(position)
    fraction = position - whole
    up = (fraction > 0.5) | ((fraction == 0.5) & (position > own))
    down = (fraction < -0.5) | ((fraction == -0.5) & (position < own))
    return whole + up - down


def place(px, py, rule, decided=None):
    """The table of exact positions: rounded as motions, then fitted by the
    edge rule; how many cells were not whole, and how many cells an edge
    rule decided (here or before: `decided`)."""
    finite = np.isfinite(px) & np.isfinite(py)
    x = np.where(finite, round_motion(np.where(finite, px, 0), CX), CX)
    y = np.where(finite, round_motion(np.where(finite, py, 0), CY), CY)
    rounded = np.count_nonzero(finite & ((x != px) | (y != py)))
    x, y = x.astype(np.int64), y.astype(np.int64)
    inside = (x >= 0) & (x < W) & (y >= 0) & (y < H)
    if rule == "wrap":
        table = (y % H) * W + x % W
    elif rule == "clamp":
        table = np.clip(y, 0, H - 1) * W + np.clip(x, 0, W - 1)
    elif rule == "zero":
        table = np.where(inside & finite, y * W + x, 0)
    else:
        table = np.where(inside & finite, y * W + x, CELLS)
    marks = ~(inside & finite) if decided is None else ~(inside & finite) | decided
    return table, rounded, int(np.count_nonzero(marks))


def edge_words(count, rule):
    what = {"wrap": "wrapped", "clamp": "clamped", "zero": "set to cell 0", "self": "left naming themselves"}[rule]
    if rule == "self" and count == 1:
        what = "left naming itself"
    return f"{count} {'cell' if count == 1 else 'cells'} {what}"


def short_way(offset, size):
    rest = np.fmod(offset, size)
    rest = np.where(rest > size / 2, rest - size, rest)
    return np.where(rest < -size / 2, rest + size, rest)


def offsets(px, py, rule):
    dx, dy = px - CX, py - CY
    if rule == "wrap":
        dx, dy = short_way(dx, W), short_way(dy, H)
    return dx, dy


def positions_of(table):
    return (table % W).astype(np.float64), (table // W).astype(np.float64)


def scaled(f, numerator, denominator, rule):
    k = numerator / denominator
    dx, dy = offsets(*f, rule)
    return CX + k * dx, CY + k * dy


def blended(a, b, numerator, denominator, rule):
    wa = numerator / (100 * denominator)
    wb = 1 - wa
    ax, ay = offsets(*a, rule)
    bx, by = offsets(*b, rule)
    return CX + (wa * ax + wb * bx), CY + (wa * ay + wb * by)


def mirrored(f, axis):
    x = W - 1 - CX if "x" in axis else CX
    y = H - 1 - CY if "y" in axis else CY
    at = (y * W + x).astype(np.int64)
    px, py = f[0][at], f[1][at]
    return (W - 1 - px if "x" in axis else px), (H - 1 - py if "y" in axis else py)


def shifted(f, dx, dy, rule, given_up=None):
    sx, sy = CX - dx, CY - dy
    inside = (sx >= 0) & (sx < W) & (sy >= 0) & (sy < H)
    if rule == "clamp":
        at = np.clip(sy, 0, H - 1) * W + np.clip(sx, 0, W - 1)
    else:
        at = (sy % H) * W + sx % W
    at = at.astype(np.int64)
    px, py = f[0][at] + dx, f[1][at] + dy
    if rule in ("zero", "self"):  # no source: the cell given up whole
        gx, gy = (0.0, 0.0) if rule == "zero" else (CX, CY)
        px, py = np.where(inside, px, gx), np.where(inside, py, gy)
    if given_up is not None:
        given_up[:] = ~inside  # a source outside the grid, whatever the rule
    return px, py


work = tempfile.mkdtemp(prefix="tablemath-fields-")
os.chdir(work)
tablemath, tableconvert = program("tablemath"), program("tableconvert")
run(program("hurricanegen"), "storm.tab")
storm = load("storm.tab")
storm_f = positions_of(storm)


# --- a 6 degree turn from OpenCV, scaled by 0.5 -------------------------------
random = np.random.default_rng(27)
texture = cv2.GaussianBlur(random.uniform(0, 255, (H, W)), (0, 0), 3)
photo = np.round((texture - texture.min()) * 255 / (texture.max() - texture.min())).astype(np.uint8)
turn = cv2.getRotationMatrix2D((160, 102), 6, 1.0)
second = cv2.warpAffine(photo, turn, (W, H), flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REFLECT)
flow = cv2.calcOpticalFlowFarneback(second, photo, None, 0.5, 3, 15, 5, 5, 1.2, 0)
cv2.writeOpticalFlow("turn.flo", flow)
half, out = made("scale", "0.5", "turn.flo")
# cv2.remap at half the flow, nearest, wrapping: the cell each pixel of an
# index picture comes from, in the picture's rows (top first).
rows, columns = np.mgrid[0:H, 0:W]
exact_x, exact_y = columns + 0.5 * flow[..., 0].astype(np.float64), rows + 0.5 * flow[..., 1].astype(np.float64)
map_x, map_y = exact_x.astype(np.float32), exact_y.astype(np.float32)
index = np.arange(N, dtype=np.uint16).reshape(H, W)
source = cv2.remap(index, map_x, map_y, cv2.INTER_NEAREST, borderMode=cv2.BORDER_WRAP).astype(np.int64)
by_opencv = upright(((H - 1 - source // W) * W + source % W).ravel()).ravel()
# Where the float32 map OpenCV takes is itself half-way while the position
# is not (the map cannot hold it), OpenCV rounds the map, tablemath the
# position: such cells are few, and there tablemath takes the exact one.
float_ties = ((np.abs(map_x % 1 - 0.5) == 0) & (np.abs(exact_x % 1 - 0.5) != 0)) | \
             ((np.abs(map_y % 1 - 0.5) == 0) & (np.abs(exact_y % 1 - 0.5) != 0))
float_ties = upright(float_ties.ravel()).ravel()
check(np.count_nonzero(float_ties) <= 3, f"{np.count_nonzero(float_ties)} cells where the float32 map is a half")
differ = half != by_opencv
check(np.array_equal(differ, differ & float_ties),
      f"scale 0.5 of the flow: {np.count_nonzero(differ & ~float_ties)} cells differ from cv2.remap at half the flow")
turn_field = (upright((columns + flow[..., 0].astype(np.float64)).ravel()).ravel(),
              upright((H - 1 - (rows + flow[..., 1].astype(np.float64))).ravel()).ravel())
by_numpy, rounded, _ = place(*scaled(turn_field, 5, 10, "wrap"), "wrap")
check(np.array_equal(half, by_numpy), f"scale 0.5 of the flow: {np.count_nonzero(half != by_numpy)} cells differ from numpy")
check(f"{rounded} cells rounded" in out, f"rounded {rounded}:\n{out}")
# Rounded twice (brought in as a table first, then scaled) is what the
# field saves: thousands of cells a cell away, in a grid pattern.
run(tableconvert, "turn.flo", "turn.tab")
twice, _ = made("scale", "0.5", "turn.tab")
check(np.count_nonzero(twice != by_opencv) > 10000, "rounding twice is told apart")

# --- every field form, every operation, every edge rule ----------------------
# A smooth field of sources with offsets up to 12 cells, some of them past
# the edges, and exact halves where tablemath's rounding shows.
smooth = [cv2.GaussianBlur(random.uniform(-1, 1, (H, W)), (0, 0), 9) for _ in range(2)]
u, v = [s / np.abs(s).max() * 12 for s in smooth]
u[::7, ::5] = np.round(u[::7, ::5]) + 0.5
flo_flow = np.stack([u, v], axis=-1).astype(np.float32)
u, v = flo_flow[..., 0].astype(np.float64), flo_flow[..., 1].astype(np.float64)
cv2.writeOpticalFlow("field.flo", flo_flow)
forms = {}
# .flo upright: the offset to the source, v downwards, top row first.
forms["field.flo"] = ([], (upright((columns + u).ravel()).ravel(), upright((H - 1 - (rows + v)).ravel()).ravel()))
# The same flow in file order (-t): rows as the table's, v upwards.
forms["field.flo -t"] = (["-t"], ((columns + u).ravel(), (rows + v).ravel()))
# Field .npy: the absolute source, column and row from the top.
absolute = np.stack([columns + u, rows + v], axis=-1)
np.save("field-f8.npy", absolute.astype("<f8"))
forms["field-f8.npy"] = ([], (upright(absolute[..., 0].ravel()).ravel(), upright(H - 1 - absolute[..., 1].ravel()).ravel()))
np.save("field-f4.npy", absolute.astype("<f4"))
a4 = absolute.astype(np.float32).astype(np.float64)
forms["field-f4.npy -t"] = (["-t"], (a4[..., 0].ravel(), a4[..., 1].ravel()))
# A 16-bit ST map: R and G the column and row from the top, scaled to
# 65535; values that came from whole cells give those cells back.
red = np.clip(np.round((columns + u) * 65535 / 319), 0, 65535)
green = np.clip(np.round((rows + v) * 65535 / 203), 0, 65535)
cv2.imwrite("st-map.png", np.stack([np.zeros_like(red), green, red], axis=-1).astype(np.uint16))  # BGR


def snapped(value, levels_per_cell):
    whole = np.sign(value) * np.floor(np.abs(value) + 0.5)
    return np.where(np.abs(value - whole) <= 0.5 / levels_per_cell, whole, value)


st_x, st_y = snapped(red * 319 / 65535, 65535 / 319), snapped(green * 203 / 65535, 65535 / 203)
forms["st-map.png"] = ([], (upright(st_x.ravel()).ravel(), upright(H - 1 - st_y.ravel()).ravel()))
# A 16-bit displacement map at scale 16: each pixel moves by 16 (value -
# 32768) / 32768 pixels, red across, green down; offsets within half a
# step of a whole pixel are that pixel.
scale = 16
d_red = np.clip(np.round(32768 + u * 32768 / scale), 0, 65535)
d_green = np.clip(np.round(32768 + v * 32768 / scale), 0, 65535)
cv2.imwrite("displace.png", np.stack([np.full_like(d_red, 32768), d_green, d_red], axis=-1).astype(np.uint16))
dx_x = columns + scale * (d_red - 32768) / 32768
dx_y = rows + scale * (d_green - 32768) / 32768
step = scale / 32768
near_x, near_y = np.floor(dx_x + 0.5), np.floor(dx_y + 0.5)
whole = (np.abs(dx_x - near_x) <= step / 2) & (np.abs(dx_y - near_y) <= step / 2)
dx_x, dx_y = np.where(whole, near_x, dx_x), np.where(whole, near_y, dx_y)
forms["displace.png"] = (["-d", "16"], (upright(dx_x.ravel()).ravel(), upright(H - 1 - dx_y.ravel()).ravel()))

disc = ((rows - 90) ** 2 + (columns - 150) ** 2 < 60 ** 2).astype(np.uint8) * 255
cv2.imwrite("disc.png", disc)
light = upright(disc.ravel()).ravel() >= 128  # the display's rows: the picture's top row is row 203

for name, (switches, f) in forms.items():
    file = name.split()[0]
    for rule in RULES:
        edges = ["-w", rule] + switches
        cases = [
            (["scale", "0.5", file], scaled(f, 5, 10, rule)),
            (["scale", "-1.5", file], scaled(f, -15, 10, rule)),
            (["blend", "37.5", file, "storm.tab"], blended(f, storm_f, 375, 10, rule)),
            (["blend", "50", "storm.tab", file], blended(storm_f, f, 50, 1, rule)),
            (["mirror", "x", file], mirrored(f, "x")),
            (["mirror", "xy", file], mirrored(f, "xy")),
        ]
        shift_sources = np.zeros(N, dtype=bool)
        cases.append((["shift", "25", "-9", file], shifted(f, 25, -9, rule, shift_sources)))
        for words, (px, py) in cases:
            expected, rounded, decided = place(px, py, rule, shift_sources if words[0] == "shift" else None)
            got, out = made(*edges, *words)
            check(np.array_equal(got, expected), f"{name} {rule} {words}: {np.count_nonzero(got != expected)} cells differ")
            summary = f"; {rounded} {'cell' if rounded == 1 else 'cells'} rounded, {edge_words(decided, rule)}\n"
            check(out.endswith(summary), f"{name} {rule} {words}: {summary}{out}")
        # mask: a picture standing as the display shows it (with -t in file order).
        mask_light = disc.ravel() >= 128 if "-t" in switches else light
        expected = place(np.where(mask_light, f[0], storm_f[0]), np.where(mask_light, f[1], storm_f[1]), rule)[0]
        got, _ = made(*edges, "mask", "disc.png", file, "storm.tab")
        check(np.array_equal(got, expected), f"{name} {rule} mask: {np.count_nonzero(got != expected)} cells differ")
        # Operations that need cells round the field once into a table first.
        table_f = place(*f, rule)[0]
        got, _ = made(*edges, "then", file, "storm.tab")
        check(np.array_equal(got, table_f[storm]), f"{name} {rule} then: {np.count_nonzero(got != table_f[storm])} differ")
        got, _ = made(*edges, "then", "storm.tab", file)
        check(np.array_equal(got, storm[table_f]), f"{name} {rule} then, later: {np.count_nonzero(got != storm[table_f])}")

# Mirroring commutes with scaling on exact positions too.
for axis in ["x", "y", "xy"]:
    run(tablemath, "scale", "0.5", "field.flo", "scaled.tab")
    run(tablemath, "mirror", axis, "scaled.tab", "a.tab")
    run(tablemath, "mirror", axis, "field.flo", "mirrored.tab")
    # The mirrored field as a field again: through numpy, exactly.
    mx_, my_ = mirrored(forms["field.flo"][1], axis)
    np.save("mirrored.npy", np.stack([upright(mx_).reshape(H, W), H - 1 - upright(my_).reshape(H, W)], axis=-1))
    run(tablemath, "scale", "0.5", "mirrored.npy", "b.tab")
    check(open("a.tab", "rb").read() == open("b.tab", "rb").read(), f"mirror {axis} of scale 0.5 of a field")

print(f"tablemath on fields against numpy and OpenCV: {checks_made()} passed, 0 failed")
