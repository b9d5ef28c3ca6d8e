"""The algebra's questions and refusals: period and compare as tablemath
answers them, and tablemath's words for what it refuses."""
import re
import subprocess

import pytest

import velumir
from conftest import plain_environment


def test_period_and_compare_are_tablemath_s_answers(build, tmp_path):
    storm, smoke = velumir.hurricane(), velumir.smoke()
    velumir.write(storm, str(tmp_path / "storm.tab"))
    velumir.write(smoke, str(tmp_path / "smoke.tab"))
    run = lambda *words: subprocess.run([str(build / "tablemath" / "tablemath"), *words], capture_output=True,  # noqa: E731
                                        text=True, env=plain_environment())
    said = run("period", str(tmp_path / "storm.tab")).stdout
    lead_in, cycle = (int(re.search(rf"{what}: (\d+) frames", said).group(1)) for what in ("Lead-in", "Cycle"))
    assert velumir.period(storm) == (lead_in, cycle)
    # A permutation's cycle is exact however large: a Python int.
    lead, long_cycle = velumir.period(velumir.then(velumir.word("flip-xy"), velumir.shift(velumir.identity(), 1, 0)))
    assert isinstance(long_cycle, int) and lead == 0
    compared = run("compare", str(tmp_path / "storm.tab"), str(tmp_path / "smoke.tab"))
    figures = velumir.compare(storm, smoke)
    assert compared.returncode == 1 and str(figures["differing"]) in compared.stdout
    assert velumir.compare(storm, storm.copy()) == {"differing": 0, "mean_distance": 0.0, "longest_distance": 0.0,
                                                    "first": None}


def test_tablemath_s_refusals_in_its_words():
    storm = velumir.hurricane()
    cases = [
        (lambda: velumir.repeat(storm, 0), "math_repeat_count", 'Count "0" for repeat is no whole number from 1 to 10000'),
        (lambda: velumir.mirror(storm, "z"), "math_mirror_axis", 'Unknown axis "z" for mirror: x, y or xy'),
        (lambda: velumir.shift(storm, 320, 0), "math_shift_columns", None),
        (lambda: velumir.scale(storm, 1e-7), "math_scale_factor", None),
        (lambda: velumir.blend(storm, storm, 101), "math_blend_share", None),
        (lambda: velumir.then(storm, edges="bounce"), "unknown_edge_rule", None),
        (lambda: velumir.mask("/no/such.png", storm, storm), "cannot_open", "Failed to open mask picture /no/such.png"),
    ]
    for call, kind, text in cases:
        with pytest.raises(velumir.VelumirError) as raised:
            call()
        assert raised.value.kind == kind, str(raised.value)
        if text is not None:
            assert str(raised.value) == text
