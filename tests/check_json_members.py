"""Every member of every program's --json object is one its manual's JSON
OUTPUT section names.

Runs each program with --json over the kinds of its answer (every
operation and question of tablemath, tables and fields of tableflow and
tableconvert, each output kind of tablepreview, a table and a page of
tablegen), reads the objects with Python's json, and looks up each member,
nested ones included, among the words the section sets in bold.
Usage: check_json_members.py BUILD_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile

BUILD = os.path.abspath(sys.argv[1])
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

RUNS = {
    "tablegen": [["-e", "rot = 0.05; zoom2 = 1", "o.tab"], ["-e", "dx = 1", "-i", "a.png", "o.html"]],
    "tableconvert": [["t.tab", "o.npy"], ["-k", "field", "t.tab", "f.npy"], ["f.npy", "o.tab"]],
    "tablemath": [["-o", "o.tab", "then", "t.tab", "fold-x"], ["repeat", "3", "t.tab", "o.tab"],
                  ["invert", "t.tab", "o.tab"], ["mirror", "x", "t.tab", "o.tab"], ["shift", "3", "2", "t.tab", "o.tab"],
                  ["scale", "0.5", "f.npy", "o.tab"], ["blend", "30", "t.tab", "fold-x", "o.tab"],
                  ["-s", "3", "mask", "a.png", "t.tab", "identity", "o.tab"], ["compare", "t.tab", "fold-x"],
                  ["period", "t.tab"]],
    "tablepreview": [["-f2", "t.tab", "o.gif"], ["-i", "a.png", "-c", "t.tab", "o.png"], ["-s", "-f2", "t.tab", "o.png"],
                     ["t.tab", "o.html"], ["-f2", "t.tab", "fold-x", "frames/"]],
    "tableflow": [["a.png", "b.png", "o.tab"], ["a.png", "b.png", "o.flo"], ["-m", "farneback", "a.png", "b.png", "o.npy"]],
}


def members(value, found):
    """Every key of the object, and of the objects within it, lists included."""
    if isinstance(value, dict):
        for key, inner in value.items():
            found.add(key)
            members(inner, found)
    elif isinstance(value, list):
        for inner in value:
            members(inner, found)
    return found


def bold_words(manual):
    """The words the JSON OUTPUT section sets in bold (.B, .BR, .RB)."""
    words, inside = set(), False
    with open(manual, encoding="utf-8") as page:
        for line in page.read().splitlines():
            if line.startswith(".SH"):
                inside = "JSON" in line
            elif inside and re.match(r"\.(B|BR|RB|BI|IB) ", line):
                words.update(re.findall(r"[A-Za-z_0-9]+", line.split(" ", 1)[1].replace("\\-", "-")))
    return words


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        def run(program, words):
            return subprocess.run([os.path.join(BUILD, program, program)] + words, cwd=folder,
                                  capture_output=True, text=True)
        for setup in (["tablegen", ["-q", "-e", "rot = 0.03", "t.tab"]], ["tableconvert", ["-q", "-k", "field", "t.tab", "f.npy"]],
                      ["tablepreview", ["-q", "-s", "-f1", "t.tab", "a.png"]], ["tablepreview", ["-q", "-s", "-f2", "t.tab", "b.png"]]):
            if run(*setup).returncode != 0:
                print(f"could not make the inputs: {setup}")
                return 1
        for program, runs in RUNS.items():
            named = bold_words(os.path.join(SOURCE, "man", program + ".1"))
            for words in runs:
                done = run(program, ["--json", "-q"] + words)
                if done.returncode not in (0, 1) or not done.stdout.strip():
                    failures += 1
                    print(f"{program} {' '.join(words)}: status {done.returncode}, no object\n{done.stderr}")
                    continue
                unnamed = sorted(members(json.loads(done.stdout), set()) - named)
                if unnamed:
                    failures += 1
                    print(f"{program} {' '.join(words)}: its manual's JSON OUTPUT names no {', '.join(unnamed)}")
        total = sum(len(runs) for runs in RUNS.values())
        print(f"{total} objects of 5 programs read, {failures} with members their manual does not name")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
