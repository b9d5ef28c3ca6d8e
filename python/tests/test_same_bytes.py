"""The same-bytes table (tests/check_library_cases.txt) through the Python
module: every case's table, in file order, is its program's file."""
import pytest

import velumir
from conftest import read_cases


def table_of_call(words):
    kind, numbers = words[0], words[1:]
    if kind == "space":
        speed, randomness, reverse = map(int, numbers)
        return velumir.space(speed, randomness, bool(reverse), order="file")
    if kind == "smoke":
        speed, randomness = map(int, numbers)
        return velumir.smoke(speed, randomness, order="file")
    if kind == "hurricane":
        speed, randomness = int(numbers[0]), int(numbers[1])
        slow = "" if numbers[2] == "-" else numbers[2]
        return velumir.hurricane(speed, randomness, slow=slow, center=(int(numbers[3]), int(numbers[4])),
                                 reverse=bool(int(numbers[5])), order="file")
    raise AssertionError(f"no such call: {words}")


@pytest.mark.parametrize("name, program, call", read_cases(), ids=[case[0] for case in read_cases()])
def test_the_module_gives_the_programs_bytes(name, program, call, run_program):
    assert table_of_call(call).tobytes() == run_program(program)
