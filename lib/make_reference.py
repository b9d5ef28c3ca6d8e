#!/usr/bin/python3
"""Writes the library's reference (docs/library-reference.md) from its own
words: the comment above each function of the C headers
(lib/include/velumir/*.h), the docstring of each function of the Python
module (imported from a build folder) and the comment above each function
of the npm package's declarations (npm/index.d.ts). A function without
them is an error: every function has its entry.

    lib/make_reference.py BUILD_FOLDER > docs/library-reference.md

tests/check_library_reference.py holds the file to what this writes.
"""
import importlib
import pathlib
import re
import sys

SOURCE = pathlib.Path(__file__).resolve().parents[1]
HEADERS = SOURCE / "lib" / "include" / "velumir"
DECLARATIONS = SOURCE / "npm" / "index.d.ts"


class Undocumented(Exception):
    pass


def comment_text(comment):
    """The words of a /* ... */ or /** ... */ comment, one paragraph a blank line."""
    body = re.sub(r"^/\*\*?|\*/$", "", comment.strip())
    lines = [re.sub(r"^\s*\*? ?", "", line).rstrip() for line in body.splitlines()]
    return "\n".join(lines).strip()


def c_entries(text):
    """(declaration, comment) of every VELUMIR_API function, in order."""
    entries = []
    pattern = re.compile(r"(/\*(?:[^*]|\*(?!/))*\*/)?\s*(VELUMIR_API [^;]*\);)", re.S)
    for found in pattern.finditer(text):
        comment, declaration = found.group(1), " ".join(found.group(2).split())
        if not comment or text[found.end(1):found.start(2)].count("\n") > 1:
            raise Undocumented(f"no comment above {declaration}")
        entries.append((declaration.replace("VELUMIR_API ", ""), comment_text(comment)))
    return entries


def c_section():
    out = ["## C: libvelumir (`#include <velumir/velumir.h>`)", ""]
    for header in sorted(HEADERS.glob("*.h")):
        text = header.read_text()
        entries = c_entries(text)
        if not entries:
            continue
        out += [f"### velumir/{header.name}", "", comment_text(re.match(r"\s*(/\*.*?\*/)", text, re.S).group(1)), ""]
        for declaration, comment in entries:
            name = re.search(r"(\w+)\(", declaration).group(1)
            out += [f"#### {name}", "", "```c", declaration, "```", "", comment, ""]
    return out


def python_section(build):
    sys.path.insert(0, str(pathlib.Path(build) / "python"))
    velumir = importlib.import_module("velumir")
    out = ["## Python: the module `velumir`", "", velumir.__doc__.strip(), ""]
    for name in velumir.__all__:
        value = getattr(velumir, name)
        if not callable(value):
            continue
        doc = (value.__doc__ or "").strip()
        if not doc:
            raise Undocumented(f"velumir.{name} has no docstring")
        if isinstance(value, type):
            out += [f"### {name}", "", f"`class {name}({value.__bases__[0].__name__})`", "", doc, ""]
            continue
        signature, _, words = doc.partition("\n")
        out += [f"### {name}", "", "```python", signature.strip(), "```", "", words.strip(), ""]
    return out


def js_section():
    text = DECLARATIONS.read_text()
    out = ["## JavaScript: the npm package `velumir-engine`", ""]
    members = []
    engine = text[text.index("export interface VelumirEngine"):]
    engine = engine[:engine.index("\n}\n")]
    for found in re.finditer(r"(?:(/\*\*(?:[^*]|\*(?!/))*\*/)\s*)?\n  ((?:readonly )?\w+[(:][^;]*;)", engine):
        if not found.group(1):
            raise Undocumented(f"no comment above {found.group(2)}")
        members.append(("engine." + re.match(r"(?:readonly )?(\w+)", found.group(2)).group(1), found.group(2),
                        comment_text(found.group(1))))
    for found in re.finditer(r"(/\*\*(?:[^*]|\*(?!/))*\*/)?\s*\nexport function (\w+)([^;]*;)", text):
        if not found.group(1):
            raise Undocumented(f"no comment above the function {found.group(2)}")
        members.append((found.group(2), f"function {found.group(2)}{found.group(3)}", comment_text(found.group(1))))
    for name, declaration, comment in members:
        out += [f"### {name}", "", "```ts", " ".join(declaration.split()), "```", "", comment, ""]
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: lib/make_reference.py BUILD_FOLDER")
    lines = ["# The library's reference", "",
             "Every function of the C library, the Python module and the npm package, in the words of its",
             "header, docstring or declaration (written by `lib/make_reference.py BUILD_FOLDER`; a test",
             "holds this file to them).", ""]
    try:
        lines += c_section() + python_section(sys.argv[1]) + js_section()
    except Undocumented as problem:
        sys.exit(f"make_reference.py: {problem}")
    sys.stdout.write("\n".join(lines).rstrip("\n") + "\n")


if __name__ == "__main__":
    main()
