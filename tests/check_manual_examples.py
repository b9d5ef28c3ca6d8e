"""Every line of every manual page's EXAMPLES and every recipe of its text,
and every block of the README's shell examples of the programs, runs as
written.

The lines run in bash (with pipefail, so that each program of a pipe
counts) in a scratch folder that holds the files they name: tables from
the generators, an effect file, photos, clips made by ffmpeg and fields
made by tableconvert. A line that fails is a promise the manual cannot
keep. Usage: check_manual_examples.py BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

BUILD = os.path.abspath(sys.argv[1])
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAMS = ["spacegen", "smokegen", "hurricanegen", "tablemix", "tablegen",
            "tableconvert", "tablemath", "tablepreview", "tableflow"]


def example_lines(manual):
    """The shell lines of the EXAMPLES section, groff's escapes taken out."""
    lines, inside = [], False
    with open(manual, encoding="utf-8") as page:
        for line in page.read().splitlines():
            if line.startswith(".SH"):
                inside = "EXAMPLE" in line
                continue
            if not inside or line.startswith(".") or not line.strip():
                continue
            text = line.replace("\\-", "-").replace("\\(aq", "'").replace("\\e", "\\")
            text = re.sub(r"\\f[BIRP]", "", text)
            if re.match(r"[a-z]", text) and text.split()[0] in PROGRAMS + ["ffmpeg"]:
                lines.append(text)
    return lines


def manual_blocks(manual):
    """The blocks of shell lines (.nf to .fi) of a manual outside its
    EXAMPLES, which run the suite's programs: the recipes in its text."""
    blocks, block, inside, examples = [], [], False, False
    with open(manual, encoding="utf-8") as page:
        for line in page.read().splitlines():
            if line.startswith(".SH"):
                examples = "EXAMPLE" in line
            elif line.startswith((".nf", ".EX")):
                inside, block = True, []
            elif line.startswith((".fi", ".EE")):
                inside = False
                text = "\n".join(block)
                if not examples and re.search(r"^(\$ )?(" + "|".join(PROGRAMS) + r") ", text, re.M):
                    blocks.append(text)
            elif inside and not line.startswith("."):
                text = line.replace("\\-", "-").replace("\\(aq", "'").replace("\\e", "\\")
                block.append(re.sub(r"\\f[BIRP]", "", text))
    return blocks


def readme_blocks(readme):
    """The README's ```sh blocks that run the suite's programs and the tools
    beside them, without the lines that open a browser; the blocks that
    install, build or run the scripts are left to the scripts' own checks."""
    with open(readme, encoding="utf-8") as text:
        blocks = re.findall(r"```sh\n(.*?)```", text.read(), re.S)
    kept = []
    for block in blocks:
        first_words = {line.split()[0] for line in block.splitlines() if line.strip() and not line.startswith(" ")}
        if first_words & {"scripts/samples.sh", "scripts/test.sh", "cmake", "sudo", "man"}:
            continue
        block = re.sub(r" && chromium \S+", "", block)
        block = "\n".join(line for line in block.splitlines() if not line.startswith("chromium"))
        kept.append(block)
    return kept


def run(line, folder, env):
    return subprocess.run(["bash", "-o", "pipefail", "-c", line], cwd=folder, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True)


# The files the examples name, made by the programs and tools themselves.
SETUP = """
set -e
hurricanegen -sxy -c160:102 storm.tab 200
smokegen smoke.tab; spacegen space.tab; tablemix space.tab smoke.tab mixed.tab
ln -s "$SOURCE/effects" effects
tablegen -f effects/whirl.eff whirl.tab; tablegen -e 'rot = 0.03' swirl.tab
cp storm.tab flow.tab; cp storm.tab a.tab; cp storm.tab b.tab; tableconvert flip-x loop.tab
tableconvert -k field storm.tab field.npy; tableconvert storm.tab flow.flo
tableconvert -d 12.5 storm.tab displace.png
convert -size 320x204 -seed 3 plasma:fractal photo.png; convert photo.png photo.jpg
convert -size 320x204 xc:black -fill white -draw 'circle 160,102 160,30' circle.png
convert photo.png -crop 300x190+0+0 +repage first.jpg
convert photo.png -crop 300x190+3+2 +repage second.jpg
ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=320x240:rate=10 -frames:v 45 -pix_fmt yuv420p clip.mp4
for name in smoke.mp4 turntable.mp4 crowd.mp4; do cp clip.mp4 $name; done
ffmpeg -v error -nostdin -i clip.mp4 -c copy river.mkv; cp river.mkv in.mkv; cp river.mkv clip.mkv
hurricanegen hurricane.tab; tableconvert storm.tab storm.flo; tableconvert storm.tab edited.npy
cp photo.png picture.png; tablemath repeat 8 storm.tab storm-x8.tab
convert -size 800x500 -seed 5 plasma:fractal -depth 8 PNG24:footage-picture.png
ffmpeg -v error -y -nostdin -framerate 30 -loop 1 -i footage-picture.png \\
  -vf "rotate=-1.2*PI/180*n:ow=640:oh=360,format=yuv420p" -frames:v 48 -c:v libx264 -threads 1 -crf 18 footage.mp4
ffmpeg -v error -nostdin -i clip.mp4 -frames:v 1 first.png
""" + "\n"


PAGES = True  # whether this build writes pages: not without emscripten


def missing_tool(text):
    """The tool beside the suite that a line calls and this machine lacks,
    or the page's engine for a line that writes a page."""
    for tool in ("gmic", "jq"):
        if re.search(r"(^|[|;&] *)" + tool + " ", text, re.M) and shutil.which(tool) is None:
            return tool
    if not PAGES and re.search(r"\.html\b|-k html|--page", text):
        return "page engine (built without emscripten)"
    return None


def failed_block(block, folder, env):
    """Whether a block fails: by its status, and a transcript ("$ COMMAND"
    and what it prints, its lines joined where a manual breaks them to fit)
    also when it prints another text."""
    if block.startswith("$ "):
        command, _, shown = block[2:].partition("\n")
        done = run(command, folder, env)
        printed = done.stdout.rstrip("\n")
        if done.returncode == 0 and printed != shown.rstrip("\n") and printed != shown.replace("\n", ""):
            print(f"{command}\n  prints {done.stdout!r}\n  not    {shown!r}")
            return True
    else:
        done = run("set -e\n" + block, folder, env)
    if done.returncode != 0:
        print(f"{block}\n  status {done.returncode}: {(done.stdout + done.stderr)[-600:]}")
    return done.returncode != 0


def failed_manual_lines(folder, env):
    """The lines of the manuals' EXAMPLES that fail, and how many ran."""
    failures, count = 0, 0
    for manual in sorted(os.listdir(os.path.join(SOURCE, "man"))):
        if not manual.endswith(".1"):
            continue
        for line in example_lines(os.path.join(SOURCE, "man", manual)):
            count += 1
            if missing_tool(line):
                print(f"no {missing_tool(line)}: {manual}'s line {line} is not run")
                continue
            done = run(line, folder, env)
            if done.returncode != 0:
                failures += 1
                print(f"{manual}: {line}\n  status {done.returncode}: {(done.stdout + done.stderr)[-600:]}")
        for block in manual_blocks(os.path.join(SOURCE, "man", manual)):
            count += 1
            if missing_tool(block):
                print(f"no {missing_tool(block)}: {manual}'s block {block} is not run")
                continue
            if failed_block(block, folder, env):
                failures += 1
                print(f"  (in {manual})")
    return failures, count


def failed_readme_blocks(folder, env):
    """The README's blocks that fail, and how many there are."""
    failures, blocks = 0, readme_blocks(os.path.join(SOURCE, "README.md"))
    for block in blocks:
        if missing_tool(block):
            print(f"no {missing_tool(block)}: the README's block of it is not run")
            continue
        if failed_block(block, folder, env):
            failures += 1
            print("  (in README.md)")
    return failures, len(blocks)


def main():
    env = dict(os.environ)
    env["PATH"] = ":".join(os.path.join(BUILD, p) for p in PROGRAMS) + ":" + env.get("PATH", "")
    env["SOURCE"] = SOURCE
    with tempfile.TemporaryDirectory() as folder:
        made = run(SETUP, folder, env)
        if made.returncode != 0:
            print("the examples' files could not be made:\n" + made.stdout + made.stderr)
            return 1
        global PAGES
        PAGES = run("tablegen -q -e 'dx = 1' probe.html", folder, env).returncode == 0
        manual_failures, lines = failed_manual_lines(folder, env)
        print(f"{lines} example lines of the manual pages run, {manual_failures} failed")
        readme_failures, blocks = failed_readme_blocks(folder, env)
        print(f"{blocks} blocks of the README's examples run, {readme_failures} failed")
    if lines < 60 or blocks < 15:
        print("fewer examples found than the manuals and the README hold: they were not read")
        return 1
    return 1 if manual_failures or readme_failures else 0


if __name__ == "__main__":
    sys.exit(main())
