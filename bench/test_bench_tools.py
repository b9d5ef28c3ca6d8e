#!/usr/bin/python3
"""The benchmark's own tools: pairs.py measures in turn and says so in one
row, report.py holds the prose to the tables, callgrind_share.py counts a
library's calls once. Run by ctest (bench_tools_measure_and_check)."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ left in the source folder
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import callgrind_share  # noqa: E402
import pairs  # noqa: E402
import report  # noqa: E402

TEMPLATE = [
    "# Fixture",
    "",
    "{{table: runs}}",
    "",
    "The floor pair takes {{floor | median ms}} ms, the two {{a; b | ratio median}} times the floor,",
    "a {{a / b | instructions}} times b's instructions, {{a | instructions | M}} million; a {{runs: a | peak KiB | MiB}} MiB.",
    "",
    "{{scripts}}",
]
RUNS_TABLE = [
    "| run | median ms | ratio median | instructions | peak KiB |",
    "|---|---:|---:|---:|---:|",
    "| floor | 1.02 | 1.00 | 130000 | 1100 |",
    "| a | 2.50 | 2.45 | 5200000 | 4300 |",
    "| b | 1.30 | 1.27 | 2600000 | 1300 |",
]
SCRIPT_OUTPUT = ["## Other", "", "| run | peer | ratio median |", "|---|---|---:|", "| other run | floor | 3.10 |",
                 "", "A paragraph the script printed: 9.99."]
SCRIPT_TEMPLATE = ["The other run takes {{other run | ratio median}} times the floor."]


def assembled(bench_folder, template=TEMPLATE, tables=None, blocks=None):
    return report.assemble(template, tables or {"runs": RUNS_TABLE},
                           blocks if blocks is not None else [("other_pairs.sh", SCRIPT_OUTPUT)], bench_folder)


def replaced(lines, old, new):
    hits = [i for i, line in enumerate(lines) if old in line]
    assert len(hits) == 1, f"{old!r} is in {len(hits)} lines of the fixture"
    changed = list(lines)
    changed[hits[0]] = changed[hits[0]].replace(old, new)
    return changed


class ReportTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        with open(os.path.join(self.folder.name, "other_pairs.md"), "w", encoding="utf-8") as file:
            file.write("\n".join(SCRIPT_TEMPLATE) + "\n")
        self.report = assembled(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def problems_of(self, lines):
        """The check's problems for a report (an error of the report counts as one)."""
        try:
            tables, blocks = report.read_report(lines)
            expected = report.assemble(TEMPLATE, tables, blocks, self.folder.name)
        except report.ReportError as problem:
            return [str(problem)]
        return report.differences(expected, lines, "fixture")

    def test_figures_come_from_their_cells(self):
        text = " ".join(" ".join(self.report).split())
        for expected in ("takes 1.02 ms", "the two 1.27 to 2.45 times", "a 2.00 times b's", "5.2 million",
                         "a 4.2 MiB", "takes 3.10 times the floor", "<!-- table: runs -->",
                         "<!-- made by bench/other_pairs.sh -->", "<!-- end of bench/other_pairs.sh -->"):
            self.assertIn(expected, text)

    def test_the_check_sees_what_moved(self):
        cases = [
            ("the report as made", lambda r: r, False),
            ("a figure of the prose edited", lambda r: replaced(r, "takes 1.02 ms", "takes 2.7 ms"), True),
            ("a quoted cell edited", lambda r: replaced(r, "| floor | 1.02 |", "| floor | 4.57 |"), True),
            ("a cell the prose does not quote", lambda r: replaced(r, "| floor | 1.02 | 1.00 |",
                                                                  "| floor | 1.02 | 0.99 |"), False),
            ("a quoted row gone", lambda r: [line for line in r if not line.startswith("| b |")], True),
            ("a sentence added by hand", lambda r: r + ["It takes about 17 ms."], True),
            ("the script's own text", lambda r: replaced(r, "printed: 9.99.", "printed: 8.88."), False),
            ("a figure of the script's template", lambda r: replaced(r, "takes 3.10 times", "takes 2.00 times"), True),
            ("the cell the script's template quotes", lambda r: replaced(r, "| other run | floor | 3.10 |",
                                                                          "| other run | floor | 2.00 |"), True),
            ("a table's mark gone", lambda r: [line for line in r if line != "<!-- table: runs -->"], True),
            ("a script's end mark gone", lambda r: [line for line in r if not line.startswith("<!-- end of")], True),
        ]
        for name, change, fails in cases:
            with self.subTest(name):
                self.assertEqual(bool(self.problems_of(change(self.report))), fails)

    def test_templates_that_cannot_be_made(self):
        cases = [
            ("a figure typed into the prose", TEMPLATE + ["It takes about 2.7 ms."], {"runs": RUNS_TABLE}),
            ("a row no table has", TEMPLATE + ["{{c | median ms}}"], {"runs": RUNS_TABLE}),
            ("a column the table lacks", TEMPLATE + ["{{a | mean ms}}"], {"runs": RUNS_TABLE}),
            ("a row in two tables, unnamed", TEMPLATE + ["{{table: again}}", "{{a | median ms}}"],
             {"runs": RUNS_TABLE, "again": RUNS_TABLE}),
            ("a table not measured", TEMPLATE + ["{{table: missing}}"], {"runs": RUNS_TABLE}),
            ("a cell that is no number, formatted", TEMPLATE + ["{{a | run | M}}"], {"runs": RUNS_TABLE}),
        ]
        for name, template, tables in cases:
            with self.subTest(name):
                with self.assertRaises(report.ReportError):
                    assembled(self.folder.name, template, tables)

    def test_a_script_row_of_the_same_name_leaves_the_prose_alone(self):
        output = ["| run | peer | median ms |", "|---|---|---:|", "| a | floor | 9.00 |"]
        own_template = ["Its own a: {{a | median ms}}."]
        with open(os.path.join(self.folder.name, "same_pairs.md"), "w", encoding="utf-8") as file:
            file.write("\n".join(own_template) + "\n")
        text = " ".join(" ".join(assembled(self.folder.name, blocks=[("same_pairs.sh", output)])).split())
        self.assertIn("a 2.00 times b's", text)
        self.assertIn("Its own a: 9.00.", text)

    def test_verdicts_follow_the_figures(self):
        cases = [
            ("{{a; b | ratio median | <= 2.5 ? within : beyond}}", "within"),
            ("{{a; b | ratio median | < 2.45 ? within : beyond}}", "beyond"),
            ("{{floor | instructions | > 130000 ? more : no more}}", "no more"),
        ]
        for template, expected in cases:
            with self.subTest(template):
                self.assertEqual(assembled(self.folder.name, [template], blocks=[]), [expected])

    def test_prose_is_filled_again_and_the_rest_kept(self):
        long_item = "- " + " ".join(["word"] * 30)
        template = ["# A heading that is longer than the width of the prose and stays on its line of text",
                    "", "short", "line", "", long_item, "  {{a | median ms}}", "- next", "",
                    "| a literal | table |", "|---|---|", "", "```", "code   as it is", "```"]
        lines = assembled(self.folder.name, template, blocks=[])
        self.assertEqual(lines[0], template[0])
        self.assertEqual(lines[2], "short line")
        self.assertTrue(all(len(line) <= 80 for line in lines[1:]))
        item_end = lines.index("- next")
        self.assertTrue(lines[4].startswith("- word"))
        self.assertTrue(all(line.startswith("  ") for line in lines[5:item_end]))
        self.assertTrue(lines[item_end - 1].endswith(" 2.50"))
        self.assertEqual(lines[item_end + 1:item_end + 4], ["", "| a literal | table |", "|---|---|"])
        self.assertEqual(lines[-3:], ["```", "code   as it is", "```"])

    def test_figures_in_code_and_ranges_of_equal_cells(self):
        template = ["Run `tablemath scale -1.5` twice: {{a; a | median ms}} ms."]
        self.assertEqual(assembled(self.folder.name, template, blocks=[]),
                         ["Run `tablemath scale -1.5` twice: 2.50 ms."])


class PairsTest(unittest.TestCase):
    def test_the_two_run_in_turn(self):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "log")
            pairs.measure(("a", f"sh -c 'echo a >>{log}'"), ("b", f"sh -c 'echo b >>{log}'"), runs=3, warmup=1)
            with open(log, encoding="utf-8") as file:
                self.assertEqual(file.read().split(), ["a", "b"] * 4)

    def test_one_row_of_every_column(self):
        cases = [(False, False), (True, False), (False, True)]
        for with_instructions, with_memory in cases:
            with self.subTest(instructions=with_instructions, memory=with_memory):
                cells = pairs.measure(("true", "true"), ("also true", "/bin/true"), runs=3, warmup=0,
                                      with_instructions=with_instructions, with_memory=with_memory)
                names = pairs.columns(with_instructions, with_memory)
                self.assertEqual(len(cells), len(names))
                self.assertEqual(cells[:3], ["true", "also true", "3"])
                for cell in cells[3:]:
                    self.assertGreater(float(cell), 0)
                header = pairs.header_lines(with_instructions, with_memory)
                self.assertEqual(report.split_cells(header[0]), names)

    def test_runs_that_cannot_be_measured(self):
        cases = [
            ("a run that fails", ("false", "false"), {}),
            ("a peer that fails", ("true", "true"), {"peer_status": 3}),
            ("a program that is not there", ("missing", "no-such-program-here x"), {}),
            ("no timed couple", ("true", "true"), {"runs": 0}),
        ]
        for name, run, options in cases:
            with self.subTest(name):
                arguments = {"runs": 2, "warmup": 0, **options}
                with self.assertRaises(pairs.MeasureError):
                    pairs.measure(run, ("true", "true"), **arguments)

    def test_the_processors_are_given_back(self):
        before = os.sched_getaffinity(0)
        pairs.measure(("true", "true"), ("true", "true"), runs=1, warmup=0, cpus={min(before)})
        self.assertEqual(os.sched_getaffinity(0), before)
        self.assertEqual(pairs.parse_cpus("0,2-3"), {0, 2, 3})
        self.assertIsNone(pairs.parse_cpus(""))


class CallgrindShareTest(unittest.TestCase):
    def test_calls_from_the_program_only(self):
        profile = [
            "events: Ir", "ob=(1) /fixture/program", "fl=(1) main.c", "fn=(1) main", "0 100",
            "cob=(2) /usr/lib/libimagequant.so.0", "cfn=(2) liq_quantize", "calls=1 0", "0 500",
            "cob=(3) /usr/lib/libgomp.so.1", "cfn=(3) GOMP_parallel", "calls=1 0", "0 50",
            "ob=(3)", "fn=(3)", "0 10",
            # OpenMP's thread starting the library's loop: already in the 500.
            "cob=(2)", "cfn=(4) liq_loop", "calls=1 0", "0 40",
            "ob=(2)", "fn=(2)", "0 460",
            "totals: 700",
        ]
        self.assertEqual(callgrind_share.share_of_library(profile, "/fixture/program", "libimagequant"), (500, 700))
        self.assertEqual(callgrind_share.share_of_library(profile, "/fixture/program", "libgomp"), (50, 700))


if __name__ == "__main__":
    unittest.main(verbosity=1)
