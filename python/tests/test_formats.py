"""The files of other tools in memory: a round trip gives every entry back
where the format holds it, numpy reads what the module writes, and what
tableconvert refuses is refused in its words."""
import io
import subprocess

import numpy
import pytest

import velumir
from conftest import plain_environment


def test_exact_formats_give_every_entry_back_and_numpy_reads_them():
    storm = velumir.hurricane(200, slow="xy")
    for ending, keywords in ((".tab", {}), (".npy", {}), (".npy", {"kind": "field"}), (".flo", {}), (".png", {})):
        data = velumir.write_format(storm, ending, **keywords)
        back = velumir.read_format(data, ending)
        assert numpy.array_equal(back, storm), (ending, keywords)
    entries = numpy.load(io.BytesIO(velumir.write_format(storm, ".npy")))
    assert entries.dtype == numpy.uint16 and numpy.array_equal(entries, storm[::-1])  # the entries keep file order
    field = numpy.load(io.BytesIO(velumir.write_format(storm, ".npy", kind="field")))
    assert field.shape == (204, 320, 2) and field.dtype == numpy.float32


def tableconvert_refusal(build, *words):
    """The line after "*** " that tableconvert refuses its words with."""
    done = subprocess.run([str(build / "tableconvert" / "tableconvert"), *words], capture_output=True, text=True,
                          env=plain_environment())
    return done.stdout.splitlines()[0].removeprefix("*** ")


def test_what_tableconvert_refuses_is_refused(build):
    storm = velumir.hurricane()
    cases = [
        # The formats' list comes from their rows: the program's words.
        (lambda: velumir.write_format(storm, ".bmp"), "format_unknown_extension", "refused",
         tableconvert_refusal(build, "identity", ".bmp")),
        (lambda: velumir.read_format(b"not numpy", ".npy"), "npy_wrong_magic", "cannot_use",
         ".npy is no numpy file: wrong magic number"),
        (lambda: velumir.write_format(storm, ".npy", kind="both"), "convert_unknown_kind", "refused",
         'Unknown kind "both" for -k: entries or field'),
        (lambda: velumir.write_format(storm, ".png", displacement="-3"), "displacement_scale_refused", "refused",
         'Scale "-3" for -d is no number above 0 and at most 32768'),
        (lambda: velumir.read_format(b"", "empty.tab"), None, "cannot_use", None),
    ]
    for call, kind, status, text in cases:
        with pytest.raises(velumir.VelumirError) as raised:
            call()
        assert raised.value.status == status and kind in (None, raised.value.kind), str(raised.value)
        if text is not None:
            assert str(raised.value) == text
