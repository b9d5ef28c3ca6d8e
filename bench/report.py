#!/usr/bin/python3
"""BENCHMARKS.md from its template and its tables, and the check that its prose is its tables'.

    bench/report.py assemble TEMPLATE TABLES SCRIPTS   prints the report
    bench/report.py check TEMPLATE REPORT              fails when REPORT is not what TEMPLATE
                                                       and REPORT's own tables give
    bench/report.py refresh TEMPLATE REPORT            writes REPORT's prose again from TEMPLATE
                                                       and REPORT's own tables (after an edit of
                                                       the prose, without measuring again)

The template (bench/report.md.in) is the report's prose. A line
"{{table: NAME}}" stands for the table that bench/run.sh measured into
TABLES/NAME.md; the line "{{scripts}}" for what every bench/NAME_pairs.sh
printed (SCRIPTS/NAME_pairs.sh.out), each followed by its own template
bench/NAME_pairs.md where there is one. Anywhere else a figure is quoted
from a table, never written by hand:

    {{ROW | COLUMN}}               the cell as the table has it
    {{ROW | COLUMN | FORMAT}}      the cell as a number: M (millions, one decimal),
                                   G (billions, two decimals), MiB (a KiB cell in MiB,
                                   one decimal), % (a fraction in per cent), or 0 to 3
                                   decimals
    {{ROW; ROW; ... | COLUMN}}     the least and the largest of the cells: "1.4 to 1.9"
    {{ROW / ROW | COLUMN}}         the first cell over the second (two decimals)
    {{TABLE: ROW | COLUMN}}        the row of that table, where several tables have the
                                   row and the column
    {{ROW; ... | COLUMN | <= 4000000 ? under : over}}
                                   a verdict: the first words when every cell holds to
                                   the bound (<, <=, >, >=), the second otherwise, so
                                   that a claim of "met" cannot outlive its figures

A ROW is the text of a row's first cell, a COLUMN the text of a header
cell. The report marks each table with "<!-- table: NAME -->" and each
script's part with "<!-- made by bench/NAME_pairs.sh -->" ... "<!-- end of
... -->", so that the check can read the tables back and put the prose
together again: a figure edited by hand in the prose or in a table, a row
gone that the prose quotes, or a decimal number typed into the template is
a failure.
"""

import os
import re
import sys
import textwrap

TABLE_SLOT = re.compile(r"^\{\{table:\s*([\w.-]+)\s*\}\}$")
SCRIPTS_SLOT = "{{scripts}}"
PLACEHOLDER = re.compile(r"\{\{(.+?)\}\}")
TABLE_MARK = re.compile(r"^<!-- table: ([\w.-]+) -->$")
SCRIPT_START = re.compile(r"^<!-- made by bench/([\w.-]+\.sh) -->$")
SCRIPT_TEMPLATE = re.compile(r"^<!-- bench/([\w.-]+\.md) -->$")
SCRIPT_END = re.compile(r"^<!-- end of bench/([\w.-]+\.sh) -->$")
HAND_FIGURE = re.compile(r"\d+\.\d+")
VERDICT = re.compile(r"^(<=|<|>=|>)\s*([0-9.]+)\s*\?(.*):(.*)$")


class ReportError(Exception):
    pass


def split_cells(line):
    body = line.strip()
    if body.startswith("|"):
        body = body[1:]
    if body.endswith("|"):
        body = body[:-1]
    return [cell.strip() for cell in re.split(r"(?<!\\)\|", body)]


def parse_table(lines):
    """Markdown table lines -> (columns, rows); the second line is the alignment row."""
    if len(lines) < 2:
        raise ReportError(f"a table of fewer than two lines: {lines}")
    return split_cells(lines[0]), [split_cells(line) for line in lines[2:]]


def tables_in(lines, base_name):
    """Every table among free lines, named base_name, base_name.2, ..."""
    found, run = [], []
    for line in lines + [""]:
        if line.startswith("|"):
            run.append(line)
        elif run:
            found.append(run)
            run = []
    return {(base_name if i == 0 else f"{base_name}.{i + 1}"): parse_table(table) for i, table in enumerate(found)}


def number(text, where):
    try:
        return float(text.replace(",", ""))
    except ValueError:
        raise ReportError(f"{where}: {text!r} is not a number") from None


def formatted(value, form):
    scales = {"M": (1e-6, 1), "G": (1e-9, 2), "MiB": (1 / 1024, 1), "%": (100, 0)}
    if form in scales:
        scale, digits = scales[form]
    elif form in ("0", "1", "2", "3"):
        scale, digits = 1, int(form)
    else:
        raise ReportError(f"unknown format {form!r}")
    return "%.*f" % (digits, value * scale)


def cell(tables, table_name, row, column, where, own=()):
    """A cell's text. Unless a table is named, the row is looked for in the
    quoting part's own tables first (own), then in all of them, so that a
    script's row of the same name does not make the report's prose ambiguous."""
    if table_name:
        return cell_among(tables, [table_name], row, column, where)
    mine = [name for name in own if name in tables]
    if mine:
        try:
            return cell_among(tables, mine, row, column, where)
        except ReportError as problem:
            if "no row" not in str(problem):
                raise
    return cell_among(tables, sorted(tables), row, column, where)


def cell_among(tables, candidates, row, column, where):
    table_name = candidates[0] if len(candidates) == 1 else ""
    hits = []
    for name in candidates:
        columns, rows = tables[name]
        for cells in rows:
            if cells and cells[0] == row:
                if column not in columns:
                    if table_name:
                        raise ReportError(f"{where}: table {name} has no column {column!r}")
                    continue  # a row of that name in a table of other figures
                index = columns.index(column)
                if index >= len(cells):
                    raise ReportError(f"{where}: row {row!r} of table {name} has no cell {column!r}")
                hits.append((name, cells[index]))
    if not hits:
        raise ReportError(f"{where}: no row {row!r} with a column {column!r}"
                          + (f" in table {table_name}" if table_name else ""))
    if len(hits) > 1:
        raise ReportError(f"{where}: row {row!r} is in tables {', '.join(h[0] for h in hits)}: name one")
    return hits[0][1]


def render_placeholder(text, tables, where, own=()):
    parts = [part.strip() for part in text.split("|")]
    if len(parts) not in (2, 3):
        raise ReportError(f"{where}: {{{{{text}}}}} is not ROW | COLUMN [| FORMAT]")
    rows, column = parts[0], parts[1]
    form = parts[2] if len(parts) == 3 else ""
    table_name = ""
    prefix, colon, rest = rows.partition(":")
    if colon and prefix.strip() in tables:
        table_name, rows = prefix.strip(), rest.strip()
    if " / " in rows:
        over, under = (cell(tables, table_name, row.strip(), column, where, own) for row in rows.split(" / "))
        return formatted(number(over, where) / number(under, where), form or "2")
    names = [row.strip() for row in rows.split(";")]
    cells = [cell(tables, table_name, row, column, where, own) for row in names]
    verdict = VERDICT.match(form)
    if verdict:
        bound = float(verdict.group(2))
        holds = {"<": lambda v: v < bound, "<=": lambda v: v <= bound,
                 ">": lambda v: v > bound, ">=": lambda v: v >= bound}[verdict.group(1)]
        met = all(holds(number(text, where)) for text in cells)
        return (verdict.group(3) if met else verdict.group(4)).strip()
    if len(cells) == 1:
        return formatted(number(cells[0], where), form) if form else cells[0]
    values = sorted(number(text, where) for text in cells)
    if form:
        low, high = formatted(values[0], form), formatted(values[-1], form)
    else:
        by_value = {number(text, where): text for text in cells}
        low, high = by_value[values[0]], by_value[values[-1]]
    return low if low == high else f"{low} to {high}"


def render_line(line, tables, where, own=()):
    return PLACEHOLDER.sub(lambda match: render_placeholder(match.group(1), tables, where, own), line)


def hand_figures(template_lines, template_name):
    """Decimal numbers typed into a template's prose (outside placeholders, code and comments)."""
    problems = []
    for number_of_line, line in enumerate(template_lines, 1):
        bare = PLACEHOLDER.sub("", line)
        bare = re.sub(r"`[^`]*`", "", bare)
        bare = re.sub(r"<!--.*?-->", "", bare)
        for figure in HAND_FIGURE.findall(bare):
            problems.append(f"{template_name}:{number_of_line}: {figure} is typed by hand; quote it from its "
                            f"table as {{{{row | column}}}}")
    return problems


def reflowed(lines, width=80):
    """The prose's paragraphs and list items filled to the width again, now
    that their figures are in; headings, marks, tables and code as they are."""
    out, words, item = [], [], False

    def flush():
        nonlocal words, item
        if words:
            text = " ".join(words)
            out.extend(textwrap.wrap(text, width, initial_indent="- " if item else "",
                                     subsequent_indent="  " if item else "",
                                     break_long_words=False, break_on_hyphens=False))
        words, item = [], False

    fenced = False
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("```"):
            flush()
            fenced = not fenced
            out.append(line)
        elif fenced or not stripped or stripped.startswith(("#", "<!--", "|")):
            flush()
            out.append(line)
        elif line.startswith("- "):
            flush()
            item = True
            words = line[2:].split()
        else:
            words += line.split()
    flush()
    return out


def read_lines(path):
    with open(path, encoding="utf-8") as file:
        return file.read().splitlines()


def script_template(bench_folder, script):
    path = os.path.join(bench_folder, script[:-len(".sh")] + ".md")
    return (os.path.basename(path), read_lines(path)) if os.path.exists(path) else None


def assemble(template_lines, tables, blocks, bench_folder, template_name="report.md.in"):
    """The report: the template's prose with the tables and every script's block put in.
    tables: NAME -> table lines; blocks: [(script, output lines)] in order."""
    problems = hand_figures(template_lines, template_name)
    for script, _ in blocks:
        own = script_template(bench_folder, script)
        if own:
            problems += hand_figures(own[1], own[0])
    if problems:
        raise ReportError("\n".join(problems))
    lookup = {}
    for name, lines in tables.items():
        lookup[name] = parse_table(lines)
    owned_by = {}
    for script, output in blocks:
        found = tables_in(output, script[:-len(".sh")])
        lookup.update(found)
        owned_by[script] = list(found)
    report, prose = [], []
    for number_of_line, line in enumerate(template_lines, 1):
        where = f"{template_name}:{number_of_line}"
        slot = TABLE_SLOT.match(line.strip())
        if slot or line.strip() == SCRIPTS_SLOT:
            report += reflowed(prose)
            prose = []
        if slot:
            name = slot.group(1)
            if name not in tables:
                raise ReportError(f"{where}: no table {name} has been measured (run bench/run.sh)")
            report += [f"<!-- table: {name} -->"] + tables[name]
        elif line.strip() == SCRIPTS_SLOT:
            for script, output in blocks:
                report += [f"<!-- made by bench/{script} -->"] + output
                own = script_template(bench_folder, script)
                if own:
                    report.append(f"<!-- bench/{own[0]} -->")
                    report += reflowed([render_line(text, lookup, f"{own[0]}:{n}", owned_by[script])
                                        for n, text in enumerate(own[1], 1)])
                report.append(f"<!-- end of bench/{script} -->")
        else:
            prose.append(render_line(line, lookup, where, list(tables)))
    return report + reflowed(prose)


def read_report(report_lines):
    """The tables and the scripts' blocks of a report, as assemble() takes them."""
    tables, blocks = {}, []
    i = 0
    while i < len(report_lines):
        line = report_lines[i]
        mark, start = TABLE_MARK.match(line), SCRIPT_START.match(line)
        if mark:
            i += 1
            table = []
            while i < len(report_lines) and report_lines[i].startswith("|"):
                table.append(report_lines[i])
                i += 1
            if mark.group(1) in tables:
                raise ReportError(f"table {mark.group(1)} is in the report twice")
            tables[mark.group(1)] = table
            continue
        if start:
            script, output = start.group(1), []
            i += 1
            while i < len(report_lines) and not SCRIPT_END.match(report_lines[i]):
                if SCRIPT_TEMPLATE.match(report_lines[i]):
                    while i < len(report_lines) and not SCRIPT_END.match(report_lines[i]):
                        i += 1
                    break
                output.append(report_lines[i])
                i += 1
            if i == len(report_lines) or SCRIPT_END.match(report_lines[i]).group(1) != script:
                raise ReportError(f"the part made by bench/{script} has no end mark of its own")
            blocks.append((script, output))
        i += 1
    return tables, blocks


def differences(expected, actual, report_name):
    """Line by line, where the report is not what its template and tables give."""
    problems = []
    for n in range(max(len(expected), len(actual))):
        want = expected[n] if n < len(expected) else "(nothing)"
        have = actual[n] if n < len(actual) else "(nothing)"
        if want != have:
            problems.append(f"{report_name}:{n + 1}: the report says\n    {have}\n  where its template and "
                            f"tables give\n    {want}")
            if len(problems) == 5:
                problems.append("(and maybe more; the report has moved from its template or its tables)")
                break
    return problems


def check(template_path, report_path):
    template_lines, report_lines = read_lines(template_path), read_lines(report_path)
    tables, blocks = read_report(report_lines)
    expected = assemble(template_lines, tables, blocks, os.path.dirname(template_path),
                        os.path.basename(template_path))
    return differences(expected, report_lines, os.path.basename(report_path))


def main(arguments):
    if len(arguments) == 4 and arguments[0] == "assemble":
        template_path, tables_folder, scripts_folder = arguments[1:]
        tables = {name[:-len(".md")]: read_lines(os.path.join(tables_folder, name))
                  for name in sorted(os.listdir(tables_folder)) if name.endswith(".md")}
        blocks = [(name[:-len(".out")], read_lines(os.path.join(scripts_folder, name)))
                  for name in sorted(os.listdir(scripts_folder)) if name.endswith(".sh.out")]
        print("\n".join(assemble(read_lines(template_path), tables, blocks, os.path.dirname(template_path),
                                 os.path.basename(template_path))))
        return 0
    if len(arguments) == 3 and arguments[0] == "check":
        problems = check(arguments[1], arguments[2])
        if problems:
            print("\n".join(problems))
            print(f"Edit the prose in {arguments[1]}, then bench/report.py refresh {arguments[1]} {arguments[2]}; "
                  f"edit no figure by hand: bench/run.sh measures them.")
            return 1
        print(f"{arguments[2]}: every figure in its prose is its tables'.")
        return 0
    if len(arguments) == 3 and arguments[0] == "refresh":
        tables, blocks = read_report(read_lines(arguments[2]))
        report = assemble(read_lines(arguments[1]), tables, blocks, os.path.dirname(arguments[1]),
                          os.path.basename(arguments[1]))
        # Whole or not at all: a new file beside the report, renamed over it.
        partial = arguments[2] + ".partial"
        with open(partial, "w", encoding="utf-8") as file:
            file.write("\n".join(report) + "\n")
        os.replace(partial, arguments[2])
        return 0
    print(__doc__.split("\n\n")[1])
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (ReportError, OSError) as problem:
        print(f"report.py: {problem}")
        sys.exit(1)
