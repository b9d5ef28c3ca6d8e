#!/usr/bin/python3
"""Times a run against its peer as interleaved pairs and prints one Markdown row.

    bench/pairs.py [options] NAME 'COMMAND' PEER 'PEER COMMAND'
    bench/pairs.py --header [--instructions] [--memory]

The two commands run in turn, A B A B ..., each couple one right after the
other, so that whatever else loads the machine at that moment hits both
alike; each couple gives one ratio, A's wall time over B's. The row says,
for the run, its peer and their ratio, the least and the median of the
couples:

    | run | peer | pairs | min ms | median ms | peer min ms | peer median ms | ratio min | ratio median |

--instructions adds the instructions of one run of each under valgrind's
callgrind and their ratio (they repeat exactly whatever the load, where wall
times drift), --memory the peak resident memory of each and their ratio
(the largest of three runs of each, in turn, through /usr/bin/time: a
process spawned from this script would report the script's own memory as
its peak). Print the table's first two lines with --header and the same
column options, then one row per call. From a shell script, source
bench/pairs.sh, which gives pairs_header, pair and floor_pair and the
sample inputs; from Python, pairs.measure() returns the row's cells.

A command is one command line split into words as the shell splits them
(quotes work), run directly, without a shell: no pipes, redirections or
variables (`sh -c '...'` where one is needed, on both sides, to be fair).
Both run in the current folder with standard input from /dev/null and
their output thrown away; a run that ends with another status than 0 (or
--status / --peer-status) stops the measurement with the command and what
it printed. Wall time counts from just before the process is spawned to
just after it is reaped, the same for both sides.

Options (the defaults come from the environment that bench/pairs.sh sets):
  --runs N          timed couples (BENCH_RUNS, else 20)
  --warmup N        untimed couples first (BENCH_WARMUP, else 2)
  --cpus LIST       run both on these processors only, as 0 or 0,1 or 0-3
                    (BENCH_CPUS; empty: wherever the system likes)
  --instructions    also count instructions (callgrind, children included)
  --memory          also give the peak memory
  --status N        the run's expected exit status (default 0)
  --peer-status N   the peer's expected exit status (default 0)

Example, a program against the floor on one processor:
    bench/pairs.py --cpus 0 --instructions 'tablemath invert' \\
        "$BIN/tablemath/tablemath invert storm.tab out.tab" \\
        floor "$BIN/bench/bench_floor storm.tab out.tab"
"""

import argparse
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BASE_COLUMNS = ["run", "peer", "pairs", "min ms", "median ms", "peer min ms", "peer median ms",
                "ratio min", "ratio median"]
INSTRUCTION_COLUMNS = ["instructions", "peer instructions", "instructions ratio"]
MEMORY_COLUMNS = ["peak KiB", "peer peak KiB", "memory ratio"]


class MeasureError(Exception):
    pass


def columns(with_instructions, with_memory):
    return (BASE_COLUMNS + (INSTRUCTION_COLUMNS if with_instructions else [])
            + (MEMORY_COLUMNS if with_memory else []))


def header_lines(with_instructions, with_memory):
    names = columns(with_instructions, with_memory)
    alignment = ["---" if name in ("run", "peer") else "---:" for name in names]
    return ["| " + " | ".join(names) + " |", "|" + "|".join(alignment) + "|"]


def parse_cpus(text):
    """'0,2-3' -> {0, 2, 3}; '' -> None (no pinning)."""
    text = text.strip()
    if not text:
        return None
    cpus = set()
    for part in text.split(","):
        low, _, high = part.partition("-")
        cpus.update(range(int(low), int(high or low) + 1))
    return cpus


def command_words(command):
    words = shlex.split(command)
    if not words:
        raise MeasureError("an empty command")
    program = shutil.which(words[0])
    if program is None:
        raise MeasureError(f"no program {words[0]!r} for the command: {command}")
    return [program] + words[1:]


def what_it_printed(words):
    finished = subprocess.run(words, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, check=False)
    return finished.stdout.decode(errors="replace")[-2000:]


def timed_run(words, expected_status, devnull):
    """One run's wall seconds. Raises when the status is not the expected one."""
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 0), (os.POSIX_SPAWN_DUP2, devnull, 1),
               (os.POSIX_SPAWN_DUP2, devnull, 2)]
    start = time.perf_counter()
    pid = os.posix_spawn(words[0], words, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    seconds = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != expected_status:
        raise MeasureError(f"status {code} (not {expected_status}) from: {shlex.join(words)}\n"
                           + what_it_printed(words))
    return seconds


def peak_kib(words, expected_status):
    """Peak resident memory of one run, by /usr/bin/time (a small C program, so
    that the memory of the process it starts from does not count)."""
    finished = subprocess.run(["/usr/bin/time", "-f", "peak-kib=%M"] + words, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    found = re.findall(r"peak-kib=(\d+)", finished.stderr.decode(errors="replace"))
    if finished.returncode != expected_status or not found:
        raise MeasureError(f"/usr/bin/time: status {finished.returncode} from: {shlex.join(words)}")
    return int(found[-1])


def instructions(words, expected_status):
    """Instructions of one run under callgrind, those of its child processes included."""
    with tempfile.TemporaryDirectory() as folder:
        finished = subprocess.run(
            ["valgrind", "--tool=callgrind", "--trace-children=yes",
             f"--callgrind-out-file={folder}/callgrind.%p"] + words,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    report = finished.stderr.decode(errors="replace")
    counts = [int(count) for count in re.findall(r"Collected : (\d+)", report)]
    if finished.returncode != expected_status or not counts:
        raise MeasureError(f"callgrind: status {finished.returncode} from: {shlex.join(words)}\n"
                           + report[-2000:])
    return sum(counts)


def measure(run, peer, runs, warmup, cpus=None, with_instructions=False, with_memory=False,
            status=0, peer_status=0):
    """Measures one pair; returns the row's cells in the order of columns()."""
    if runs < 1:
        raise MeasureError("at least one timed couple is needed")
    name, command = run
    peer_name, peer_command = peer
    words, peer_words = command_words(command), command_words(peer_command)
    before = os.sched_getaffinity(0)
    if cpus is not None:
        os.sched_setaffinity(0, cpus)  # the children inherit it
    times, peer_times, ratios = [], [], []
    devnull = os.open(os.devnull, os.O_RDWR)
    try:
        for couple in range(warmup + runs):
            seconds = timed_run(words, status, devnull)
            peer_seconds = timed_run(peer_words, peer_status, devnull)
            if couple >= warmup:
                times.append(seconds)
                peer_times.append(peer_seconds)
                ratios.append(seconds / peer_seconds)
        counts = (instructions(words, status), instructions(peer_words, peer_status)) if with_instructions else None
        peaks = None
        if with_memory:
            peaks = [0, 0]
            for _ in range(3):
                peaks = [max(peaks[0], peak_kib(words, status)), max(peaks[1], peak_kib(peer_words, peer_status))]
    finally:
        os.close(devnull)
        os.sched_setaffinity(0, before)

    def ms(values, pick):
        return "%.2f" % (pick(values) * 1000)

    cells = [name, peer_name, str(runs), ms(times, min), ms(times, statistics.median),
             ms(peer_times, min), ms(peer_times, statistics.median),
             "%.2f" % min(ratios), "%.2f" % statistics.median(ratios)]
    if counts is not None:
        cells += [str(counts[0]), str(counts[1]), "%.2f" % (counts[0] / counts[1])]
    if peaks is not None:
        cells += [str(peaks[0]), str(peaks[1]), "%.2f" % (peaks[0] / peaks[1])]
    return cells


def row_line(cells):
    """A Markdown row; a bar in a name would split its cell, so it is escaped."""
    return "| " + " | ".join(cell.replace("|", "\\|") for cell in cells) + " |"


def main(arguments):
    parser = argparse.ArgumentParser(
        prog="pairs.py", description=__doc__.split("\n\n")[0],
        formatter_class=argparse.RawDescriptionHelpFormatter, epilog="See the top of bench/pairs.py.")
    parser.add_argument("--header", action="store_true")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS") or 20))
    parser.add_argument("--warmup", type=int, default=int(os.environ.get("BENCH_WARMUP") or 2))
    parser.add_argument("--cpus", default=os.environ.get("BENCH_CPUS", ""))
    parser.add_argument("--instructions", action="store_true")
    parser.add_argument("--memory", action="store_true")
    parser.add_argument("--status", type=int, default=0)
    parser.add_argument("--peer-status", type=int, default=0)
    parser.add_argument("words", nargs="*", metavar="NAME COMMAND PEER 'PEER COMMAND'")
    options = parser.parse_args(arguments)
    if options.header:
        print("\n".join(header_lines(options.instructions, options.memory)))
        return 0
    if len(options.words) != 4:
        parser.error("give NAME 'COMMAND' PEER 'PEER COMMAND' (or --header)")
    name, command, peer_name, peer_command = options.words
    try:
        cells = measure((name, command), (peer_name, peer_command), options.runs, options.warmup,
                        parse_cpus(options.cpus), options.instructions, options.memory,
                        options.status, options.peer_status)
    except (MeasureError, OSError, ValueError) as problem:
        print(f"pairs.py: {name} against {peer_name}: {problem}", file=sys.stderr)
        return 1
    print(row_line(cells), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
