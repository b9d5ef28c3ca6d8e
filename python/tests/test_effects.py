"""Effects from statements: tablegen's warnings as warnings, its refusals
with their place in the text, its switches' words."""
import warnings

import numpy
import pytest

import velumir


def refused(*statements, **keywords):
    with pytest.raises(velumir.VelumirError) as raised:
        velumir.effect(*statements, **keywords)
    return raised.value


def test_a_refused_statement_says_where_it_stands_in_its_text():
    cases = [
        # statements, line, column, the first line of tablegen's text
        (("zoom = 1", "rot = sin("), 1, 10, "Unexpected end of expression at position 11 of -e 2: rot = sin("),
        (("a = 1\nb = zz + 1",), 2, 4, 'Unknown name "zz" at position 5 of -e 1: b = zz + 1'),
        (("a = 1; x = 2",), 1, 7, None),
    ]
    for statements, line, column, first_line in cases:
        problem = refused(*statements)
        assert (problem.line, problem.column, problem.status) == (line, column, "refused"), str(problem)
        if first_line is not None:
            text_lines = str(problem).split("\n")
            assert text_lines[0] == first_line
            # The caret stands under the place once "*** " leads, as tablegen prints it.
            assert text_lines[1].index("^") == len("*** " + first_line) - len(statements[-1].split("\n")[-1]) + column


def test_warnings_are_tablegens_and_the_table_is_made_all_the_same():
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        table = velumir.effect("zoon = 2; rot = 0.01")
    assert [str(warning.message) for warning in caught] == ["zoon: assigned but never used; did you mean zoom?"]
    assert caught[0].category is velumir.StatementWarning
    assert table.shape == (204, 320) and not numpy.array_equal(table, velumir.identity())


def test_files_come_before_the_statements_and_switches_are_tablegens_words(tmp_path):
    effect = tmp_path / "half.eff"
    effect.write_text("zoom = 2\n")
    assert numpy.array_equal(velumir.effect("zoom = zoom / 2", files=[str(effect)]), velumir.identity())
    problem = refused("zoom = 1", edges="bounce")
    assert (problem.kind, str(problem)) == ("unknown_edge_rule", 'Unknown edge rule "bounce" for -w: wrap, clamp, zero or self')
    assert refused("zoom = 1", seed=-1).status == "refused"
    missing = refused(files=[str(tmp_path / "none.eff")])
    assert (missing.kind, missing.status, missing.line) == ("effect_file_unreadable", "cannot_use", 0)
    big = tmp_path / "big.eff"
    big.write_text("# " + "x" * 70000 + "\n")
    assert refused(files=[str(big)]).kind == "page_effect_file_too_large"


def test_a_text_tablegen_refuses_before_reading_it():
    problem = refused("zoom = 1\rrot = 0")
    assert problem.status == "refused" and problem.line == 1
