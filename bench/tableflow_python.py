"""The work of `tableflow clip out.tab` (DIS, preset FAST) done in Python
with the same library, for bench/tableflow_pairs.sh: the clip read through
OpenCV's FFmpeg backend, every frame made grey by the suite's rule and
scaled to cover the grid, DIS from each frame back to the one before and
forward again for the round trip, the mean, and the table rounded and
written. One thread, as tableflow runs OpenCV.

    python3 bench/tableflow_python.py clip.mp4 out.tab
"""
import sys

import cv2
import numpy as np

W, H = 320, 204
cv2.setNumThreads(1)


def grey(bgr):
    p = bgr.astype(np.float64)
    luma = 0.2126 * p[..., 2] + 0.7152 * p[..., 1] + 0.0722 * p[..., 0]
    whole = np.trunc(luma)
    return whole + (luma - whole >= 0.5)


def ranges(size, cells):
    first = np.arange(cells) * size // cells
    return first, np.maximum(first + 1, (np.arange(cells) + 1) * size // cells)


def cover(g):
    height, width = g.shape
    if width * H > height * W:
        sw, sh = min(width, (2 * height * W + H) // (2 * H)), height
    else:
        sw, sh = width, min(height, (2 * width * H + W) // (2 * W))
    x0, y0 = (width - sw) // 2, (height - sh) // 2
    sums = np.zeros((sh + 1, sw + 1))
    sums[1:, 1:] = g[y0:y0 + sh, x0:x0 + sw].cumsum(0).cumsum(1)
    left, right = ranges(sw, W)
    top, bottom = ranges(sh, H)
    t, b, l, r = top[:, None], bottom[:, None], left[None, :], right[None, :]
    total = sums[b, r] - sums[t, r] - sums[b, l] + sums[t, l]
    count = (b - t) * (r - l)
    return ((total + count // 2) // count).astype(np.uint8)


def misses(backward, forward, limit=1.0):
    y, x = np.mgrid[0:H, 0:W].astype(np.float32)
    sx, sy = x + backward[..., 0], y + backward[..., 1]
    inside = (sx >= 0) & (sx <= W - 1) & (sy >= 0) & (sy <= H - 1)
    back = cv2.remap(forward, sx, sy, cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)
    miss = np.hypot(back[..., 0] + backward[..., 0], back[..., 1] + backward[..., 1])
    return ~inside | (miss > limit)


def main():
    capture = cv2.VideoCapture(sys.argv[1])
    dis = cv2.DISOpticalFlow_create(cv2.DISOPTICAL_FLOW_PRESET_FAST)
    total = np.zeros((H, W, 2))
    missed = np.zeros((H, W), np.int64)
    previous = None
    pairs = 0
    while True:
        ok, frame = capture.read()
        if not ok:
            break
        cells = cover(grey(frame))
        if previous is not None:
            backward = dis.calc(cells, previous, None)
            forward = dis.calc(previous, cells, None)
            missed += misses(backward, forward)
            total += backward
            pairs += 1
        previous = cells
    mean = total / pairs
    y, x = np.mgrid[0:H, 0:W]
    column = np.clip(np.floor(x + mean[..., 0] + 0.5), 0, W - 1).astype(np.int64)
    picture_row = np.clip(np.floor(y + mean[..., 1] + 0.5), 0, H - 1).astype(np.int64)
    table = ((203 - picture_row) * W + column)[::-1]   # row 0 at the bottom
    table.astype("<u2").tofile(sys.argv[2])
    print(f"{pairs} pairs, {np.count_nonzero(2 * missed > pairs)} unreliable cells")


main()
