// The same-bytes table through the npm package in node: every case's table
// from the engine is its program's file, byte for byte.
import { test } from "node:test";
import assert from "node:assert/strict";

import { openVelumirEngine } from "velumir-engine";
import { programBytes, readCases, tableOfCall } from "./cases.mjs";

const engine = openVelumirEngine();
for (const { name, program, call } of readCases()) {
  test(name, () => {
    assert.ok(Buffer.from(tableOfCall(engine, call)).equals(programBytes(program)), `${call.join(" ")}`);
  });
}
