"""What the module's tests share: the build folder (VELUMIR_BUILD), whose
programs make the bytes the module must give, and the same-bytes table."""
import os
import pathlib
import shlex
import subprocess

import pytest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
CASES = SOURCE / "tests" / "check_library_cases.txt"


def read_cases():
    """(name, program words, call words) for every case of the table."""
    cases = []
    for line in CASES.read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        name, program, call = (part.strip() for part in line.split("|"))
        cases.append((name, shlex.split(program), call.split()))
    return cases


@pytest.fixture(scope="session")
def build():
    folder = os.environ.get("VELUMIR_BUILD")
    if not folder:
        pytest.fail("VELUMIR_BUILD names no build folder (ctest sets it)")
    return pathlib.Path(folder)


@pytest.fixture
def run_program(build, tmp_path):
    """The bytes a program writes for its words, OUT standing for its output."""
    def run(words):
        out = tmp_path / "program.out"
        command = [str(build / words[0] / words[0])] + [str(out) if word == "OUT" else word for word in words[1:]]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        return out.read_bytes()
    return run
