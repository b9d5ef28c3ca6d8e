#!/usr/bin/env python3
"""The same-bytes table (check_library_cases.txt) through the programs and
the C library: every case's output from its program and from the library's
C program (check_library_same_bytes.c), equal byte for byte; a folder of
PNG frames is compared by its frames' pixels, as Pillow decodes them.

    check_library_same_bytes.py BUILD_FOLDER
"""
import os
import pathlib
import shlex
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

HERE = pathlib.Path(__file__).resolve().parent
CASES = HERE / "check_library_cases.txt"
DOCS = HERE.parent / "docs"


def plain_environment():
    """The environment for the programs and tools a check runs: without the
    sanitizers' runtime that a python3 of a sanitized build is given."""
    return {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}


def make_fixtures(folder, build):
    """The inputs the cases name, in one folder: picture.png, first.png,
    second.png, clip.mp4 (12 frames of ffmpeg's test picture turning), the
    effect files of effects/, the files of other tools that tableconvert
    makes of hurricanegen's table, and numpy-field.npy, a swirl of
    fractional sources that numpy writes."""
    import numpy
    folder = pathlib.Path(folder)
    folder.mkdir(exist_ok=True)
    table = folder / "storm.tab"
    run = dict(check=True, stdout=subprocess.DEVNULL, env=plain_environment())
    for program, name in (("hurricanegen", "storm.tab"), ("smokegen", "smoke.tab"), ("spacegen", "space.tab")):
        subprocess.run([os.path.join(build, program, program), str(folder / name)], **run)
    convert = os.path.join(build, "tableconvert", "tableconvert")
    for switches, name in (([], "entries.npy"), (["-k", "field"], "field.npy"), ([], "flow.flo"), ([], "map.png"),
                           (["-d", "320"], "displace.png")):
        subprocess.run([convert, *switches, str(table), str(folder / name)], **run)
    row, column = numpy.mgrid[203:-1:-1, 0:320].astype(numpy.float64)
    turn = 0.03
    sources = numpy.stack([160 + (column - 160) * numpy.cos(turn) * 1.03 - (row - 102) * numpy.sin(turn),
                           102 + (column - 160) * numpy.sin(turn) + (row - 102) * numpy.cos(turn) * 1.03], axis=-1)
    numpy.save(folder / "numpy-field.npy", sources.astype(numpy.float32))
    for effect in (HERE.parent / "effects").glob("*.eff"):
        shutil.copy(effect, folder / effect.name)
    for name, source in (("picture", "colour-start"), ("first", "footage-first"), ("second", "footage-frame")):
        shutil.copy(DOCS / f"{source}.png", folder / f"{name}.png")
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=480x272:rate=25",
                    "-vf", "rotate=0.02*n", "-frames:v", "12", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                    str(folder / "clip.mp4")], check=True, env=plain_environment())
    return folder


def read_cases(path=CASES):
    """(name, program words, call) for every case, in the file's order."""
    cases = []
    for line in path.read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        name, program, call = (part.strip() for part in line.split("|"))
        cases.append((name, shlex.split(program), call.split()))
    return cases


def program_output(build, words, folder, fixtures):
    """What the program writes for its words: OUT stands for its output,
    TABLE for hurricanegen's table of its defaults, PICTURE, FIRST, SECOND
    and CLIP for the fixtures. A folder's frames are their pixels, one
    frame after another."""
    table = os.path.join(folder, "table.tab")
    if not os.path.exists(table):
        subprocess.run([os.path.join(build, "hurricanegen", "hurricanegen"), table], check=True,
                       stdout=subprocess.DEVNULL)
    out = os.path.join(folder, "program")
    names = {"OUT": out, "TABLE": table, "PICTURE": f"{fixtures}/picture.png", "FIRST": f"{fixtures}/first.png",
             "SECOND": f"{fixtures}/second.png", "CLIP": f"{fixtures}/clip.mp4", "FIXTURES": str(fixtures)}
    for mark, name in names.items():
        words = [word.replace(mark, name) for word in words]
    subprocess.run([os.path.join(build, words[0], words[0])] + words[1:], check=True, stdout=subprocess.DEVNULL)
    written = pathlib.Path(next(word for word in words if word == out or word.startswith((out + ".", out + "/"))))
    if written.is_dir():
        frames = sorted(written.iterdir())
        data = b"".join(Image.open(frame).convert("RGB").tobytes() for frame in frames)
        for frame in frames:
            frame.unlink()
        written.rmdir()
        return data
    data = written.read_bytes()
    written.unlink()
    return data


def main():
    build = sys.argv[1]
    cases = read_cases()
    with tempfile.TemporaryDirectory() as folder:
        fixtures = make_fixtures(os.path.join(folder, "fixtures"), build)
        harness = os.path.join(build, "tests", "check_library_same_bytes")
        subprocess.run([harness, str(CASES), folder, str(fixtures)], check=True)
        failed = 0
        for number, (name, words, _) in enumerate(cases, start=1):
            library = pathlib.Path(folder, f"{number}.out").read_bytes()
            if library != program_output(build, words, folder, fixtures):
                print(f"{name}: the library's output is not {' '.join(words)}'s")
                failed += 1
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
