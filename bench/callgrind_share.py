#!/usr/bin/python3
"""How much of a run's instructions go into one library, by callgrind.

    bench/callgrind_share.py NAME LIBRARY 'COMMAND'
    bench/callgrind_share.py --header

Runs COMMAND (one command line, split as the shell splits it, run without a
shell) once under valgrind's callgrind and prints one Markdown row:

    | run | library | instructions in it | instructions of the run | share |

"In it" counts every call that the program's own code makes into the shared
library whose file name contains LIBRARY (libimagequant, libgif, ...), with
all that the call runs, the library's own calls into other libraries
included: what the program would save without that library. Calls that
another library makes into it (OpenMP's threads starting its loops) are
not counted again. Instructions repeat exactly from run to run, whatever
else loads the machine.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HEADER = ["| run | library | instructions in it | instructions of the run | share |",
          "|---|---|---:|---:|---:|"]
NAMED = re.compile(r"^\((\d+)\)(?: (.*))?$")


def resolve(names, text):
    """Callgrind's name compression: '(3) name' defines id 3, '(3)' uses it."""
    match = NAMED.match(text.strip())
    if not match:
        return text.strip()
    if match.group(2) is not None:
        names[match.group(1)] = match.group(2)
    return names.get(match.group(1), "")


def share_of_library(profile_lines, program_path, library):
    """(instructions inside calls from the program into the library, all instructions)."""
    objects = {}
    current_object = called_object = ""
    after_calls = False
    inside = total = 0
    for line in profile_lines:
        if line.startswith("ob="):
            current_object = resolve(objects, line[3:])
        elif line.startswith("cob="):
            called_object = resolve(objects, line[4:])
        elif line.startswith("calls="):
            after_calls = True
        elif line.startswith(("summary:", "totals:")):
            total = max(total, int(line.split()[1]))
        elif line[:1].isdigit() or line[:1] in "+-*":
            if after_calls:
                cost = int(line.split()[1])
                target = called_object or current_object
                if os.path.realpath(current_object) == program_path and library in os.path.basename(target):
                    inside += cost
                after_calls = False
                called_object = ""
    return inside, total


def main(arguments):
    if arguments == ["--header"]:
        print("\n".join(HEADER))
        return 0
    if len(arguments) != 3:
        print(__doc__)
        return 2
    name, library, command = arguments
    words = shlex.split(command)
    program = shutil.which(words[0]) if words else None
    if program is None:
        print(f"callgrind_share.py: no program for the command: {command}", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory() as folder:
        profile = os.path.join(folder, "callgrind.out")
        finished = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}", program]
                                  + words[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, check=False)
        if finished.returncode != 0 or not os.path.exists(profile):
            print(f"callgrind_share.py: status {finished.returncode} from: {command}\n"
                  + finished.stderr.decode(errors="replace")[-2000:], file=sys.stderr)
            return 1
        with open(profile, encoding="utf-8", errors="replace") as file:
            inside, total = share_of_library(file.read().splitlines(), os.path.realpath(program), library)
    if total == 0 or inside == 0:
        print(f"callgrind_share.py: {command} makes no call into {library}", file=sys.stderr)
        return 1
    print(f"| {name} | {library} | {inside} | {total} | {inside / total:.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
