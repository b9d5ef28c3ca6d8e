"""tablemath period against a computation of its own in numpy: on random
tables, random permutations, the sample tables and tables built to have
long runs and huge cycles, the lead-in, the cycle and the counts of the
cycles that tablemath prints are found here another way: the cells on
cycles by pointer jumping, each cycle's length by the lowest cell it
holds, the lead-in by binary lifting, the cycle as Python's exact lcm.
Where the cycle is small enough, the definition itself is checked too:
frame n + cycle is frame n from the lead-in on, and neither number can
be smaller.

Run by CTest with Debian's python3 (which sees python3-numpy) as:
check_tablemath_period.py BUILD_DIRECTORY
"""
import math
import os
import tempfile

import numpy as np

from tool_checks import check, checks_made, load_table as load, program, run, save_table as save

W, H = 320, 204
N = W * H
BLACK = N  # entries outside the grid: the cell turns black and stays black


def cell_map(table):
    """The map of the cells and of the black node, which maps to itself."""
    return np.append(np.where(table >= N, BLACK, table), BLACK)


def jumps(step, levels=17):
    """step applied 1, 2, 4, ... times: 2^17 is more than every node."""
    powers = [step]
    for _ in range(levels - 1):
        powers.append(powers[-1][powers[-1]])
    return powers


def expected_period(table):
    step = cell_map(table)
    powers = jumps(step)
    # After as many frames as there are nodes every node is on its cycle:
    # the nodes on cycles are the image of that power.
    far = np.arange(N + 1)
    for power in powers:
        far = power[far]
    on_cycle = np.zeros(N + 1, dtype=bool)
    on_cycle[far] = True
    # Each node on a cycle takes the lowest node of its cycle, by jumping.
    label = np.where(on_cycle, np.arange(N + 1), N + 1)
    jump = step.copy()
    for _ in range(17):
        label = np.minimum(label, label[jump])
        jump = jump[jump]
    cells = on_cycle[:N]
    labels, lengths = np.unique(label[:N][cells], return_counts=True)
    cycle = math.lcm(*[int(length) for length in lengths]) if lengths.size else 1
    # The lead-in: the most frames any node needs to reach a cycle, by
    # lifting from the highest power down.
    node = np.arange(N + 1)
    frames = np.zeros(N + 1, dtype=np.int64)
    for level in range(len(powers) - 1, -1, -1):
        ahead = powers[level][node]
        off = ~on_cycle[ahead]
        node = np.where(off, ahead, node)
        frames += np.where(off, 1 << level, 0)
    lead_in = int(np.max(np.where(on_cycle, 0, frames + 1)))
    return lead_in, cycle, labels.size, int(cells.sum()), int(lengths.max()) if lengths.size else 0


def power(step, times):
    """step applied `times` times (any Python integer), by squaring."""
    result = np.arange(N + 1)
    square = step
    while times:
        if times & 1:
            result = square[result]
        times >>= 1
        if times:
            square = square[square]
    return result


def prime_factors(number):
    factors, p = [], 2
    while number > 1 and p <= N + 1:
        if number % p == 0:
            factors.append(p)
            while number % p == 0:
                number //= p
        p += 1
    assert number == 1
    return factors


def check_definition(name, table, lead_in, cycle):
    """Frames repeat from the lead-in on with the cycle, and no smaller one does."""
    step = cell_map(table)
    at_lead_in = power(step, lead_in)
    check(np.array_equal(power(step, lead_in + cycle), at_lead_in), f"{name}: frame {lead_in} + {cycle} differs")
    if lead_in > 0:
        check(not np.array_equal(power(step, lead_in - 1 + cycle), power(step, lead_in - 1)),
              f"{name}: already periodic from frame {lead_in - 1}")
    for p in prime_factors(cycle):
        check(not np.array_equal(power(step, lead_in + cycle // p), at_lead_in), f"{name}: {cycle} // {p} is a period")


def cycles_table(lengths):
    table = np.arange(N)
    start = 0
    for length in lengths:
        table[start:start + length] = start + (np.arange(length) + 1) % length
        start += length
    return table


work = tempfile.mkdtemp(prefix="tablemath-period-")
os.chdir(work)
run(program("spacegen"), "space.tab")
run(program("spacegen"), "space-back.tab", "100", "70", "r")
run(program("smokegen"), "smoke.tab")
run(program("hurricanegen"), "storm.tab")
run(program("tablegen"), "-e", "rot = 0.05; zoom = 1.03", "turn.tab")
rng = np.random.default_rng(27)
tables = {name: load(name + ".tab") for name in ["space", "space-back", "smoke", "storm", "turn"]}
for seed in range(4):
    tables[f"random-{seed}"] = rng.integers(0, N, N)
    tables[f"permutation-{seed}"] = rng.permutation(N)
tables["outside"] = rng.integers(0, 65536, N)
# A random permutation of a few cells, the rest still: cycles of every size.
few = np.arange(N)
chosen = rng.choice(N, 3000, replace=False)
few[chosen] = rng.permutation(chosen)
tables["few-permuted"] = few
# Cell i names i - 1: the longest run into a cycle there can be.
tables["chain"] = np.maximum(np.arange(N) - 1, 0)
primes = [p for p in range(2, 912) if all(p % d for d in range(2, int(p ** 0.5) + 1))]
tables["prime-cycles"] = cycles_table(primes)
tables["two-cycles"] = cycles_table([N // 2 - 1, N // 2 + 1])

for name, table in tables.items():
    save(name + ".tab", table)
    out = run(program("tablemath"), "period", name + ".tab")
    lead_in, cycle, cycles, on_cycles, longest = expected_period(table)
    frames = lambda n: f"{n} frame" if n == 1 else f"{n} frames"
    expected = (f"Period of {name}.tab\nLead-in: {frames(lead_in)}\nCycle: {frames(cycle)}\n"
                f"Cycles of the cells: {cycles}, holding {on_cycles} of 65280 cells, "
                f"the longest {longest} {'cell' if longest == 1 else 'cells'} long\n")
    check(out == expected, f"{name}:\n{out}against\n{expected}")
    if cycle < 10 ** 15:
        check_definition(name, table, lead_in, cycle)

check(len(str(expected_period(tables["prime-cycles"])[1])) == 380, "the primes to 911 make a cycle of 380 digits")
print(f"tablemath period against numpy: {checks_made()} passed, 0 failed")
