// Runs the WebAssembly engine in node through the facade the page uses
// (engine_facade.js, inside the engine's script), for the tests to compare
// with the native programs and model:
//
//   node engine_cli.js ENGINE.js table TEXT ORIGIN BY_LINE EDGES ROUNDING SEED OUT.tab
//     prints what the engine says (tablegen's lines), writes the table when
//     it was made; the exit status is the engine's (0 made, 1 refused).
//   node engine_cli.js ENGINE.js frames TABLE.tab COUNT ZOOM TOP_DOWN OUT [PICTURE [COLOUR]]
//     writes the palette (768 bytes), then the palette indices of frames
//     1..COUNT, or with COLOUR 1 their RGB pixels; from the PNG or JPEG
//     PICTURE when given (read by the programs' own readers, as the page
//     reads a dropped picture), else burning.
//   node engine_cli.js ENGINE.js flow TABLE.tab ZOOM FULL_LENGTH TOP_DOWN SPACING OUT [STRAIGHT]
//     writes the flow map's RGB bytes, the offsets measured straight across
//     the grid with STRAIGHT 1.
//   node engine_cli.js ENGINE.js flowhashes TABLE.tab ZOOM TOP_DOWN SPACING STRAIGHT LENGTH[,LENGTH...]
//     prints the FNV-1a hash of the flow map's RGB bytes at each full length
//     (0: the default), one a line.
//   node engine_cli.js ENGINE.js hashes COUNT ZOOM TOP_DOWN PICTURE|- TABLE.tab FRAMES [TABLE.tab FRAMES ...]
//     prints the FNV-1a hash of the palette indices of frames 1..COUNT, one
//     a line, of the tables run in turn each for its FRAMES (0: one table
//     that runs on), burning or from the PICTURE.
//   node engine_cli.js ENGINE.js full WORD
//     prints "length N" for a full-colour length the engine takes as -n
//     takes it, else its words for the refusal.
//   node engine_cli.js ENGINE.js command TEXT EFFECT_FILE EDGES ROUNDING SEED OUTPUT
//     prints the tablegen command line the page offers.
//   node engine_cli.js ENGINE.js name EFFECT_FILE TABLE.tab [TAKEN...]
//     prints the name the page gives that table made from statements.
//   node engine_cli.js ENGINE.js generator KIND SPEED RANDOMNESS REVERSE SLOW_X SLOW_Y COLUMN ROW OUT.tab
//     makes a generator's table (KIND spacegen, smokegen or hurricanegen)
//     and writes it; prints the command line that writes it as
//     NAME-HASH.tab, the name the page gives it; or the refusal's lines and
//     "control: CONTROL", status 1.
//   node engine_cli.js ENGINE.js save-field TABLE.tab EXTENSION NPY_FIELD FILE_ORDER SCALE OUT
//     writes the table as the page saves it in a file of another tool, and
//     prints what tableconvert says of it (or its refusal, status 1).
//   node engine_cli.js ENGINE.js save-flow TABLE.tab ZOOM FULL_LENGTH TOP_DOWN SPACING STRAIGHT OUT.png
//   node engine_cli.js ENGINE.js save-still TABLE.tab FRAMES ZOOM TOP_DOWN [PICTURE COLOUR] OUT.png
//   node engine_cli.js ENGINE.js save-gif TABLE.tab FRAMES ZOOM TOP_DOWN DELAY [PICTURE] OUT.gif
//   node engine_cli.js ENGINE.js save-webp TABLE.tab FRAMES ZOOM TOP_DOWN DELAY [PICTURE COLOUR] OUT.webp
//     write the flow map, and the picture after FRAMES frames, as the page
//     saves them.
//   node engine_cli.js ENGINE.js field FILE DISPLACEMENT SCALE FILE_ORDER EDGES ROUNDING SEED OUT.tab
//     makes the table of a field file as tableconvert does and writes it;
//     prints what tableconvert says of it and then its command line; or the
//     refusal as for generator.
//   node engine_cli.js ENGINE.js chain TABLE.tab STEPS.json OUT.tab
//     runs the chain of operations of STEPS.json (a list of steps as the
//     facade's chainStep takes them, each with "second table": a word, or
//     a table file, and "mask picture": a PNG or JPEG read by the step's
//     fitting, files beside STEPS.json) on the table, writes
//     the table it makes and prints the chain's script and the table's
//     period lines; or a refused step's lines and "control: CONTROL",
//     status 1.
"use strict";
const fs = require("fs");

const [enginePath, command, ...rest] = process.argv.slice(2);
const engine = require(enginePath)();

function loadTable(path) {
  if (!engine.setTable(fs.readFileSync(path))) throw new Error(`${path} is not a table`);
}

function readPicture(picture, fitting) {
  const bytes = fs.readFileSync(picture);
  const refused = engine.readPicture((offset, length) => bytes.subarray(offset, offset + length), fitting);
  if (refused !== null) throw new Error(`the engine refused the picture: ${refused}`);
}

// FNV-1a, eight hex digits, as the page and the tests hash frames.
function fnv1a(bytes) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < bytes.length; ++i) { hash ^= bytes[i]; hash = Math.imul(hash, 0x01000193) >>> 0; }
  return hash.toString(16).padStart(8, "0");
}

if (command === "table") {
  const [text, origin, byLine, edges, rounding, seed, out] = rest;
  const result = engine.computeTable({ text, origin, byLine: byLine === "1", edges, rounding, seed });
  process.stdout.write(result.lines);
  if (result.made) fs.writeFileSync(out, engine.table());
  process.exitCode = result.made ? 0 : 1;
} else if (command === "frames") {
  const [table, count, zoomText, topDownText, out, picture, colour] = rest;
  const zoom = Number(zoomText), topDown = topDownText === "1";
  loadTable(table);
  if (picture) readPicture(picture);
  engine.showColour(colour === "1");
  engine.restart(topDown);
  const parts = [Buffer.from(engine.palette())];
  for (let frame = 1; frame <= Number(count); ++frame) {
    engine.step(1);
    parts.push(Buffer.from(colour === "1" ? engine.frameRgb(zoom, topDown) : engine.frameIndices(zoom, topDown)));
  }
  fs.writeFileSync(out, Buffer.concat(parts));
} else if (command === "flow") {
  const [table, zoom, fullLength, topDown, spacing, out, straight] = rest;
  loadTable(table);
  fs.writeFileSync(out, engine.flowMap(Number(zoom), Number(fullLength), topDown === "1", Number(spacing), straight === "1"));
} else if (command === "flowhashes") {
  const [table, zoom, topDown, spacing, straight, lengths] = rest;
  loadTable(table);
  const maps = lengths.split(",").map((length) =>
    fnv1a(engine.flowMap(Number(zoom), Number(length), topDown === "1", Number(spacing), straight === "1")));
  process.stdout.write(maps.join("\n") + "\n");
} else if (command === "hashes") {
  const [count, zoomText, topDownText, picture, ...steps] = rest;
  const zoom = Number(zoomText), topDown = topDownText === "1";
  const sequence = [];
  for (let i = 0; i + 1 < steps.length; i += 2) sequence.push({ bytes: fs.readFileSync(steps[i]), frames: Number(steps[i + 1]) });
  if (!engine.setSequence(sequence)) throw new Error("the engine refused the sequence");
  if (picture !== "-") readPicture(picture);
  engine.restart(topDown);
  const lines = [];
  for (let frame = 1; frame <= Number(count); ++frame) {
    engine.step(1);
    lines.push(fnv1a(engine.frameIndices(zoom, topDown)));
  }
  process.stdout.write(lines.join("\n") + "\n");
} else if (command === "full") {
  const read = engine.readFullLength(rest[0]);
  process.stdout.write(read.problem === undefined ? `length ${read.length}\n` : `${read.problem}\n`);
} else if (command === "command") {
  const [text, effectFile, edges, rounding, seed, output] = rest;
  process.stdout.write(engine.command({ text, effectFile, edges, rounding, seed, output }) + "\n");
} else if (command === "name") {
  const [effectFile, table, ...taken] = rest;
  loadTable(table);
  process.stdout.write(engine.madeTableName(effectFile, taken) + "\n");
} else if (command.startsWith("save-")) {
  const [table, ...given] = rest;
  const out = given.pop();
  loadTable(table);
  let saved;
  if (command === "save-field") {
    const [extension, npyField, fileOrder, scale] = given;
    saved = engine.saveField({ extension, npyField: npyField === "1", fileOrder: fileOrder === "1", scale });
  } else if (command === "save-flow") {
    const [zoom, fullLength, topDown, spacing, straight] = given.map(Number);
    saved = engine.saveFlowMap(zoom, fullLength, topDown === 1, spacing, straight === 1);
  } else if (command === "save-gif" || command === "save-webp") {
    const [frames, zoom, topDown, delay, picture, colour] = given;
    if (picture) readPicture(picture);
    engine.showColour(colour === "1");
    const save = command === "save-gif" ? engine.saveGif : engine.saveWebp;
    saved = save(Number(frames), Number(zoom), topDown === "1", Number(delay), null, colour === "1");
  } else {
    const [frames, zoom, topDown, picture, colour] = given;
    if (picture) readPicture(picture);
    engine.showColour(colour === "1");
    engine.restart(topDown === "1");
    engine.step(Number(frames));
    saved = engine.saveFrame(Number(zoom), topDown === "1");
  }
  if (saved.bytes) fs.writeFileSync(out, saved.bytes);
  process.stdout.write(saved.bytes ? saved.lines : saved.problem);
  process.exitCode = saved.bytes ? 0 : 1;
} else if (command === "generator" || command === "field") {
  const [given, out] = [rest.slice(0, -1), rest[rest.length - 1]];
  const flag = (word) => word === "1";
  let result, commandFor, base;
  if (command === "generator") {
    const [kind, speed, randomness, reverse, slowX, slowY, column, row] = given;
    const run = { kind, speed, randomness, reverse: flag(reverse), slowX: flag(slowX), slowY: flag(slowY), column, row };
    result = engine.makeGenerator(run);
    commandFor = (name) => engine.generatorCommand(run, name);
    base = kind.replace(/gen$/, "");
  } else {
    const [file, displacement, scale, fileOrder, edges, rounding, seed] = given;
    const run = { name: require("path").basename(file), bytes: fs.readFileSync(file), displacement: flag(displacement),
                  scale, fileOrder: flag(fileOrder), edges, rounding, seed };
    result = engine.makeField(run);
    commandFor = (name) => engine.fieldCommand(run, name);
    base = run.name;
  }
  process.stdout.write(result.lines);
  if (result.made) {
    fs.writeFileSync(out, engine.table());
    process.stdout.write(commandFor(engine.namedTable(base, [])) + "\n");
  } else {
    process.stdout.write(`control: ${result.control}\n`);
  }
  process.exitCode = result.made ? 0 : 1;
} else if (command === "chain") {
  const [table, stepsFile, out] = rest;
  const path = require("path");
  loadTable(table);
  engine.chainStart(path.basename(table), "", []);
  let refused = null;
  for (const step of JSON.parse(fs.readFileSync(stepsFile, "utf8"))) {
    const other = step["second table"], beside = (name) => path.join(path.dirname(stepsFile), name);
    if (other !== undefined && !engine.chainOperandWord(other)) {
      loadTable(beside(other));
      engine.chainOperand(other, "");
    }
    let mask = null;
    if (step["mask picture"]) {
      readPicture(beside(step["mask picture"]), step.fitting === "fit" ? "fit" : "cover");
      mask = engine.startCells();
      engine.useStart(false);
    }
    const answer = engine.chainStep({ ...step, mask });
    if (!answer.made) { refused = answer; break; }
  }
  if (refused) {
    process.stdout.write(`${refused.lines}control: ${refused.control}\n`);
    process.exitCode = 1;
  } else {
    fs.writeFileSync(out, engine.table());
    process.stdout.write(`${engine.chainScript()}\n${engine.periodLines(path.basename(out))}`);
  }
} else {
  console.log(`engine_cli.js: unknown command ${command}`);
  process.exitCode = 2;
}
