"""What the module's tests share: the build folder (VELUMIR_BUILD), whose
programs make the bytes the module must give, and the same-bytes table."""
import os
import pathlib
import shlex
import subprocess
import sys

import pytest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
CASES = SOURCE / "tests" / "check_library_cases.txt"
PICTURE = SOURCE / "docs" / "colour-start.png"
sys.path.insert(0, str(SOURCE / "tests"))
from check_library_same_bytes import make_fixtures, plain_environment  # noqa: E402,F401  as the C side has them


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


@pytest.fixture(scope="session")
def fixtures(tmp_path_factory, build):
    """The inputs the cases name: pictures, a clip, effect files, fields."""
    return make_fixtures(tmp_path_factory.mktemp("fixtures"), str(build))


@pytest.fixture
def run_program(build, tmp_path, fixtures):
    """What a program writes for its words: OUT stands for its output, TABLE
    for hurricanegen's table of its defaults, PICTURE, FIRST, SECOND and
    CLIP for the fixtures. A folder's frames are their pixels (Pillow
    decodes them), one after another."""
    def run(words):
        table = tmp_path / "table.tab"
        subprocess.run([str(build / "hurricanegen" / "hurricanegen"), str(table)], check=True,
                       stdout=subprocess.DEVNULL, env=plain_environment())
        out = str(tmp_path / "program")
        names = {"OUT": out, "TABLE": str(table), "PICTURE": f"{fixtures}/picture.png",
                 "FIRST": f"{fixtures}/first.png", "SECOND": f"{fixtures}/second.png", "CLIP": f"{fixtures}/clip.mp4",
                 "FIXTURES": str(fixtures)}
        for mark, name in names.items():
            words = [word.replace(mark, name) for word in words]
        subprocess.run([str(build / words[0] / words[0])] + words[1:], check=True, stdout=subprocess.DEVNULL,
                       env=plain_environment())
        written = pathlib.Path(next(word for word in words if word == out or word.startswith((out + ".", out + "/"))))
        if written.is_dir():
            from PIL import Image
            return b"".join(Image.open(frame).convert("RGB").tobytes() for frame in sorted(written.iterdir()))
        return written.read_bytes()
    return run
