#!/usr/bin/env python3
"""The same-bytes table (check_library_cases.txt) through the programs and
the C library: every case's table from its program and from the library's
C program (check_library_same_bytes.c), equal byte for byte.

    check_library_same_bytes.py BUILD_FOLDER
"""
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
CASES = HERE / "check_library_cases.txt"


def read_cases(path=CASES):
    """(name, program words, call) for every case, in the file's order."""
    cases = []
    for line in path.read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        name, program, call = (part.strip() for part in line.split("|"))
        cases.append((name, shlex.split(program), call.split()))
    return cases


def program_bytes(build, words, folder):
    """The program's output for its words (OUT: the output)."""
    out = os.path.join(folder, "program.tab")
    program = os.path.join(build, words[0], words[0])
    command = [program] + [out if word == "OUT" else word for word in words[1:]]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    data = pathlib.Path(out).read_bytes()
    os.unlink(out)
    return data


def main():
    build = sys.argv[1]
    cases = read_cases()
    with tempfile.TemporaryDirectory() as folder:
        harness = os.path.join(build, "tests", "check_library_same_bytes")
        subprocess.run([harness, str(CASES), folder], check=True)
        failed = 0
        for number, (name, words, _) in enumerate(cases, start=1):
            library = pathlib.Path(folder, f"{number}.tab").read_bytes()
            if library != program_bytes(build, words, folder):
                print(f"{name}: the library's table is not {' '.join(words)}'s")
                failed += 1
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
