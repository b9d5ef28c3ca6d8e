"""Every file of the tree that the documents name in code marks is there:
a name such as `page/embed_page.cmake` in docs/, the README, CONTRIBUTING.md
or BENCHMARKS.md whose first folder is one of the tree's, read as a path from
the top of the tree. A renamed or removed file leaves a document naming a
file nobody can find.

Run by CTest with Debian's python3 as: check_document_paths.py BUILD_DIRECTORY
"""
import glob
import os
import re
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCUMENTS = ["README.md", "CONTRIBUTING.md", "BENCHMARKS.md"] + sorted(
    os.path.relpath(path, SOURCE) for path in glob.glob(os.path.join(SOURCE, "docs", "*.md")))
# A path of the tree in a code mark: folders, then a name with an ending;
# no patterns or options, and no placeholder (a run of capitals: NAME).
PATH = re.compile(r"^([A-Za-z0-9_.-]+/)+[A-Za-z0-9_.-]*[A-Za-z0-9_-]\.[A-Za-z0-9]+$")
PLACEHOLDER = re.compile(r"[A-Z]{3,}")
CODE_MARK = re.compile(r"`([^`\n]+)`")


def named_paths(text):
    """Each path of the tree the text names in a code mark, with its line."""
    folders = {entry for entry in os.listdir(SOURCE) if os.path.isdir(os.path.join(SOURCE, entry))}
    for number, line in enumerate(text.splitlines(), 1):
        for mark in CODE_MARK.findall(line):
            for word in mark.split():
                if (PATH.match(word) and word.split("/")[0] in folders and word.split("/")[0] != "build"
                        and not PLACEHOLDER.search(word)):
                    yield number, word


def missing_in(document):
    with open(os.path.join(SOURCE, document), encoding="utf-8") as text:
        return [f"{document}:{number}: {path} is no file of the tree"
                for number, path in named_paths(text.read()) if not os.path.exists(os.path.join(SOURCE, path))]


def main():
    problems = [problem for document in DOCUMENTS for problem in missing_in(document)]
    checked = sum(len(list(named_paths(open(os.path.join(SOURCE, d), encoding="utf-8").read()))) for d in DOCUMENTS)
    for problem in problems:
        print(problem)
    if checked == 0:
        print("no path found in the documents: the check reads nothing")
        return 1
    print(f"{checked} paths named in {len(DOCUMENTS)} documents, {len(problems)} missing")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
