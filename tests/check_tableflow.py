"""tableflow against the real tools: footage of a known motion made here
with OpenCV and ffmpeg, Python's OpenCV on the same frames, and
tablepreview's still of a start picture for the way the table stands and
lines up with the clip's frames; its --json read by Python's json, and
clips and tables through the standard streams, pipes and terminals.

Run by CTest with Debian's python3 (which sees python3-opencv) as:
check_tableflow.py BUILD_DIRECTORY
"""
import json
import os
import pty
import re
import subprocess
import tempfile

import cv2
import numpy as np

from tool_checks import check, checks_made, load_table, program, run

W, H = 320, 204
cv2.setNumThreads(1)  # as tableflow runs it: the same bits on any machine


def photo(width, height, seed):
    """A photo-like colour picture: smooth noise of several sizes."""
    rng = np.random.default_rng(seed)
    out = np.zeros((height, width, 3))
    for size, weight in ((4, 1.0), (16, 0.6), (48, 0.4), (128, 0.3)):
        small = rng.random((height // size + 2, width // size + 2, 3))
        out += weight * cv2.resize(small, None, fx=size, fy=size, interpolation=cv2.INTER_CUBIC)[:height, :width]
    out -= out.min()
    return (out / out.max() * 255).astype(np.uint8)


BIG = photo(W + 400, H + 400, 7)  # BGR, as OpenCV has it


def transform(kind, k, width=W, height=H):
    """From the big picture to frame k of a clip whose picture moves by
    `kind` every frame, in picture coordinates (rows down)."""
    centre = (width / 2 + 200, height / 2 + 200)
    if kind == "shift":    # 2 right, 1 up the screen
        m = np.float64([[1, 0, 2 * k], [0, 1, -k]])
    elif kind == "turn":   # 1 degree counterclockwise on the screen
        m = cv2.getRotationMatrix2D(centre, 1.0 * k, 1.0)
    elif kind == "zoom":   # 2 % larger
        m = cv2.getRotationMatrix2D(centre, 0, 1.02 ** k)
    else:                  # a pan while the picture turns and grows a little: any motion
        m = cv2.getRotationMatrix2D(centre, 0.3 * k, 1 + 0.003 * k)
        m[0, 2] += 1.5 * k
    m = m.copy()
    m[:, 2] -= 200
    return m


def moved(kind, k, width=W, height=H):
    return cv2.warpAffine(BIG, transform(kind, k, width, height), (width, height), flags=cv2.INTER_CUBIC,
                          borderMode=cv2.BORDER_REFLECT)


def write_clip(name, frames, codec=("-c:v", "ffv1", "-pix_fmt", "bgr0")):
    """The frames (BGR) as a clip made by ffmpeg."""
    height, width = frames[0].shape[:2]
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", f"{width}x{height}",
                    "-r", "30", "-i", "-", *codec, name], input=b"".join(f.tobytes() for f in frames), check=True)


def decoded_rgb(name, width, height):
    """Every frame of a clip as ffmpeg's own conversion to RGB gives it."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", name, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, height, width, 3)


def grey(rgb):
    """The suite's grey: Rec. 709 weights on the stored values, rounded
    half away from zero (alpha 255)."""
    p = rgb.astype(np.float64)
    luma = 0.2126 * p[..., 0] + 0.7152 * p[..., 1] + 0.0722 * p[..., 2]
    whole = np.trunc(luma)
    return (whole + (luma - whole >= 0.5)).astype(np.uint8)


def ranges(size, cells):
    first = [i * size // cells for i in range(cells)]
    return first, [max(first[i] + 1, (i + 1) * size // cells) for i in range(cells)]


def to_grid(grey_picture):
    """Covering the grid: the centred crop of the grid's shape, each cell
    the rounded mean of its pixels."""
    height, width = grey_picture.shape
    if width * H > height * W:
        sw, sh = min(width, (2 * height * W + H) // (2 * H)), height
    else:
        sw, sh = width, min(height, (2 * width * H + W) // (2 * W))
    x0, y0 = (width - sw) // 2, (height - sh) // 2
    crop = grey_picture[y0:y0 + sh, x0:x0 + sw].astype(np.int64)
    left, right = ranges(sw, W)
    top, bottom = ranges(sh, H)
    sums = np.zeros((sh + 1, sw + 1), np.int64)
    sums[1:, 1:] = crop.cumsum(0).cumsum(1)
    t, b = np.array(top)[:, None], np.array(bottom)[:, None]
    lf, rt = np.array(left)[None, :], np.array(right)[None, :]
    total = sums[b, rt] - sums[t, rt] - sums[b, lf] + sums[t, lf]
    count = (b - t) * (rt - lf)
    return ((total + count // 2) // count).astype(np.uint8)


def flow_of(method, preset):
    if method == "farneback":
        return lambda i0, i1: cv2.calcOpticalFlowFarneback(i0, i1, None, 0.5, 5, 13, 10, 5, 1.1, 0)
    dis = cv2.DISOpticalFlow_create({"ultrafast": cv2.DISOPTICAL_FLOW_PRESET_ULTRAFAST,
                                     "fast": cv2.DISOPTICAL_FLOW_PRESET_FAST,
                                     "medium": cv2.DISOPTICAL_FLOW_PRESET_MEDIUM}[preset])
    return lambda i0, i1: dis.calc(i0, i1, None)


def expected_field(frames, method, preset, speed=1.0):
    """What tableflow computes from these grid frames, step by step as it
    does: the flow from each frame back to the one before, the mean in
    float64, the sources in table coordinates, then the .flo's offsets."""
    flow = flow_of(method, preset)
    sx = np.zeros((H, W))
    sy = np.zeros((H, W))
    for earlier, later in zip(frames, frames[1:]):
        f = flow(later, earlier)
        sx += f[..., 0].astype(np.float64)
        sy += f[..., 1].astype(np.float64)
    pairs = len(frames) - 1
    mx, my = sx / pairs, sy / pairs
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    column = x + speed * mx[::-1]          # table rows: row 0 at the bottom
    row = y + -speed * my[::-1]
    u = (column - x)[::-1]                 # upright again: the file's first row is row 203
    v = (203 - row)[::-1] - y
    return np.dstack([u, v]).astype(np.float32), column, row


def rounded_table(column, row):
    """The positions rounded half away from zero, clamped to the grid."""
    def half_away(a):
        whole = np.trunc(a)
        frac = a - whole
        return whole + (frac >= 0.5) - (frac <= -0.5)
    c = np.clip(half_away(column), 0, W - 1).astype(np.int64)
    r = np.clip(half_away(row), 0, H - 1).astype(np.int64)
    return (r * W + c).ravel()


def exact_sources(kind):
    """Where each cell of frame k + 1 comes from in frame k, in table
    coordinates (row 0 at the bottom): frame k is the big picture through
    M_k, so the source of p is M_k M_(k+1)^-1 p."""
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    picture_row = 203 - y
    back = np.vstack([transform(kind, 0), [0, 0, 1]]) @ np.linalg.inv(np.vstack([transform(kind, 1), [0, 0, 1]]))
    sx = back[0, 0] * x + back[0, 1] * picture_row + back[0, 2]
    sr = back[1, 0] * x + back[1, 1] * picture_row + back[1, 2]
    return sx, 203 - sr


def shows(table, picture_in_table_rows):
    """One frame of the table applied to a grey picture held in table
    order (row 0 first)."""
    flat = picture_in_table_rows.ravel()
    return flat[table].reshape(H, W)


def check_known_motions(work):
    """A clip of a known shift, turn and zoom: the table names the cell
    of the known motion in every cell away from the edges, and one frame
    of it applied to the first frame gives the second there."""
    margin = 12
    inner = (slice(margin, H - margin), slice(margin, W - margin))
    cases = [
        # kind, method, preset, how far a source may be from the exact one
        ("shift", "dis", "ultrafast", 0.5),
        ("shift", "dis", "fast", 0.5),
        ("shift", "farneback", "fast", 0.5),
        ("turn", "dis", "medium", 0.65),
        ("turn", "farneback", "fast", 0.65),
        ("zoom", "dis", "medium", 0.65),
        ("zoom", "farneback", "fast", 0.65),
    ]
    for kind, method, preset, within in cases:
        clip = os.path.join(work, f"{kind}.mkv")
        if not os.path.exists(clip):
            write_clip(clip, [moved(kind, k) for k in range(4)])
        out = os.path.join(work, f"{kind}-{method}-{preset}.tab")
        run(program("tableflow"), "-m", method, "-p", preset, clip, out)
        table = load_table(out).reshape(H, W)
        column, row = table % W, table // W
        sx, sy = exact_sources(kind)
        miss = np.maximum(np.abs(column - sx), np.abs(row - sy))[inner]
        what = f"{kind}, {method} {preset}"
        if kind == "shift":
            check(miss.max() == 0, f"{what}: {np.count_nonzero(miss)} cells off the shift")
        else:
            check(miss.max() <= within, f"{what}: a source {miss.max():.2f} cells from the exact one")
        frames = [grey(f[..., ::-1]) for f in decoded_rgb(clip, W, H)]
        first, second = frames[0][::-1], frames[1][::-1]  # table order
        after = shows(table.ravel(), first)
        difference = np.abs(after.astype(int) - second)[inner]
        if kind == "shift":
            check(difference.max() == 0, f"{what}: the moved first frame is not the second")
        else:
            # Taking whole cells cannot give a turned picture exactly; the
            # table of the exact motion, rounded, shows how near it gets.
            exact = rounded_table(sx, sy)
            best = np.abs(shows(exact, first).astype(int) - second)[inner]
            check(difference.mean() <= best.mean() + 0.1,
                  f"{what}: moved, the first frame differs from the second by {difference.mean():.2f} on average,"
                  f" the exact motion's table by {best.mean():.2f}")


def check_the_field_is_pythons(work):
    """Python's OpenCV on the same frames with the same settings: the
    field to the last bit, and the table after rounding. The frames are
    those of pictures, of a lossless clip and of a compressed 640 x 360
    clip (ffmpeg's own RGB, covering the grid), so the grey and the
    scaling are checked too."""
    wide = [moved("pan", k, 640, 360) for k in range(5)]
    pictures = [os.path.join(work, f"p{k}.png") for k in range(2)]
    for name, frame in zip(pictures, [moved("pan", k) for k in range(2)]):
        cv2.imwrite(name, frame)
    lossless = os.path.join(work, "pan.mkv")
    write_clip(lossless, [moved("pan", k) for k in range(6)])
    compressed = os.path.join(work, "pan.mp4")
    write_clip(compressed, wide, ("-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "23"))
    # Clips that declare their colours: BT.709 in limited range, BT.601 in
    # full range; ffmpeg converts each by what it declares, and so must tableflow.
    hd = os.path.join(work, "pan-709.mp4")
    write_clip(hd, wide, ("-vf", "scale=out_color_matrix=bt709:out_range=tv", "-c:v", "libx264", "-pix_fmt",
                          "yuv420p", "-colorspace", "bt709", "-color_range", "tv", "-crf", "23"))
    # A clip whose display matrix says to turn it, as a phone held upright
    # records: players, ffmpeg and OpenCV show it turned, and so must tableflow.
    turned = os.path.join(work, "pan-turned.mov")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", compressed, "-c", "copy", "-metadata:s:v:0", "rotate=90",
                    turned], check=True)
    full = os.path.join(work, "pan-full.mp4")
    write_clip(full, wide, ("-vf", "scale=out_color_matrix=bt601:out_range=pc", "-c:v", "libx264", "-pix_fmt",
                            "yuv420p", "-colorspace", "smpte170m", "-color_range", "pc", "-crf", "23"))
    inputs = {
        "pictures": (pictures, [to_grid(grey(cv2.imread(p)[..., ::-1])) for p in pictures]),
        "lossless clip": ([lossless], [to_grid(grey(f)) for f in decoded_rgb(lossless, W, H)]),
        "compressed clip": ([compressed], [to_grid(grey(f)) for f in decoded_rgb(compressed, 640, 360)]),
        "BT.709 clip": ([hd], [to_grid(grey(f)) for f in decoded_rgb(hd, 640, 360)]),
        "full-range clip": ([full], [to_grid(grey(f)) for f in decoded_rgb(full, 640, 360)]),
        "turned clip": ([turned], [to_grid(grey(f)) for f in decoded_rgb(turned, 360, 640)]),
    }
    cases = [
        ("pictures", "dis", "ultrafast"), ("pictures", "dis", "fast"), ("pictures", "dis", "medium"),
        ("pictures", "farneback", "fast"), ("lossless clip", "dis", "fast"), ("lossless clip", "farneback", "fast"),
        ("compressed clip", "dis", "fast"), ("compressed clip", "dis", "medium"), ("BT.709 clip", "dis", "fast"),
        ("full-range clip", "dis", "fast"), ("turned clip", "dis", "fast"),
    ]
    for what, method, preset in cases:
        names, frames = inputs[what]
        flo = os.path.join(work, "field.flo")
        tab = os.path.join(work, "field.tab")
        for out in (flo, tab):
            run(program("tableflow"), "-m", method, "-p", preset, *names, out)
        expected, column, row = expected_field(frames, method, preset)
        got = cv2.readOpticalFlow(flo)
        same = np.array_equal(got.view(np.uint32), expected.view(np.uint32))
        check(same, f"{what}, {method} {preset}: {np.count_nonzero(got != expected)} values differ from Python's")
        table = load_table(tab)
        check(np.array_equal(table, rounded_table(column, row)),
              f"{what}, {method} {preset}: the table differs from Python's rounding of the field")


def check_upright(work):
    """A clip of a picture moving up the screen gives a table that moves
    the display's picture up: tablepreview's still after one frame of the
    table, from the clip's first frame, is the clip's second frame as it
    stands (both upright), and the table's sources lie below the cells."""
    frames = [np.roll(BIG[:H, :W], -3 * k, axis=0) for k in range(3)]  # 3 rows up a frame
    clip = os.path.join(work, "up.mkv")
    write_clip(clip, frames)
    table_name = os.path.join(work, "up.tab")
    run(program("tableflow"), "-p", "medium", clip, table_name)
    table = load_table(table_name).reshape(H, W)
    y = np.mgrid[0:H, 0:W][0]
    inner = (slice(8, H - 8), slice(8, W - 8))
    check(np.all((table // W - y)[inner] == -3), "moving up the screen: each cell takes the cell 3 rows below it")
    first = os.path.join(work, "up-first.png")
    cv2.imwrite(first, frames[0])
    still = os.path.join(work, "up-still.png")
    run(program("tablepreview"), "-s", "-f1", "-z1", f"-i{first}", table_name, still)
    shown = cv2.imread(still, cv2.IMREAD_GRAYSCALE)
    second = grey(frames[1][..., ::-1])
    difference = np.abs(shown.astype(int) - second)[8:H - 8, 8:W - 8]
    check(difference.max() <= 1, f"the display's picture after one frame is not the clip's second frame ({difference.max()})")


def psnr(a, b):
    return 10 * np.log10(255.0 ** 2 / np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2))


def check_the_table_lines_up_with_the_clip(work):
    """A table of an 854 x 480 clip, played on the clip's first frame, moves
    it onto the clip's next frame, as ffmpeg brings that frame to the grid
    (scaled to its height, cropped to its width): better with tablepreview's
    default, which covers the grid as tableflow does, than fitted inside it
    or stretched onto it."""
    big = photo(1100, 600, 11)
    frames = [big[20 + 2 * k:500 + 2 * k, 40 + 4 * k:894 + 4 * k] for k in range(3)]  # right and down
    clip = os.path.join(work, "wide.mkv")
    write_clip(clip, frames)
    table = os.path.join(work, "wide.tab")
    run(program("tableflow"), "-q", "-o", "0", clip, table)
    first, second = os.path.join(work, "wide-0.png"), os.path.join(work, "wide-1.png")
    cv2.imwrite(first, frames[0])
    cv2.imwrite(second, frames[1])
    reference = subprocess.run(["ffmpeg", "-v", "error", "-i", second, "-vf", "scale=-1:204:flags=area,crop=320:204",
                                "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    reference = grey(np.frombuffer(reference, np.uint8).reshape(H, W, 3))
    stretched = os.path.join(work, "wide-0-stretched.png")
    cv2.imwrite(stretched, cv2.resize(frames[0], (W, H), interpolation=cv2.INTER_AREA))
    scores = {}
    for name, words in (("cover", ["-i", first]), ("fit", ["-g", "fit", "-i", first]), ("stretched", ["-i", stretched])):
        still = os.path.join(work, f"wide-{name}.png")
        run(program("tablepreview"), "-q", "-s", "-f", "1", "-z", "1", *words, table, still)
        scores[name] = psnr(cv2.imread(still, cv2.IMREAD_GRAYSCALE), reference)
    print("the table played on its clip's first frame against the next frame: " +
          ", ".join(f"{name} {score:.1f} dB" for name, score in scores.items()))
    check(scores["cover"] > scores["stretched"] + 2 and scores["cover"] > scores["fit"] + 2,
          f"the default lines the table up with the clip: {scores}")


def summary_of(said):
    """The numbers of tableflow's summary lines."""
    numbers = {}
    for key, pattern in (("frames_read", r"Read (\d+) frames?"), ("pairs_used", r"; (\d+) pairs? used"),
                         ("mean", r"Motion: mean ([\d.]+) cells"), ("longest", r"longest ([\d.]+) cells"),
                         ("unreliable", r"Unreliable cells: (\d+)"), ("rounded", r"Cells rounded: (\d+)"),
                         ("wrapped", r"wrapped: (\d+)"), ("clamped", r"clamped\)?: (\d+)")):
        found = re.search(pattern, said)
        numbers[key] = float(found[1]) if found else None
    return numbers


def check_the_json_answer(work):
    """--json: one object on standard output, the messages on standard
    error, and its figures are the summary's."""
    frames = [moved("shift", k) for k in range(4)]
    clip = os.path.join(work, "json.mkv")
    write_clip(clip, frames)
    for words, kind in ((["-f", "1", clip, "j.tab"], "table"), (["-n", "2", "-w", "zero", clip, "j.tab"], "table"),
                        (["-g", "fit", clip, "j.npy"], "field")):
        words = [os.path.join(work, w) if w.startswith("j.") else w for w in words]
        done = subprocess.run([program("tableflow"), "--json", *words], capture_output=True, text=True)
        check(done.returncode == 0 and done.stdout.count("\n") == 1, f"{words}: one line: {done.stdout}{done.stderr}")
        answer = json.loads(done.stdout)
        said = run(program("tableflow"), *words)
        check(done.stderr == said, f"{words}: the messages are the same, on standard error")
        printed = summary_of(said)
        check(list(answer) == ["output", "kind", "format", "source", "frames_read", "pairs_measured", "pairs_used",
                               "compose", "runs", "method", "speed", "grid", "motion", "unreliable_cells",
                               "unreliable_rule", "cells"], f"{words}: the members in order: {list(answer)}")
        check(answer["kind"] == kind and answer["format"] == words[-1][-3:], f"{words}: the kind and format")
        check(answer["frames_read"] == printed["frames_read"] and answer["pairs_used"] == printed["pairs_used"],
              f"{words}: frames and pairs as the summary says")
        check(abs(answer["motion"]["mean"] - printed["mean"]) <= 0.005 and
              abs(answer["motion"]["longest"] - printed["longest"]) <= 0.005, f"{words}: the motion")
        check(answer["unreliable_cells"] == printed["unreliable"], f"{words}: the unreliable cells")
        check(answer["cells"]["clamped"] == printed["clamped"], f"{words}: the cells clamped")
        if kind == "table":
            check(answer["cells"]["wrapped"] == printed["wrapped"] and answer["cells"]["rounded"] == printed["rounded"],
                  f"{words}: the cells rounded and wrapped")
        source = answer["source"]
        check(source["video"] == clip and (source["width"], source["height"]) == (W, H) and source["frames"] == 4,
              f"{words}: the source: {source}")
        check(answer["grid"]["fitting"] == ("fit" if "fit" in words else "cover"), f"{words}: the fitting")
    check(answer["compose"] == 1 and answer["method"] == {"name": "dis", "preset": "fast"}, "the method and its preset")
    pictures = [os.path.join(work, f"json-{k}.png") for k in range(2)]
    for k, name in enumerate(pictures):
        cv2.imwrite(name, frames[k])
    answer = json.loads(run(program("tableflow"), "--json", "-q", "-m", "farneback", *pictures,
                            os.path.join(work, "j.flo")))
    check(answer["source"] == {"pictures": pictures, "width": W, "height": H} and answer["method"] == {"name": "farneback"},
          f"two pictures: {answer['source']}, {answer['method']}")
    check(answer["cells"] == {"clamped": 0}, "a field counts the sources it cannot hold")


def shell(command, work):
    """Runs the command in bash, its pipes failing as their first failing
    command: the status, standard output (bytes) and standard error."""
    done = subprocess.run(["/bin/bash", "-o", "pipefail", "-c", command], capture_output=True, cwd=work)
    return done.returncode, done.stdout, done.stderr.decode()


def at_a_terminal(words):
    """What the program prints with a terminal for its standard streams, and its status."""
    pid, terminal = pty.fork()
    if pid == 0:
        os.execv(words[0], words)
    said = b""
    while True:
        try:
            got = os.read(terminal, 4096)
        except OSError:
            break
        if not got:
            break
        said += got
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), said.decode()


def check_the_standard_streams(work):
    """"-": a clip down a pipe (kept whole for its second reading) or from a
    file gives the table the file gives; a picture from a pipe; the output
    and a field on standard output; a pipe of three programs; terminals
    refused; a temporary folder that cannot keep the clip named."""
    frames = [moved("pan", k) for k in range(4)]
    clip = os.path.join(work, "streams.mp4")  # an MP4's index at its end, as ffmpeg writes one by default
    write_clip(clip, frames, ("-c:v", "libx264", "-threads", "1", "-pix_fmt", "yuv420p"))
    flow = program("tableflow")
    table = os.path.join(work, "streams.tab")
    run(flow, "-q", clip, table)
    expected = open(table, "rb").read()
    for command in (f"cat '{clip}' | '{flow}' -q - -", f"'{flow}' -q - - < '{clip}'", f"'{flow}' --kind=tab '{clip}' -"):
        status, out, errors = shell(command, work)
        check(status == 0 and out == expected, f"{command}: the file's table ({status}, {errors})")
    status, out, errors = shell(f"'{flow}' -k npy '{clip}' -", work)
    npy = os.path.join(work, "streams.npy")
    run(flow, "-q", clip, npy)
    check(status == 0 and out == open(npy, "rb").read(), "a field on standard output")
    check(errors.startswith(f"Measuring the flow of {clip} into - (") and "Done." in errors,
          f"the messages on standard error: {errors}")
    pictures = [os.path.join(work, f"streams-{k}.png") for k in range(2)]
    for k, name in enumerate(pictures):
        cv2.imwrite(name, frames[k])
    run(flow, "-q", *pictures, table)
    status, out, errors = shell(f"cat '{pictures[1]}' | '{flow}' -q '{pictures[0]}' - -", work)
    check(status == 0 and out == open(table, "rb").read(), f"a picture from a pipe ({status}, {errors})")
    # Footage to an animation, as the README writes it.
    gif = os.path.join(work, "streams.gif")
    mkv = os.path.join(work, "streams.mkv")
    write_clip(mkv, frames)
    run(flow, "-q", mkv, table)
    run(program("tablepreview"), "-q", "-f", "3", table, gif)
    status, out, errors = shell(f"ffmpeg -v error -i '{mkv}' -c copy -f matroska - | '{flow}' -q - - | "
                                f"'{program('tablepreview')}' -q -f 3 - -", work)
    check(status == 0 and errors == "" and out == open(gif, "rb").read(), f"a pipe of three programs ({errors})")
    # Terminals: no table goes to one, no clip comes from one.
    status, said = at_a_terminal([flow, "-q", clip, "-"])
    check(status == 2 and said == "*** Failed to create output file -\r\n*** Standard output is a terminal: send the "
          "table or field to a file or a pipe\r\n", f"a terminal for the table: {said!r}")
    status, said = at_a_terminal([flow, "-q", "-", table])
    check(status == 2 and said == "*** Video - is read from standard input, which is a terminal: send it through a "
          "pipe or from a file\r\n", f"a terminal for the clip: {said!r}")
    kept = os.path.join(work, "kept.tab")
    status, out, errors = shell(f"cat '{clip}' | TMPDIR=/nonexistent '{flow}' -q - '{kept}'", work)
    check(status == 2 and out == b"*** Video - comes down a pipe and is read twice, but no copy of it can be kept in "
          b"the temporary folder /nonexistent ($TMPDIR): No such file or directory\n" and
          not os.path.exists(kept), f"no temporary folder: {out}")


def main():
    with tempfile.TemporaryDirectory() as work:
        check_known_motions(work)
        check_the_field_is_pythons(work)
        check_upright(work)
        check_the_table_lines_up_with_the_clip(work)
        check_the_json_answer(work)
        check_the_standard_streams(work)
    print(f"tableflow against OpenCV, ffmpeg and tablepreview: {checks_made()} checks passed")


main()
