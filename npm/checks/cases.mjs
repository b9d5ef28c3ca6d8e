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

// The bytes the program writes for its words, OUT standing for its output.
export function programBytes(words) {
  const folder = mkdtempSync(join(tmpdir(), "velumir-npm-"));
  try {
    const out = join(folder, "out");
    execFileSync(join(build, words[0], words[0]), words.slice(1).map((word) => (word === "OUT" ? out : word)),
      { stdio: "ignore" });
    return readFileSync(out);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

export { tableOfCall } from "./calls.mjs";
