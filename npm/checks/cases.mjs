// What the package's tests share: the same-bytes table of the sources
// (tests/check_library_cases.txt) and the programs of the build folder
// (VELUMIR_BUILD and VELUMIR_SOURCE, set by tests/check_library_npm.sh).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const build = process.env.VELUMIR_BUILD;
export const source = process.env.VELUMIR_SOURCE;

// [{ name, program: [words], call: [words] }] in the file's order.
export function readCases() {
  return readFileSync(join(source, "tests", "check_library_cases.txt"), "utf8")
    .split("\n")
    .filter((line) => line.trim() !== "" && !line.startsWith("#"))
    .map((line) => {
      const [name, program, call] = line.split("|").map((part) => part.trim());
      return { name, program: program.split(/\s+/), call: call.split(/\s+/) };
    });
}

export const picturePath = () => join(source, "docs", "colour-start.png");

// The inputs the cases name, made once as the C side's are
// (tests/check_library_same_bytes.py: make_fixtures).
let fixtureFolder = null;
export function fixtures() {
  if (fixtureFolder === null) {
    fixtureFolder = mkdtempSync(join(tmpdir(), "velumir-fixtures-"));
    execFileSync("/usr/bin/python3", ["-c", `import sys
sys.path.insert(0, sys.argv[1])
from check_library_same_bytes import make_fixtures
make_fixtures(sys.argv[2], sys.argv[3])`, join(source, "tests"), fixtureFolder, build], { stdio: "ignore" });
    process.on("exit", () => rmSync(fixtureFolder, { recursive: true, force: true }));
  }
  return fixtureFolder;
}
export const readEffect = (name) => readFileSync(join(fixtures(), name), "utf8");
export const readFixture = (name) => readFileSync(join(fixtures(), name));

// What the program writes for its words: OUT stands for its output, TABLE
// for hurricanegen's table of its defaults, PICTURE for the start picture.
// A folder of PNG frames gives its frames' pixels, one after another, as
// Python's Pillow decodes them.
export function programBytes(words) {
  const folder = mkdtempSync(join(tmpdir(), "velumir-npm-"));
  try {
    const out = join(folder, "out"), table = join(folder, "table.tab");
    execFileSync(join(build, "hurricanegen", "hurricanegen"), [table], { stdio: "ignore" });
    const given = words.map((word) => word.replace("OUT", out).replace("TABLE", table).replace("PICTURE", picturePath())
      .replace("FIXTURES", fixtures()));
    if (given.some((word) => /FIRST|SECOND|CLIP/.test(word))) throw new Error("no footage here: the engine measures no flow");
    execFileSync(join(build, given[0], given[0]), given.slice(1), { stdio: "ignore" });
    const written = given.find((word) => word.startsWith(out));
    if (!written.endsWith("/")) return readFileSync(written);
    return execFileSync("/usr/bin/python3", ["-c", `import sys, pathlib
from PIL import Image
sys.stdout.buffer.write(b"".join(Image.open(f).convert("RGB").tobytes() for f in sorted(pathlib.Path(sys.argv[1]).iterdir())))`,
      written], { maxBuffer: 1 << 30 });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

export { engineHas, outputOfCall, tableOfCall } from "./calls.mjs";
