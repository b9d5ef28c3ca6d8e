// One frame step of the page's engine in node, as bench_engine_step takes
// it natively: the microseconds a step, the least of 7 runs of STEPS
// steps, after 2000 (WebAssembly is compiled at its best once it has run a while).
//   node engine_step.js ENGINE.js TABLE.tab burning|grey|colour STEPS
"use strict";
const fs = require("fs");
const [enginePath, table, mode, stepsText] = process.argv.slice(2);
const engine = require(enginePath)();
engine.setTable(fs.readFileSync(table));
if (mode !== "burning") {
  // Start cells: grey bytes, then RGB triples (the values do not matter).
  const cells = 65280, bytes = new Uint8Array(cells * 4);
  for (let i = 0; i < cells; ++i) bytes[i] = (i * 7) & 255;
  for (let i = 0; i < cells * 3; ++i) bytes[cells + i] = (i * 5) & 255;
  engine.setStartCells(bytes, mode === "colour");
  engine.useStart(true);
  engine.showColour(mode === "colour");
}
engine.restart(false);
const steps = Number(stepsText);
engine.step(2000);
let least = Infinity;
for (let run = 0; run < 7; ++run) {
  const start = process.hrtime.bigint();
  engine.step(steps);
  least = Math.min(least, Number(process.hrtime.bigint() - start) / 1000 / steps);
}
console.log(least.toFixed(2));
