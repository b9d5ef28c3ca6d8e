// The engine's side of a call of the same-bytes table, for node and for the page alike.

// The engine's table for a generator's call.
export function tableOfCall(engine, [kind, ...numbers]) {
  const n = numbers.map(Number);
  if (kind === "space") return engine.spaceTable({ speed: n[0], randomness: n[1], reverse: n[2] === 1 });
  if (kind === "smoke") return engine.smokeTable({ speed: n[0], randomness: n[1] });
  if (kind === "hurricane") {
    return engine.hurricaneTable({ speed: n[0], randomness: n[1], slow: numbers[2] === "-" ? "" : numbers[2],
                                   center: [n[3], n[4]], reverse: n[5] === 1 });
  }
  throw new Error(`no such call: ${kind}`);
}

// Whether the engine makes what the call asks for: the generators' tables,
// tablegen's tables, the animation's frames and the files the page saves
// (a GIF or a WebP, the flow map, a still picture); it makes no GIF of a
// picture's own colours (their palette is libimagequant's, which the
// engine has not) and no page, measures no flow and has no algebra.
export function engineHas([kind, ending, ...words]) {
  if (kind === "flow" || kind === "math") return false;
  // The page saves the fields of other tools, not the table itself.
  if (kind === "format") return !(ending === "write" && words[0] === ".tab");
  if (kind !== "animation") return true;
  if (ending === ".html") return false;
  return !(ending === ".gif" && words.includes("colour"));
}

function switchesOf(words) {
  return Object.fromEntries(words.map((word) => {
    const [name, value] = word.split("=");
    return [name, value === undefined ? true : Number(value)];
  }));
}

// The engine running the call's table from its start: burning, or from
// the start picture in grey or in its colours.
function startAnimation(engine, table, switches, picture) {
  if (!engine.setTable(table === "storm" ? engine.hurricaneTable() : wordTable(engine, table))) {
    throw new Error(`no table ${table}`);
  }
  if (switches.picture) {
    const refused = engine.readPicture((offset, length) => picture.subarray(offset, offset + length));
    if (refused !== null) throw new Error(refused);
  }
  engine.useStart(Boolean(switches.picture));
  engine.showColour(Boolean(switches.colour));
  engine.restart(Boolean(switches.top_down));
}

// What the page saves for an animation's call: tablepreview's bytes.
export function savedOfCall(engine, [, ending, table, ...words], picture) {
  const switches = switchesOf(words);
  const { frames = 64, zoom = 2 } = switches;
  const topDown = Boolean(switches.top_down);
  const delay = switches.rate ? Math.max(1, Math.round(100 / switches.rate)) : (switches.delay || 4);
  startAnimation(engine, table, switches, picture);
  let saved;
  if (ending === ".gif") saved = engine.saveGif(frames, zoom, topDown, delay);
  if (ending === ".webp") saved = engine.saveWebp(frames, zoom, topDown, delay);
  if (ending === ".png" && !switches.still) saved = engine.saveFlowMap(zoom, 0, topDown);
  if (ending === ".png" && switches.still) {
    engine.step(frames);
    saved = engine.saveFrame(zoom, topDown);
  }
  if (!saved || saved.problem) throw new Error(saved ? saved.problem : `nothing saved for ${ending}`);
  return saved.bytes;
}

// tablegen's table of a call's words through the engine, as the page
// computes it: an effect file alone by its lines, anything else as one
// text, the pieces one line after another. `readEffect(name)` gives an
// effect file's text.
export function effectOfCall(engine, words, readEffect) {
  const pieces = [];
  const switches = { edges: "wrap", rounding: "nearest", seed: "1" };
  for (let i = 1; i + 1 < words.length; i += 2) {
    const [option, value] = [words[i], words[i + 1]];
    if (option === "-e") pieces.push({ text: value });
    if (option === "-f") pieces.push({ text: readEffect(value), file: value });
    if (option === "-w") switches.edges = value;
    if (option === "-r") switches.rounding = value;
    if (option === "-s") switches.seed = value;
  }
  const alone = pieces.length === 1 && pieces[0].file;
  const made = engine.computeTable({
    text: pieces.map(({ text }) => text).join("\n"), origin: alone ? pieces[0].file : "-e 1", byLine: Boolean(alone),
    ...switches,
  });
  if (!made.made) throw new Error(made.lines);
  return engine.table();
}

// The call's frames through the engine, as tablepreview draws them into a
// folder of PNG frames: `picture` the start picture's bytes.
export function framesOfCall(engine, [, table, ...words], picture) {
  const switches = switchesOf(words);
  const { frames = 64, zoom = 2 } = switches;
  const topDown = Boolean(switches.top_down);
  startAnimation(engine, table, switches, picture);
  const parts = [];
  for (let frame = 0; frame < frames; ++frame) {
    engine.step(1);
    parts.push(engine.frameRgb(zoom, topDown));
  }
  const all = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  parts.reduce((at, part) => (all.set(part, at), at + part.length), 0);
  return all;
}

// The tables of the words flip-x, flip-y and flip-xy, as the programs read them.
function wordTable(engine, word) {
  const flips = { "flip-x": [true, false], "flip-y": [false, true], "flip-xy": [true, true] }[word];
  if (!flips) throw new Error(`no table word ${word} here`);
  const bytes = new Uint8Array(engine.limits.tableBytes);
  const { width, height } = engine.limits;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const source = (flips[1] ? height - 1 - y : y) * width + (flips[0] ? width - 1 - x : x);
      const at = 2 * (y * width + x);
      bytes[at] = source & 0xff;
      bytes[at + 1] = source >> 8;
    }
  }
  return bytes;
}

// A file of another tool as the page saves it, or its table as the page
// reads it: tableconvert's bytes.
export function formatOfCall(engine, [, way, name, ...words], readFixture) {
  const value = (letter) => { const at = words.indexOf(letter); return at < 0 ? undefined : words[at + 1]; };
  if (way === "write") {
    engine.setTable(engine.hurricaneTable());
    const saved = engine.saveField({ extension: name, npyField: value("-k") === "field", fileOrder: words.includes("-t"),
                                     scale: value("-d") || "" });
    if (saved.problem) throw new Error(saved.problem);
    return saved.bytes;
  }
  const made = engine.makeField({ name, bytes: readFixture(name), displacement: value("-d") !== undefined,
                                  scale: value("-d") || "", fileOrder: words.includes("-t"), edges: value("-w") || "wrap",
                                  rounding: value("-r") || "nearest", seed: value("-s") || "1" });
  if (!made.made) throw new Error(made.lines);
  return engine.table();
}

// The output of any call the engine makes.
export function outputOfCall(engine, call, picture, readEffect, readFixture) {
  if (call[0] === "format") return formatOfCall(engine, call, readFixture);
  if (call[0] === "frames") return framesOfCall(engine, call, picture);
  if (call[0] === "animation") return savedOfCall(engine, call, picture);
  if (call[0] === "effect") return effectOfCall(engine, call, readEffect);
  return tableOfCall(engine, call);
}
