#!/usr/bin/env python3
"""docs/library-reference.md is what lib/make_reference.py writes from the
headers, the docstrings and the type declarations of this build: a
function added, changed or left without its words fails here.

    check_library_reference.py BUILD_FOLDER
"""
import difflib
import os
import pathlib
import subprocess
import sys

SOURCE = pathlib.Path(__file__).resolve().parents[1]


def environment():
    """python3 with this build's module: a module built with the sanitizers
    needs their runtime loaded first (VELUMIR_PRELOAD, from the tests)."""
    values = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    if os.environ.get("VELUMIR_PRELOAD"):
        values["LD_PRELOAD"] = os.environ["VELUMIR_PRELOAD"]
    return values


def main():
    made = subprocess.run(["/usr/bin/python3", str(SOURCE / "lib" / "make_reference.py"), sys.argv[1]],
                          capture_output=True, text=True, env=environment())
    if made.returncode != 0:
        print(made.stdout + made.stderr)
        return 1
    kept = (SOURCE / "docs" / "library-reference.md").read_text()
    if made.stdout != kept:
        sys.stdout.writelines(difflib.unified_diff(kept.splitlines(True), made.stdout.splitlines(True),
                                                   "docs/library-reference.md", "as written now"))
        print("docs/library-reference.md is out of date: lib/make_reference.py BUILD > docs/library-reference.md")
        return 1
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
