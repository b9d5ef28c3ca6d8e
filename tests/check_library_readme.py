#!/usr/bin/env python3
"""The README's Library section runs: its C example compiled against the
build's library, its Python example with the build's module and its
JavaScript example with the build's npm package, each in a scratch folder;
each writes storm.tab, which must be the table of the program line the
section names.

    check_library_readme.py BUILD_FOLDER
"""
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

SOURCE = pathlib.Path(__file__).resolve().parents[1]


def library_section():
    readme = (SOURCE / "README.md").read_text()
    start = readme.index("\n## Library\n")
    return readme[start:readme.index("\n## ", start + 1)]


def example(section, language):
    found = re.search(rf"```{language}\n(.*?)```", section, re.S)
    if not found:
        raise SystemExit(f"the Library section has no {language} example")
    return found.group(1)


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    section = library_section()
    program = re.search(r"`(hurricanegen [^`]*)`", section.replace("\n", " ")).group(1).split()
    runs = 0
    with tempfile.TemporaryDirectory() as scratch_name:
        scratch = pathlib.Path(scratch_name)
        subprocess.run([str(build / "hurricanegen" / "hurricanegen")] + program[1:], cwd=scratch, check=True,
                       stdout=subprocess.DEVNULL)
        expected = (scratch / "storm.tab").read_bytes()
        # A build with the sanitizers: the tests say how to build and run
        # against it (VELUMIR_CC, VELUMIR_CFLAGS, VELUMIR_PRELOAD).
        environment = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
        flags = os.environ.get("VELUMIR_CFLAGS", "").split()
        preload = {"LD_PRELOAD": os.environ["VELUMIR_PRELOAD"]} if os.environ.get("VELUMIR_PRELOAD") else {}
        (scratch / "storm.c").write_text(example(section, "c"))
        subprocess.run([os.environ.get("VELUMIR_CC", "cc"), "-std=c99", "-Wall", "-Werror", *flags, "storm.c",
                        f"-I{SOURCE}/lib/include",
                        f"-L{build}/lib", "-lvelumir", f"-Wl,-rpath,{build}/lib", "-o", "storm"],
                       cwd=scratch, check=True)
        runs_of = {
            "C": (["./storm"], {}),
            "Python": (["/usr/bin/python3", "-c", example(section, "python")],
                       dict(preload, PYTHONPATH=str(build / "python"))),
        }
        stage = build / "npm" / "velumir-engine"
        if stage.exists():
            (scratch / "node_modules").mkdir()
            (scratch / "node_modules" / "velumir-engine").symlink_to(stage)
            runs_of["JavaScript"] = (["node", "-e", example(section, "js")], {})
        else:
            print("no npm package in this build (no emscripten): the JavaScript example is not run")
        failed = 0
        for language, (command, extra) in runs_of.items():
            (scratch / "storm.tab").unlink()
            subprocess.run(command, cwd=scratch, check=True, env=dict(environment, **extra), stdout=subprocess.DEVNULL)
            if (scratch / "storm.tab").read_bytes() != expected:
                print(f"the {language} example's storm.tab is not {shlex.join(program)}'s")
                failed += 1
            (scratch / "storm.tab").write_bytes(b"")
            runs += 1
    print(f"{runs - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
