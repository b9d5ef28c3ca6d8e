"""What the checks against the real tools share (each check_*.py is run
with the build folder as its first argument): the build's programs, running
them, counting the checks, tables in and out of numpy, the table tablemath
makes, and ImageMagick's grey of a picture."""

import os
import subprocess
import sys

import numpy as np

BUILD = os.path.abspath(sys.argv[1])
_checks = 0


def program(name):
    return os.path.join(BUILD, name, name)


def run(*words, status=0):
    """Runs a program; its standard output, once it ended with `status`
    and wrote nothing on standard error."""
    done = subprocess.run([str(w) for w in words], capture_output=True, text=True)
    if done.returncode != status or done.stderr:
        raise AssertionError(f"{words}: status {done.returncode}\n{done.stdout}{done.stderr}")
    return done.stdout


def check(condition, what):
    global _checks
    _checks += 1
    if not condition:
        raise AssertionError(what)


def checks_made():
    return _checks


TABLE_CELLS = 320 * 204


def save_table(name, table):
    np.asarray(table, dtype=np.int64).astype("<u2").tofile(name)


def load_table(name):
    """A table file's entries, one per cell, as int64."""
    data = np.fromfile(name, dtype="<u2")
    assert data.size == TABLE_CELLS, name
    return data.astype(np.int64)


def tablemath_made(*words):
    """The table tablemath makes into out.tab, and what it printed; then
    names its output by -o."""
    words = list(words)
    if "then" in words:
        at = words.index("then")
        words[at:at] = ["-o", "out.tab"]
    else:
        words.append("out.tab")
    out = run(program("tablemath"), *words)
    return load_table("out.tab"), out


def grey_of(path, frame=0):
    """A 320 x 204 frame of a picture as ImageMagick's grey, top row first."""
    raw = subprocess.run(["convert", f"{path}[{frame}]", "-colorspace", "Gray", "-depth", "8", "gray:-"],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(204, 320)
