// Runs the WebAssembly engine in node the way the page calls it, for the
// tests to compare with the native programs and model:
//
//   node engine_cli.js ENGINE.js table TEXT ORIGIN BY_LINE EDGES ROUNDING SEED OUT.tab
//     prints what the engine says (tablegen's lines), writes the table when
//     it was made; the exit status is the engine's (0 made, 1 refused).
//   node engine_cli.js ENGINE.js frames TABLE.tab COUNT ZOOM TOP_DOWN OUT [GREY W H]
//     writes the palette (768 bytes), then the palette indices of frames
//     1..COUNT; from the grey picture GREY (W x H bytes, rows top to
//     bottom) when given, else burning.
//   node engine_cli.js ENGINE.js flow TABLE.tab ZOOM FULL_LENGTH TOP_DOWN SPACING OUT
//     writes the flow map's RGB bytes.
"use strict";
const fs = require("fs");

const [enginePath, command, ...rest] = process.argv.slice(2);
const engine = require(enginePath)();
const CELLS = 320 * 204;

// A text in the engine's memory, for the length of the run.
function text(value) {
  const size = engine.lengthBytesUTF8(value) + 1;
  const at = engine._malloc(size);
  engine.stringToUTF8(value, at, size);
  return at;
}

function bytesAt(pointer, size) {
  return Buffer.from(engine.HEAPU8.buffer, pointer, size);
}

function loadTable(path) {
  const bytes = fs.readFileSync(path);
  if (bytes.length !== CELLS * 2) throw new Error(`${path} is not a table`);
  engine.HEAPU8.set(bytes, engine._engine_table());
}

if (command === "table") {
  const [statements, origin, byLine, edges, rounding, seed, out] = rest;
  const status = engine._engine_compute_table(text(statements), text(origin), Number(byLine), text(edges),
                                              text(rounding), text(seed));
  process.stdout.write(engine.UTF8ToString(engine._engine_text()));
  if (status === 0) fs.writeFileSync(out, bytesAt(engine._engine_table(), CELLS * 2));
  process.exitCode = status;
} else if (command === "frames") {
  const [table, count, zoom, topDown, out, grey, width, height] = rest;
  loadTable(table);
  if (grey) {
    const pixels = fs.readFileSync(grey);
    engine.HEAPU8.set(pixels, engine._engine_grey_buffer(Number(width), Number(height)));
    engine._engine_use_start_picture(1);
  }
  engine._engine_restart(Number(topDown));
  const parts = [Buffer.from(bytesAt(engine._engine_palette(), 768))];
  const frameSize = CELLS * Number(zoom) * Number(zoom);
  for (let frame = 1; frame <= Number(count); ++frame) {
    engine._engine_step(1);
    parts.push(Buffer.from(bytesAt(engine._engine_frame_indices(Number(zoom), Number(topDown)), frameSize)));
  }
  fs.writeFileSync(out, Buffer.concat(parts));
} else if (command === "flow") {
  const [table, zoom, fullLength, topDown, spacing, out] = rest;
  loadTable(table);
  const pointer = engine._engine_flow_map(Number(zoom), Number(fullLength), Number(topDown), Number(spacing));
  fs.writeFileSync(out, bytesAt(pointer, CELLS * 3 * Number(zoom) * Number(zoom)));
} else {
  console.log(`engine_cli.js: unknown command ${command}`);
  process.exitCode = 2;
}
