"""The house's sizes: no product source over 600 lines, and no function
over 80 (code vendored from elsewhere aside: core/maths/musl). A function
is found by its braces: a body opened right after a parameter list (or a
lambda's arrow) outside any other function, counted from the line of its
opening brace to the line of its closing one.

Run by CTest with Debian's python3 as: check_source_sizes.py BUILD_DIRECTORY
"""
import os
import re
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The product: everything but the tests, the fuzz targets, the benchmarks,
# the documents and vendored code: the layers and the rest of the house
# here, and every program's folder as the build lists them (programs.txt,
# from TABLES_PROGRAMS), so that a new program is checked without a line here.
HOUSE = ["core", "io", "pictures", "formats", "common", "page", "engine", "completions", "lib", "python", "npm",
         "cmake", "scripts"]
VENDORED = [os.path.join("core", "maths", "musl")]
LONGEST_FILE = 600
LONGEST_FUNCTION = 80
CODE = (".cpp", ".hpp", ".h", ".c", ".js", ".mjs", ".cjs", ".ts")
TEXT = CODE + (".html", ".css", ".py", ".cmake", ".sh", ".txt")


def blanked(text, javascript):
    """The text with comments, strings and characters turned into spaces,
    line ends kept, so that braces inside them do not count."""
    out = []
    i = 0
    n = len(text)
    quotes = "\"'`" if javascript else "\"'"
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.extend(ch if ch == "\n" else " " for ch in text[i:end])
            i = end
        elif not javascript and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            delimiter = text[i + 2:text.index("(", i + 2)]
            end = text.find(")" + delimiter + '"', i)
            end = n if end < 0 else end + len(delimiter) + 2
            out.extend(ch if ch == "\n" else " " for ch in text[i:end])
            i = end
        elif c in quotes:
            j = i + 1
            while j < n and text[j] != c and (text[j] != "\n" or c == "`"):
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.extend(ch if ch == "\n" else " " for ch in text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


OPENS_A_SCOPE = re.compile(r"\b(namespace|struct|class|union|enum)\b|extern\s*$")
AFTER_PARAMETERS = re.compile(r"(\)|=>)\s*(const|noexcept|override|final|mutable|->\s*[\w:<>,\s\*&]+|\s)*$")


def long_functions(text, javascript):
    """(first line, lines) of each function longer than LONGEST_FUNCTION."""
    code = blanked(text, javascript)
    found = []
    stack = []  # one entry per open brace: "scope", "function" (with its line) or "block"
    statement_start = 0
    for i, c in enumerate(code):
        if c == "{":
            before = code[statement_start:i]
            inside_function = any(kind == "function" for kind, _ in stack)
            if not inside_function and OPENS_A_SCOPE.search(before) and not AFTER_PARAMETERS.search(before):
                stack.append(("scope", 0))
            elif not inside_function and AFTER_PARAMETERS.search(before):
                stack.append(("function", code.count("\n", 0, i) + 1))
            else:
                stack.append(("block", 0))
            statement_start = i + 1
        elif c == "}":
            if stack:
                kind, line = stack.pop()
                if kind == "function":
                    lines = code.count("\n", 0, i) + 1 - line + 1
                    if lines > LONGEST_FUNCTION:
                        found.append((line, lines))
            statement_start = i + 1
        elif c == ";":
            statement_start = i + 1
    return found


def product_folders(build):
    with open(os.path.join(build, "programs.txt"), encoding="utf-8") as listed:
        programs = [line.strip() for line in listed if line.strip()]
    return HOUSE + programs


def product_files(build):
    for folder in product_folders(build):
        top = os.path.join(SOURCE, folder)
        for directory, _, names in os.walk(top):
            relative = os.path.relpath(directory, SOURCE)
            if any(relative == v or relative.startswith(v + os.sep) for v in VENDORED):
                continue
            if "node_modules" in relative.split(os.sep):
                continue
            for name in sorted(names):
                if name.endswith(TEXT):
                    yield os.path.join(directory, name)


def main():
    faults = []
    checked = 0
    for path in product_files(sys.argv[1]):
        text = open(path, encoding="utf-8", errors="replace").read()
        shown = os.path.relpath(path, SOURCE)
        lines = text.count("\n") + (0 if text.endswith("\n") or not text else 1)
        checked += 1
        if lines > LONGEST_FILE:
            faults.append("%s: %d lines, more than %d" % (shown, lines, LONGEST_FILE))
        if path.endswith(CODE):
            for line, length in long_functions(text, not path.endswith((".cpp", ".hpp", ".h", ".c"))):
                faults.append("%s:%d: a function of %d lines, more than %d" % (shown, line, length, LONGEST_FUNCTION))
    print("%d product files checked" % checked)
    if faults:
        print("\n".join(faults))
        sys.exit(1)


if __name__ == "__main__":
    main()
