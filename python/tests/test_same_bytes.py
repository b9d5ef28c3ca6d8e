"""The same-bytes table (tests/check_library_cases.txt) through the Python
module: every case's table (in file order), animation or frames is its
program's output."""
import pytest

import velumir
from conftest import PICTURE, read_cases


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


def switches_of(words):
    """The keywords of tablepreview's switches for the call's words."""
    switches = {}
    for word in words:
        name, _, value = word.partition("=")
        switches[name] = int(value) if value else True
    if switches.pop("picture", False):
        switches["picture"] = str(PICTURE)  # the fixture's picture is a copy of it
    return switches


FLOW_KEYWORDS = {"-m": "method", "-p": "preset", "-f": "first_frame", "-l": "last_frame", "-o": "pair",
                 "-n": "steps", "-s": "speed", "-g": "fit", "-c": "cells", "-u": "unreliable", "-w": "edges",
                 "-r": "rounding", "-S": "seed"}


def flow_of_call(words, fixtures):
    inputs = [word for word in words[1:3] if not word.startswith("-")]
    options = words[1 + len(inputs):]
    paths = [str(fixtures / (name + (".mp4" if name == "clip" else ".png"))) for name in inputs]
    keywords = {FLOW_KEYWORDS[options[i]]: options[i + 1] for i in range(0, len(options), 2)}
    return velumir.flow(*paths, order="file", **keywords)


def effect_of_call(words, fixtures):
    texts, files, switches = [], [], {}
    for option, value in zip(words[1::2], words[2::2]):
        if option == "-e":
            texts.append(value)
        elif option == "-f":
            files.append(str(fixtures / value))
        else:
            switches[{"-w": "edges", "-r": "rounding", "-s": "seed"}[option]] = value
    return velumir.effect(*texts, files=files, order="file", **switches)


def format_of_call(words, fixtures):
    keywords, switches = {}, words[3:]
    for i, word in enumerate(switches):
        value = switches[i + 1] if i + 1 < len(switches) else None
        if word == "-t":
            keywords["file_order"] = True
        elif word in ("-k", "-d", "-w", "-r", "-s"):
            keywords[{"-k": "kind", "-d": "displacement", "-w": "edges", "-r": "rounding", "-s": "seed"}[word]] = value
    if words[1] == "write":
        return velumir.write_format(velumir.hurricane(), words[2], **keywords)
    data = (fixtures / words[2]).read_bytes()
    return velumir.read_format(data, words[2], order="file", **keywords).tobytes()


def math_of_call(words, fixtures):
    """tablemath's words as the module's function of the operation."""
    keywords, at = {}, 1
    while words[at].startswith("-"):
        if words[at] == "-t":
            keywords["top_down"] = True
            at += 1
        else:
            keywords[{"-w": "edges", "-s": "seed"}[words[at]]] = words[at + 1]
            at += 2
    operation, rest = words[at], words[at + 1:]
    named = {"storm": velumir.hurricane, "smoke": velumir.smoke, "space": velumir.space}
    table = lambda name: named[name]() if name in named else velumir.word(name)  # noqa: E731
    if operation == "then":
        return velumir.then(*map(table, rest), **keywords)
    if operation == "mask":
        return velumir.mask(str(fixtures / "picture.png"), table(rest[1]), table(rest[2]), **keywords)
    if operation in ("invert",):
        return velumir.invert(table(rest[0]), **keywords)
    if operation in ("repeat", "mirror", "scale"):
        return getattr(velumir, operation)(table(rest[1]), rest[0], **keywords)
    if operation == "shift":
        return velumir.shift(table(rest[2]), rest[0], rest[1], **keywords)
    if operation == "blend":
        return velumir.blend(table(rest[1]), table(rest[2]), rest[0], **keywords)
    raise AssertionError(f"no such operation: {operation}")


def output_of_call(words, fixtures):
    if words[0] == "math":
        return velumir.to_bytes(math_of_call(words, fixtures))
    if words[0] == "format":
        return format_of_call(words, fixtures)
    if words[0] == "effect":
        return effect_of_call(words, fixtures).tobytes()
    if words[0] == "flow":
        return flow_of_call(words, fixtures).tobytes()
    if words[0] == "frames":
        table = velumir.hurricane() if words[1] == "storm" else velumir.word(words[1])
        switches = switches_of(words[2:])
        count = switches.pop("frames", 64)
        return velumir.frames(table, switches.pop("picture", None), count, **switches).tobytes()
    if words[0] == "animation":
        table = velumir.hurricane() if words[2] == "storm" else velumir.word(words[2])
        return velumir.preview(table, ending=words[1], **switches_of(words[3:]))
    return table_of_call(words).tobytes()


@pytest.mark.parametrize("name, program, call", read_cases(), ids=[case[0] for case in read_cases()])
def test_the_module_gives_the_programs_bytes(name, program, call, run_program, fixtures):
    assert output_of_call(call, fixtures) == run_program(program)
