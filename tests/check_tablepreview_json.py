"""tablepreview's --json against Python's json: standard output holds one
object and nothing else (the messages are on standard error), its members
are the schema the manual gives, and its figures are the ones the summary
prints. Run by CTest with Debian's python3 as:
check_tablepreview_json.py BUILD_DIRECTORY
"""
import json
import os
import re
import subprocess
import tempfile

import numpy as np

from tool_checks import check, checks_made, program, save_table

TABLEPREVIEW = program("tablepreview")
W, H = 320, 204
TABLE_KEYS = ["name", "first_frame", "last_frame", "cells_naming_themselves", "cells_naming_cell_0",
              "entries_outside_the_grid", "mean_offset", "median_offset", "longest_offset", "full_colour",
              "full_colour_reason"]
KEYS = ["output", "kind", "what", "frames", "width", "height", "start", "measure", "tables"]


def answer(*words):
    """The JSON object of a run, parsed, and the messages of the same run
    without --json."""
    done = subprocess.run([TABLEPREVIEW, "--json", *words], capture_output=True)
    check(done.returncode == 0, f"{words}: status {done.returncode}: {done.stderr.decode()}")
    text = done.stdout.decode("utf-8")
    check(text.endswith("}\n") and text.count("\n") == 1, f"{words}: one object on one line: {text!r}")
    parsed = json.loads(text)
    if os.path.isfile(words[-1]):
        os.remove(words[-1])  # the output, made again
    said = subprocess.run([TABLEPREVIEW, *words], capture_output=True, text=True)
    check(said.returncode == 0 and said.stderr == "", f"{words}: the run without --json")
    check(done.stderr.decode() == said.stdout, f"{words}: the messages are the same, on standard error")
    return parsed, said.stdout


def summary_figures(said):
    """Each table's figures as the summary prints them, in order."""
    figures = []
    for block in re.finditer(r"Cells naming themselves: +(\d+)\nCells naming cell 0: +(\d+)\n"
                             r"Entries outside the grid: +(\d+)\nMean offset: +([\d.]+) cells\n"
                             r"Median offset: +([\d.]+) cells\nLongest offset: +([\d.]+) cells\n", said):
        figures.append([int(block[1]), int(block[2]), int(block[3]), float(block[4]), float(block[5]), float(block[6])])
    return figures


def check_figures(parsed, said, what):
    check(list(parsed) == KEYS, f"{what}: the members in order: {list(parsed)}")
    figures = summary_figures(said)
    check(len(figures) == len(parsed["tables"]), f"{what}: a table object for each table")
    for table, printed in zip(parsed["tables"], figures):
        check(list(table) == TABLE_KEYS, f"{what}: a table's members: {list(table)}")
        got = [table["cells_naming_themselves"], table["cells_naming_cell_0"], table["entries_outside_the_grid"]]
        check(got == printed[:3], f"{what}: the counts {got} are the summary's {printed[:3]}")
        for key, value in zip(("mean_offset", "median_offset", "longest_offset"), printed[3:]):
            check(abs(table[key] - value) <= 0.005, f"{what}: {key} {table[key]} is the summary's {value}")
    full = re.findall(r"Full colour at: +([\d.]+) cells", said)
    for table, length in zip(parsed["tables"], full):
        check(abs(table["full_colour"] - float(length)) <= 0.005, f"{what}: the full colour is the summary's")


def main():
    work = tempfile.mkdtemp(prefix="check-json-")
    shift = os.path.join(work, "shift.tab")
    cells = np.arange(W * H)
    x, y = cells % W, cells // W
    save_table(shift, y * W + (x - 3) % W)  # 3 cells right, round the edge
    zero = os.path.join(work, "zero.tab")
    save_table(zero, np.where(x < 32, 65280, 0))  # a tenth outside the grid, the rest naming cell 0
    picture = os.path.join(work, "pic.png")
    subprocess.run(["convert", "-size", "80x40", "-seed", "5", "plasma:", f"PNG24:{picture}"], check=True)

    # A sequence: each table's frames and figures.
    parsed, said = answer("-f", "4:6", "-z", "1", shift, zero, os.path.join(work, "seq.gif"))
    check_figures(parsed, said, "a sequence")
    check(parsed["kind"] == "gif" and parsed["what"] == "an animation" and parsed["frames"] == 10, "a GIF of 10 frames")
    check((parsed["width"], parsed["height"]) == (W, H) and parsed["start"] is None, "zoom 1, the wave form")
    spans = [(t["name"], t["first_frame"], t["last_frame"]) for t in parsed["tables"]]
    check(spans == [(shift, 1, 4), (zero, 5, 10)], f"the frames of each table: {spans}")
    check(parsed["tables"][0]["mean_offset"] == 3 and parsed["measure"] == "short_way", "3 cells the short way")

    # A flow map: its full colour and why, by default and by -n; straight across.
    parsed, said = answer(shift, os.path.join(work, "flow.png"))
    check_figures(parsed, said, "a flow map")
    check(parsed["what"] == "a flow map" and parsed["frames"] == 0, "a flow map draws no frames")
    check(parsed["tables"][0]["full_colour_reason"] == "percentile", "the default full colour")
    parsed, said = answer("-n", "12", "--straight", shift, os.path.join(work, "flow.png"))
    check_figures(parsed, said, "a flow map with -n")
    check(parsed["tables"][0]["full_colour"] == 12 and parsed["tables"][0]["full_colour_reason"] == "option", "-n 12")
    check(parsed["measure"] == "straight" and parsed["tables"][0]["longest_offset"] == 317, "straight across: 317")
    parsed, _ = answer("identity", os.path.join(work, "identity.png"))
    check(parsed["tables"][0]["full_colour_reason"] == "least", "a table that moves nothing: the least full colour")
    outside = os.path.join(work, "outside.tab")
    save_table(outside, np.full(W * H, 65280))
    parsed, _ = answer(outside, os.path.join(work, "outside.png"))
    check(parsed["tables"][0]["full_colour_reason"] == "none_inside", "no entry inside the grid")

    # A still of a start picture in colour, fitted; a name with a control character stays valid JSON.
    odd = os.path.join(work, "still\x1b[1m.png")
    parsed, said = answer("-s", "-f", "5", "-c", "-g", "fit", "-i", picture, shift, odd)
    check_figures(parsed, said, "a still")
    check(parsed["what"] == "a still picture" and parsed["frames"] == 5, "a still after 5 frames")
    check(parsed["start"] == {"picture": picture, "fitting": "fit", "colour": True}, f"the start: {parsed['start']}")
    check(parsed["output"] == odd.replace("\x1b", "\\x1b"), f"the name as the messages show it: {parsed['output']!r}")

    # A folder of frames and a page: their kinds.
    parsed, _ = answer("-f", "2", shift, os.path.join(work, "frames") + "/")
    check(parsed["kind"] == "folder" and parsed["frames"] == 2, "a folder of 2 frames")
    parsed, _ = answer(shift, os.path.join(work, "page.html"))
    check(parsed["kind"] == "html" and parsed["frames"] == 0, "a page draws no frames")

    # A run that fails writes no object.
    failed = subprocess.run([TABLEPREVIEW, "--json", os.path.join(work, "none.tab"), os.path.join(work, "x.gif")],
                            capture_output=True, text=True)
    check(failed.returncode == 2 and failed.stdout == "" and failed.stderr.startswith("*** Failed to open"),
          "a failed run: no object, its message on standard error")
    print(f"tablepreview's JSON against Python's json: {checks_made()} checks passed")


main()
