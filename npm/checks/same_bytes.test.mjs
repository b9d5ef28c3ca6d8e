// The same-bytes table through the npm package in node: every case the
// engine makes (the generators' tables, the animation's frames) is its
// program's output, byte for byte.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";

import { openVelumirEngine } from "velumir-engine";
import { engineHas, outputOfCall, picturePath, programBytes, readCases, readEffect, readFixture } from "./cases.mjs";

const engine = openVelumirEngine();
const picture = readFileSync(picturePath());
for (const { name, program, call } of readCases()) {
  test(name, { skip: !engineHas(call) && "not in the engine (see engineHas)" }, () => {
    assert.ok(Buffer.from(outputOfCall(engine, call, picture, readEffect, readFixture)).equals(programBytes(program)), call.join(" "));
  });
}
