"""tableconvert reads .npy headers as numpy reads them: each case of the
table below is a file that is given to numpy itself and to tableconvert.
Whatever tableconvert accepts, numpy loads, with the same values; whatever
numpy refuses, tableconvert refuses (status 2, one line). Some files numpy
loads are refused all the same, each with the line that says why.

Run by CTest with Debian's python3 as: check_tableconvert_npy_headers.py BUILD_DIRECTORY
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

BUILD = os.path.abspath(sys.argv[1])
TABLECONVERT = os.path.join(BUILD, "tableconvert", "tableconvert")

random = np.random.default_rng(18)
ENTRIES = random.integers(0, 65536, (204, 320))
SIGNED = ENTRIES % 32768 - np.where(random.random((204, 320)) < 0.2, 32768, 0)  # a fifth negative
FRACTIONAL = ENTRIES + random.choice([0, 0.25, 0.5, -0.5, -70000.0], (204, 320))
FIELD = np.stack([random.integers(-20, 340, (204, 320)), random.integers(-20, 224, (204, 320))], axis=-1)

U2 = "{'descr': '<u2', 'fortran_order': False, 'shape': (204, 320), }"


def npy_file(header, data, version=(1, 0), pad=True):
    """The bytes of a .npy file with this header text (bytes or str) and data."""
    header = header.encode("latin1") if isinstance(header, str) else header
    prefix = 10 if version[0] == 1 else 12
    if pad:
        header += b" " * ((64 - (prefix + len(header) + 1) % 64) % 64) + b"\n"
    length = len(header).to_bytes(2 if version[0] == 1 else 4, "little")
    return b"\x93NUMPY" + bytes(version) + length + header + data


def data(values, dtype):
    return np.ascontiguousarray(values).astype(dtype).tobytes()


def round_half_away(values):
    return np.sign(values) * np.floor(np.abs(values) + 0.5)


def expected_table(array):
    """The table tableconvert makes of what numpy loaded, with -w self."""
    cells = np.arange(65280).reshape(204, 320)
    if array.shape == (204, 320):
        whole = round_half_away(array.astype(np.float64))
        return np.where((whole >= 0) & (whole <= 65535), whole, cells).astype(np.int64)
    # An upright field: the file's row r is the table's row 203 - r, and
    # its source rows count from the top.
    column = round_half_away(array[::-1, :, 0].astype(np.float64))
    row = 203 - round_half_away(array[::-1, :, 1].astype(np.float64))
    inside = (column >= 0) & (column < 320) & (row >= 0) & (row < 204)
    # Row 204 (just above the picture) carries the entries 65280 and above.
    beyond = (row == 204) & (column >= 0) & (column <= 255)
    return np.where(inside | beyond, row * 320 + column, cells).astype(np.int64)


u2_data = data(ENTRIES, "<u2")
# what, file bytes, the line tableconvert prints after the name (None: it
# accepts the file). The first cases numpy loads, then come those it
# refuses, then those it loads but tableconvert refuses.
CASES = [
    ("as numpy writes it", npy_file(U2, u2_data), None),
    ("double quotes, no last comma", npy_file('{"descr": "<u2", "fortran_order": False, "shape": (204, 320)}', u2_data),
     None),
    ("keys in another order", npy_file("{'shape': (204, 320), 'fortran_order': False, 'descr': '<u2'}", u2_data), None),
    ("tabs and line feeds", npy_file("{'descr':\t'<u2',\n 'fortran_order':False,'shape':(204,320,)}", u2_data), None),
    ("leading spaces", npy_file("  {'descr': '<u2', 'fortran_order': False, 'shape': (204, 320)}", u2_data), None),
    ("a shape in parentheses", npy_file("{'descr': '<u2', 'fortran_order': False, 'shape': ((204, 320))}", u2_data),
     None),
    ("version 2.0", npy_file(U2, u2_data, (2, 0)), None),
    ("version 3.0", npy_file(U2, u2_data, (3, 0)), None),
    ("negative int16", npy_file(U2.replace("<u2", "<i2"), data(SIGNED, "<i2")), None),
    ("negative and large int32", npy_file(U2.replace("<u2", "<i4"), data(SIGNED * 3, "<i4")), None),
    ("fractions and negatives in float32", npy_file(U2.replace("<u2", "<f4"), data(FRACTIONAL, "<f4")), None),
    ("an upright float64 field", npy_file("{'descr': '<f8', 'fortran_order': False, 'shape': (204, 320, 2), }",
                                          data(FIELD, "<f8")), None),
    ("an upright int16 field", npy_file("{'descr': '<i2', 'fortran_order': False, 'shape': (204, 320, 2), }",
                                        data(FIELD, "<i2")), None),
    None,  # numpy refuses these, and so does tableconvert.
    ("fortran_order 1", npy_file("{'descr': '<u2', 'fortran_order': 1, 'shape': (204, 320), }", u2_data),
     "has a numpy header whose fortran_order is neither True nor False"),
    ("fortran_order false", npy_file("{'descr': '<u2', 'fortran_order': false, 'shape': (204, 320), }", u2_data),
     "has a numpy header that cannot be read"),
    ("a leading zero", npy_file("{'descr': '<u2', 'fortran_order': False, 'shape': (0204, 320), }", u2_data),
     "has a numpy header that cannot be read"),
    ("an unclosed shape", npy_file("{'descr': '<u2', 'fortran_order': False, 'shape': (204, 320}", u2_data),
     "has a numpy header that cannot be read"),
    ("a shape that is one number", npy_file("{'descr': '<u2', 'fortran_order': False, 'shape': (65280)}", u2_data),
     "has a numpy shape that cannot be read"),
    ("a shape that is a list", npy_file("{'descr': '<u2', 'fortran_order': False, 'shape': [204, 320]}", u2_data),
     "has a numpy shape that cannot be read"),
    ("a NUL byte", npy_file(U2.encode() + b"\0", u2_data), "has a numpy header that cannot be read"),
    ("a non-ASCII byte", npy_file(U2.encode() + b"\xa0", u2_data), "has a numpy header that cannot be read"),
    ("a key numpy does not take", npy_file(U2[:-1] + "'note': \"'descr': '<i4'\"}", u2_data),
     "has a numpy header with the key 'note', which numpy does not take"),
    ("no keys", npy_file("{}", u2_data), "has a numpy header without a data type"),
    ("a key that is a tuple", npy_file(U2[:-1] + "(1, 2): 3}", u2_data), "has a numpy header with a key that is no string, which numpy does not take"),
    ("a long key", npy_file(U2[:-1] + "'" + "k" * 100 + "': 3}", u2_data),
     "has a numpy header with the key '" + "k" * 36 + "..., which numpy does not take"),
    ("no shape", npy_file("{'descr': '<u2', 'fortran_order': False}", u2_data), "has a numpy header without a shape"),
    ("no dictionary", npy_file("('descr', '<u2')", u2_data), "has a numpy header that is no dictionary"),
    ("version 1.1", npy_file(U2, u2_data, (1, 1)), "is a numpy file of version 1.1, not 1.0, 2.0 or 3.0"),
    ("a header of 10001 bytes", npy_file(U2 + " " * (10001 - len(U2) - 1) + "\n", u2_data, pad=False),
     "has a numpy header of 10001 bytes; numpy reads at most 10000"),
    None,  # numpy loads these; tableconvert refuses them, saying why.
    ("a negative shape (numpy loads it all the same)", npy_file("{'descr': '<u2', 'fortran_order': False, 'shape': (-204, 320)}", u2_data),
     "holds shape (-204, 320); readable are (204, 320) entries and (204, 320, 2) fields"),
    ("a key twice", npy_file("{'descr': '<u2', 'descr': '>u2', 'fortran_order': False, 'shape': (204, 320), }",
                             u2_data), "has a numpy header with the key 'descr' twice"),
    ("a structured type", npy_file("{'descr': [('x', '<f4'), ('y', '<f4')], 'fortran_order': False, "
                                   "'shape': (204, 320), }", data(FIELD, "<f4")),
     "holds a structured data type; readable are <u2, <i2, <i4, <f4 and <f8 (little-endian)"),
    ("big-endian", npy_file(U2.replace("<u2", ">u2"), data(ENTRIES, ">u2")),
     "holds data type '>u2'; readable are <u2, <i2, <i4, <f4 and <f8 (little-endian)"),
    ("Fortran order", npy_file(U2.replace("False", "True"), u2_data), "is in Fortran order; only C order is readable"),
    ("bytes after the array", npy_file(U2, u2_data + b"\0\0"),
     "holds 130562 bytes of data where its header promises 130560"),
    ("an escape", npy_file(U2.replace("<u2", "<\\x752"), u2_data), "has a numpy header that cannot be read"),
    ("a comment", npy_file("{'descr': '<u2', # entries\n 'fortran_order': False, 'shape': (204, 320)}", u2_data),
     "has a numpy header that cannot be read"),
    ("strings joined", npy_file(U2.replace("'<u2'", "'<' 'u2'"), u2_data), "has a numpy header that cannot be read"),
    ("Python 2 long numbers", npy_file(U2.replace("(204, 320)", "(204L, 320L)"), u2_data),
     "has a numpy header that cannot be read"),
    ("a shape in 40 parentheses", npy_file(U2.replace("(204, 320)", "(" * 39 + "(204, 320)" + ")" * 39), u2_data),
     "has a numpy header that cannot be read"),
]

os.chdir(tempfile.mkdtemp(prefix="tableconvert-npy-headers-"))
passed = 0
failures = []
numpy_loads = True
for case in CASES:
    if case is None:
        numpy_loads = not numpy_loads
        continue
    what, contents, refusal = case
    with open("case.npy", "wb") as f:
        f.write(contents)
    try:
        loaded = np.load("case.npy", allow_pickle=False)
    except Exception:  # noqa: BLE001 - any refusal of numpy's counts
        loaded = None
    done = subprocess.run([TABLECONVERT, "-w", "self", "case.npy", "case.tab"], capture_output=True, text=True)
    problems = []
    if refusal is None:
        if done.returncode != 0:
            problems.append(f"refused: {done.stdout}")
        elif loaded is None:
            problems.append("accepted a file numpy refuses")
        else:
            table = np.fromfile("case.tab", "<u2").reshape(204, 320)
            differ = np.count_nonzero(table != expected_table(loaded))
            if differ:
                problems.append(f"{differ} entries differ from what numpy loaded")
            # An entry array's value outside 0 to 65535 names no cell, and
            # there is nothing to wrap or clamp: under wrap and clamp too it
            # is the cell itself.
            for rule in ("wrap", "clamp") if loaded.shape == (204, 320) else ():
                subprocess.run([TABLECONVERT, "-w", rule, "case.npy", "case.tab"], capture_output=True, check=True)
                table = np.fromfile("case.tab", "<u2").reshape(204, 320)
                differ = np.count_nonzero(table != expected_table(loaded))
                if differ:
                    problems.append(f"-w {rule}: {differ} entries differ from the cells themselves")
    else:
        expected_line = f"*** case.npy {refusal}\n"
        if done.returncode != 2 or done.stdout != expected_line:
            problems.append(f"status {done.returncode}, printed {done.stdout!r}, not {expected_line!r}")
    if (loaded is not None) != numpy_loads:
        problems.append("numpy loads it" if loaded is not None else "numpy refuses it")
    if problems:
        failures.append(f"{what}: {'; '.join(problems)}")
    else:
        passed += 1

for failure in failures:
    print(failure)
print(f"npy headers against numpy: {passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
