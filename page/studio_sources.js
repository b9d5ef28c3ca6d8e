"use strict";
// ---- the sources: statements, the generators, a file of another tool ----

// A source is what the table shown is made from, as the scene holds it:
//   { kind: "statements", text, edges, rounding, seed }          tablegen
//   { kind: "spacegen" | "smokegen" | "hurricanegen", speed, randomness,
//     reverse, and for hurricanegen slowX, slowY, column, row }  the generators
//   { kind: "file", name, hash, displacement, scale, fileOrder, edges,
//     rounding, seed }   a table as it is, or a field as tableconvert reads it
//   { kind: "original" }  a viewer page's own table or sequence
// Each is made by its program's own C++ in the engine, in the worker.
const GENERATORS = ["spacegen", "smokegen", "hurricanegen"];
const isTableName = (name) => /\.tab$/i.test(name);
// The program whose lines and command a table shown has.
const programOf = (source) => (GENERATORS.includes(source) ? source : source === "field" ? "tableconvert"
  : source === "chain" ? "chain's" : "tablegen");

// The controls that can hold a source's fault, by the names the engine
// gives them.
const SOURCE_CONTROLS = () => ({
  statements: ui.statements, edges: ui.edges, rounding: ui.rounding, seed: ui.seed, speed: ui.speed,
  randomness: ui.randomness, column: ui.column, row: ui.row, scale: ui.scale, file: ui.sourceFile,
});

// The file chosen as the source, { name, bytes, hash }, or null.
let sourceFile = null;

function currentSource() {
  const kind = ui.sourceKind.value;
  if (GENERATORS.includes(kind)) {
    const numbers = { kind, speed: ui.speed.value, randomness: ui.randomness.value };
    if (kind === "smokegen") return numbers;
    if (kind === "spacegen") return { ...numbers, reverse: ui.reverse.checked };
    return { ...numbers, reverse: ui.reverse.checked, slowX: ui.slowX.checked, slowY: ui.slowY.checked,
             column: ui.column.value, row: ui.row.value };
  }
  if (kind === "file") {
    return { kind, name: sourceFile ? sourceFile.name : "", hash: sourceFile ? sourceFile.hash : "",
             displacement: ui.displacement.checked, scale: ui.scale.value, fileOrder: ui.fileOrder.checked,
             edges: switchWord("edges"), rounding: switchWord("rounding"), seed: ui.seed.value };
  }
  if (kind === "original") return { kind };
  return { kind: "statements", ...fields() };
}

// The controls set to a source; the other kinds' controls keep what they
// hold, so that choosing a kind again brings it back.
function setSource(source) {
  ui.sourceKind.value = source.kind;
  if (source.kind === "statements") setFields(source);
  if (GENERATORS.includes(source.kind)) {
    const limits = engine.generatorLimits;
    ui.speed.value = source.speed;
    ui.randomness.value = source.randomness;
    ui.reverse.checked = Boolean(source.reverse);
    if (source.kind === "hurricanegen") {
      ui.slowX.checked = source.slowX;
      ui.slowY.checked = source.slowY;
      ui.column.value = source.column === undefined ? String(limits.column[2]) : source.column;
      ui.row.value = source.row === undefined ? String(limits.row[2]) : source.row;
    }
  }
  if (source.kind === "file") {
    ui.displacement.checked = source.displacement;
    ui.scale.value = source.scale;
    ui.fileOrder.checked = source.fileOrder;
    setSwitches(source);
  }
  showKind();
}

// Shows the controls of the kind chosen, and tablegen's switches where
// they apply (statements, a field).
function showKind() {
  const kind = ui.sourceKind.value;
  const generator = GENERATORS.includes(kind);
  ui.statementsPanel.hidden = generator || kind === "file";
  ui.generatorPanel.hidden = !generator;
  ui.filePanel.hidden = kind !== "file";
  ui.hurricaneControls.hidden = kind !== "hurricanegen";
  ui.reverseLabel.parentElement.hidden = kind === "smokegen";
  ui.reverseLabel.textContent = kind === "spacegen" ? "Backward (r)" : "The other way round (-r)";
  ui.switches.hidden = generator || (kind === "file" && (!sourceFile || isTableName(sourceFile.name)));
  ui.switches.setAttribute("aria-label", kind === "file" ? "tableconvert's switches" : "tablegen's switches");
  ui.scale.disabled = !ui.displacement.checked;
  ui.sourceFileName.textContent = sourceFile ? sourceFile.name : "No file yet: choose one, or drop it on the page.";
  const limits = engine.generatorLimits;
  ui.sourceNote.textContent = generator
    ? `Speed ${limits.speed[0]} to ${limits.speed[1]}, randomness ${limits.randomness[0]} to ${limits.randomness[1]}, as ${kind} uses them.`
    : "";
}

// The generator's numbers at their programs' defaults.
function fillGeneratorDefaults() {
  const limits = engine.generatorLimits;
  for (const key of ["speed", "randomness", "column", "row"]) {
    ui[key].value = String(limits[key][2]);
    ui[key].placeholder = String(limits[key][2]);
  }
  ui.slowY.checked = true;
}

// Computes the source's table and shows it: the statements as tablegen
// does; a generator or a field in the worker; a table file as it is; a
// viewer page's own tables. Resolves to "made", "refused" or null (an
// edit overtook it, or there is nothing to make yet).
async function computeSource(source, options = {}) {
  if (source.kind === "statements") {
    const { text, edges, rounding, seed } = source;
    return computeEffect({ text, edges, rounding, seed }, options);
  }
  if (source.kind === "original") {
    tableWorker.stop();
    showLines("Edit the statements to make a table of your own.\n", 0, false);
    return showMade(decodeBase64(SEQUENCE[0].table), { source: "original", name: DATA.name }, sourceKey(source));
  }
  if (source.kind === "file" && !(sourceFile && sourceFile.hash === source.hash)) {
    const wanted = source.name ? `This scene's table comes from ${source.name} (FNV-1a ${source.hash}): choose it or drop it on the page.\n`
      : "Choose a file, or drop it on the page.\n";
    showLines(wanted, 0, Boolean(source.name), ui.sourceFile);
    return source.name ? "refused" : null;
  }
  if (source.kind === "file" && isTableName(source.name)) return showFileTable(source);
  return computeMade(source);
}

// A generator's or a field's table, made in the worker; a refusal marks
// the control at fault and leaves the last good table running.
async function computeMade(source) {
  await engineReady;
  startBusy();
  const field = source.kind === "file";
  const run = field ? { ...source, bytes: sourceFile.bytes, size: sourceFile.size } : source;
  const result = await tableWorker.run({ kind: field ? "field" : "generator", run });
  if (result === null) return null;  // abandoned or stopped
  endBusy();
  if (result.failed) {
    showLines(`The engine failed: ${result.failed}\n`, 0, true);
    return "refused";
  }
  showLines(result.lines, 0, !result.made, result.made ? null : SOURCE_CONTROLS()[result.control] || ui.sourceKind);
  markProblem(null);
  if (!result.made) return "refused";
  return showMade(result.table, { source: field ? "field" : source.kind, run: source }, sourceKey(source));
}

// A table file chosen as the source runs as it is: no program made it.
async function showFileTable(source) {
  tableWorker.stop();
  endBusy();
  if (sourceFile.bytes.length !== TABLE_BYTES) {
    showLines(`${source.name} is ${sourceFile.bytes.length} bytes, not a table of ${TABLE_BYTES}\n`, 0, true, ui.sourceFile);
    return "refused";
  }
  showLines("", 0, false);
  return showMade(sourceFile.bytes, { source: "file", name: source.name }, sourceKey(source));
}

// The name of a source's table by the programs' rules: after the effect
// file, the generator or the field file and the table's hash; a file's
// own name.
function nameOfSource(base, table) {
  if (base.source === "statements") return engine.madeTableName(EFFECT_FILE, state.taken, table);
  if (GENERATORS.includes(base.source)) return engine.namedTable(base.source.replace(/gen$/, ""), state.taken, table);
  if (base.source === "field") return engine.namedTable(base.run.name, state.taken, table);
  return base.name;
}

// The command that makes a table shown, or "" when no program made it:
// the chain's script, or its source's program's line.
function commandOf(shown) {
  if (shown.source === "chain") return shown.script;
  if (shown.source === "statements") return commandLine(shown);
  if (GENERATORS.includes(shown.source)) return engine.generatorCommand(shown.run, shown.name);
  if (shown.source === "field") return engine.fieldCommand(shown.run, shown.name);
  return "";
}
const sourceCommand = () => commandOf(state.shown);

// A file chosen or dropped as the source: a table as it is, a field as
// tableconvert reads it. Its bytes are read once (a file larger than
// tableconvert reads is refused by its size, unread) and kept, so that a
// change of the switches makes the table again.
async function takeSourceFile(file) {
  await engineReady;
  let bytes = new Uint8Array(0);
  const size = file.size;
  if (size <= engine.mostFieldBytes && (!isTableName(file.name) || size === TABLE_BYTES)) {
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      refuse(`${file.name} cannot be read (${error.name}); still showing ${state.shown.name}`);
      return false;
    }
  }
  sourceFile = { name: file.name, bytes, size, hash: fnv1a(bytes) };
  if (!state.taken.includes(file.name)) state.taken.push(file.name);
  ui.sourceKind.value = "file";
  ui.fileOrder.checked = ui.fileOrder.checked && !isTableName(file.name);
  showKind();
  return true;
}

for (const element of [ui.speed, ui.randomness, ui.column, ui.row, ui.scale]) {
  element.addEventListener("input", () => edited(DEBOUNCE_MS));
}
for (const element of [ui.reverse, ui.slowX, ui.slowY, ui.displacement, ui.fileOrder]) {
  element.addEventListener("change", () => { showKind(); edited(0); });
}
ui.sourceKind.addEventListener("change", () => { showKind(); edited(0); });
ui.sourceFile.addEventListener("change", (event) => { if (event.target.files.length > 0) useFile(event.target.files[0], true); });
