"""The suite's own maths (core/maths: every expression function of tablegen
and of the page, the preview's sines and angles) against an independent
reference: mpmath at 160 bits, rounded once to the nearest double. The page
and the programs run the same maths bit for bit (the engine's checks), so an
error here would be in both and no comparison between them could see it.

Every function is called at thousands of points over its whole domain and
where it is hard (near zero, near multiples of pi/2, near the ends of the
ranges where results overflow or vanish, huge arguments); each result must
be within its bound in units of the last place, and the special values
(infinities, NaN, signed zeros, the domain's ends) must be what IEEE 754 and
C99 say.

Run by CTest with Debian's python3 (which sees python3-mpmath) as:
check_maths.py BUILD_DIRECTORY
"""
import math
import os
import random
import struct
import subprocess
import sys

import mpmath

mpmath.mp.prec = 160

# The most a result may be from the exact one, in units of the last place
# of the correctly rounded result: below one for most (what musl's maths
# promise); the hyperbolic functions go through expm1 and exp and lose more
# (here at most 1.35 for sinh and 1.95 for tanh, near 0.24).
BOUND = 1.0
BOUNDS = {"sinh": 2.0, "cosh": 1.5, "tanh": 2.5}


def bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def value(hexbits):
    return struct.unpack("<d", struct.pack("<Q", int(hexbits, 16)))[0]


def ulp(x):
    return math.ulp(abs(x)) if x != 0 else math.ulp(0.0)


def log_uniform(rng, low, high, count):
    """Magnitudes spread evenly over the binades from low to high, both signs."""
    values = []
    for _ in range(count):
        magnitude = math.exp(rng.uniform(math.log(low), math.log(high)))
        values.append(magnitude if rng.random() < 0.5 else -magnitude)
    return values


def near_multiples(rng, step, count, most):
    """Points just beside k * step: where sin, cos and tan are hardest."""
    values = []
    for _ in range(count):
        k = rng.randint(-most, most)
        base = k * step
        values.append(base + rng.choice([-1, 1]) * rng.random() * 1e-6 * max(1.0, abs(base)))
        values.append(math.nextafter(base, math.inf))
    return values


def one_argument_points(rng, name, n=5):
    if name in ("sin", "cos", "tan"):
        return (log_uniform(rng, 1e-300, 1e22, 3000 * n) + [rng.uniform(-1000, 1000) for _ in range(2000 * n)]
                + near_multiples(rng, math.pi / 2, 500 * n, 10 ** 6))
    if name in ("asin", "acos"):
        return [rng.uniform(-1, 1) for _ in range(3000 * n)] + log_uniform(rng, 1e-300, 1, 1000 * n) + \
               [rng.choice([-1, 1]) * (1 - rng.random() * 1e-9) for _ in range(500 * n)]
    if name == "atan":
        return log_uniform(rng, 1e-300, 1e300, 4000 * n)
    if name in ("sinh", "cosh"):
        return log_uniform(rng, 1e-300, 710, 3000 * n) + [rng.uniform(-20, 20) for _ in range(1000 * n)]
    if name == "tanh":
        return log_uniform(rng, 1e-300, 30, 3000 * n) + [rng.uniform(-3, 3) for _ in range(1000 * n)]
    if name == "exp":
        return [rng.uniform(-745, 709.7) for _ in range(3000 * n)] + log_uniform(rng, 1e-300, 1, 1000 * n)
    if name in ("log", "log10"):
        return [abs(v) for v in log_uniform(rng, 4.9e-324, 1.7e308, 3000 * n)] + [rng.uniform(0.5, 2) for _ in range(1000 * n)]
    if name == "floor":
        return log_uniform(rng, 1e-10, 1e17, 2000 * n)
    raise KeyError(name)


def two_argument_points(rng, name, n=5):
    if name == "atan2":
        return [(a, b) for a, b in zip(log_uniform(rng, 1e-300, 1e300, 4000 * n), log_uniform(rng, 1e-300, 1e300, 4000 * n))]
    if name == "hypot":
        return [(a, b) for a, b in zip(log_uniform(rng, 1e-300, 1e300, 4000 * n), log_uniform(rng, 1e-300, 1e300, 4000 * n))] + \
               [(rng.uniform(-400, 400), rng.uniform(-400, 400)) for _ in range(1000 * n)]
    if name == "pow":
        points = []
        for _ in range(3000 * n):
            x = math.exp(rng.uniform(-50, 50))
            y = rng.uniform(-700, 700) / max(1.0, abs(math.log(x)))
            points.append((x, y))
        points += [(rng.uniform(-10, 10), float(rng.randint(-40, 40))) for _ in range(1000 * n)]
        return points
    raise KeyError(name)


REFERENCE = {
    "sin": mpmath.sin, "cos": mpmath.cos, "tan": mpmath.tan, "asin": mpmath.asin, "acos": mpmath.acos,
    "atan": mpmath.atan, "sinh": mpmath.sinh, "cosh": mpmath.cosh, "tanh": mpmath.tanh, "exp": mpmath.exp,
    "log": mpmath.log, "log10": mpmath.log10, "floor": mpmath.floor, "atan2": mpmath.atan2,
    "hypot": lambda x, y: mpmath.sqrt(x * x + y * y),
    "pow": lambda x, y: mpmath.power(x, y),
}

# Special values: what IEEE 754 and C99's annex F say, whatever the reference.
INF, NAN = math.inf, math.nan
SPECIAL = [
    ("sin", (0.0,), 0.0), ("sin", (-0.0,), -0.0), ("sin", (INF,), NAN), ("cos", (INF,), NAN), ("cos", (-0.0,), 1.0),
    ("tan", (-0.0,), -0.0), ("asin", (1.0,), math.pi / 2), ("asin", (1.5,), NAN), ("acos", (1.0,), 0.0),
    ("acos", (-1.0,), math.pi), ("atan", (INF,), math.pi / 2), ("atan", (-0.0,), -0.0),
    ("sinh", (-0.0,), -0.0), ("sinh", (800.0,), INF), ("cosh", (-800.0,), INF), ("tanh", (INF,), 1.0),
    ("tanh", (-0.0,), -0.0), ("exp", (-INF,), 0.0), ("exp", (710.0,), INF), ("exp", (-746.0,), 0.0),
    ("log", (0.0,), -INF), ("log", (-1.0,), NAN), ("log", (1.0,), 0.0), ("log10", (0.0,), -INF),
    ("log10", (1000.0,), 3.0), ("log", (INF,), INF), ("floor", (-0.5,), -1.0), ("floor", (-0.0,), -0.0),
    ("atan2", (0.0, -0.0), math.pi), ("atan2", (-0.0, -0.0), -math.pi), ("atan2", (1.0, 0.0), math.pi / 2),
    ("atan2", (INF, INF), math.pi / 4), ("hypot", (INF, NAN), INF), ("hypot", (3.0, 4.0), 5.0),
    ("pow", (0.0, -1.0), INF), ("pow", (-0.0, -1.0), -INF), ("pow", (-8.0, 1 / 3), NAN), ("pow", (NAN, 0.0), 1.0),
    ("pow", (1.0, NAN), 1.0), ("pow", (-2.0, 3.0), -8.0), ("pow", (2.0, 0.5), math.sqrt(2.0)),
    ("pow", (10.0, 308.0), 1e308), ("pow", (2.0, -1074.0), 5e-324), ("pow", (-1.0, INF), 1.0),
]


def call(build, lines):
    tool = os.path.join(build, "tests", "maths_values")
    result = subprocess.run([tool], input="".join(lines), capture_output=True, text=True, check=True)
    return [value(line) for line in result.stdout.split()]


def same_special(found, expected):
    if math.isnan(expected):
        return math.isnan(found)
    return bits(found) == bits(expected)


def main():
    build = sys.argv[1]
    rng = random.Random(20270103)
    failures = []
    worst = {}
    checked = 0
    for name in ("sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh", "exp", "log", "log10",
                 "floor", "atan2", "hypot", "pow"):
        two = name in ("atan2", "hypot", "pow")
        points = two_argument_points(rng, name) if two else [(x,) for x in one_argument_points(rng, name)]
        lines = ["%s %016x%s\n" % (name, bits(p[0]), " %016x" % bits(p[1]) if two else "") for p in points]
        results = call(build, lines)
        worst[name] = 0.0
        for point, found in zip(points, results):
            exact = REFERENCE[name](*[mpmath.mpf(p) for p in point])
            if isinstance(exact, mpmath.mpc) or not mpmath.isfinite(exact):
                continue
            try:
                nearest = float(exact)
            except OverflowError:
                continue
            if math.isinf(nearest) or (nearest == 0 and exact != 0):
                continue  # beyond the doubles: the special values below say what is right
            error = float(abs(mpmath.mpf(found) - exact) / mpmath.mpf(ulp(nearest)))
            worst[name] = max(worst[name], error)
            checked += 1
            if error > BOUNDS.get(name, BOUND) and len(failures) < 20:
                failures.append("%s%r = %r, the reference %r (%.3f ulp)" % (name, point, found, nearest, error))
    specials = call(build, ["%s %s\n" % (name, " ".join("%016x" % bits(a) for a in arguments))
                            for name, arguments, _ in SPECIAL])
    for (name, arguments, expected), found in zip(SPECIAL, specials):
        if not same_special(found, expected):
            failures.append("%s%r = %r, not %r" % (name, arguments, found, expected))
    print("checked %d results against the reference and %d special values; worst in ulp: %s" %
          (checked, len(SPECIAL), ", ".join("%s %.3f" % (name, error) for name, error in worst.items())))
    if failures:
        print("\n".join(failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
