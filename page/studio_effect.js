"use strict";
// ---- the effect: statements, switches, tablegen's lines ----

// A choice's word: the one chosen, or a word the page does not offer that
// came from the address or the storage (it is never added to the list),
// until another is chosen.
const switchWord = (key) => (ui[key].selectedIndex < 0 && ui[key].dataset.word !== undefined ? ui[key].dataset.word : ui[key].value);
const fields = () => ({ text: ui.statements.value, edges: switchWord("edges"), rounding: switchWord("rounding"), seed: ui.seed.value });
const sameFields = (a, b) => a.text === b.text && a.edges === b.edges && a.rounding === b.rounding && a.seed === b.seed;

let editStarted = 0, pendingEdit = null, shownBusy = null;

// Computes the table of the fields in the worker. A table that was made
// replaces the one running; a refusal shows tablegen's lines, marks the
// place in the text and leaves the last good table running. An edit that a
// newer one overtakes is abandoned. Resolves to "made", "refused" or null.
async function computeEffect(run, { moveCursor = false } = {}) {
  await engineReady;
  startBusy();
  const result = await tableWorker.run({ kind: "table", ...run, origin: EFFECT_FILE, byLine: true });
  if (result === null) return null;  // abandoned or stopped
  endBusy();
  if (result.failed) {
    showLines(`The engine failed: ${result.failed}\n`, 0, true);
    return "refused";
  }
  showLines(result.lines, result.warnings, !result.made, result.made ? null : faultyControl(result, run));
  markProblem(result.made ? null : result.problem, moveCursor);
  if (!result.made) return "refused";
  const { text, edges, rounding, seed } = run;
  return showMade(result.table, { source: "statements", run }, sourceKey({ kind: "statements", text, edges, rounding, seed }));
}

// The source's table as it is, no operation after it: it runs from now
// on. The same table again (a comment, a blank) keeps running as it was.
function showSourceTable(table, base) {
  if (base.source === "original") { showOriginalTable(); return; }
  const same = base.source !== "file" && state.shown.source === base.source && sameBytes(table, engine.table());
  const shown = { ...base, name: nameOfSource(base, table) };
  engine.setTable(table);
  if (same) { state.shown = shown; showNames(); } else showTable(shown);
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

// A computation that takes long says so once it has taken BUSY_SHOWN_MS.
function startBusy() {
  clearTimeout(shownBusy);
  shownBusy = setTimeout(() => showBusy(true), BUSY_SHOWN_MS);
}
function endBusy() {
  clearTimeout(shownBusy);
  showBusy(false);
}
// A computation that takes long says so, and Stop ends it. The button
// stays where it is (pressed, it keeps the focus), and does nothing while
// nothing computes.
function showBusy(busy) {
  ui.busy.textContent = busy ? "Computing the table…" : "";
  ui.stop.setAttribute("aria-disabled", busy ? "false" : "true");
}
ui.stop.addEventListener("click", () => {
  if (ui.stop.getAttribute("aria-disabled") === "true") return;
  tableWorker.stop();
  clearTimeout(shownBusy);
  showBusy(false);
  ui.busy.textContent = `Stopped; still showing ${state.shown.name}.`;
});

// The control that holds a refusal's fault: the switch whose word
// tablegen refused with these very lines, else the statements.
function faultyControl(result, run) {
  const switches = [["w", "edges"], ["r", "rounding"], ["s", "seed"]];
  const found = switches.find(([letter, key]) => engine.switchRefusal(letter, run[key]) === result.lines);
  return found ? ui[found[1]] : ui.statements;
}

// tablegen's lines, its warnings marked as warnings; a refusal is
// announced and marks the control at fault invalid (the text area, or the
// switch whose word it refused).
function showLines(text, warnings, refused, faulty = ui.statements) {
  const lines = text.replace(/\n$/, "").split("\n");
  ui.lines.replaceChildren(...lines.map((line, i) => {
    const span = document.createElement("span");
    span.textContent = line + "\n";
    if (!refused && i < warnings) span.className = "warning";
    return span;
  }));
  ui.lines.classList.toggle("refused", refused);
  state.faulty = refused ? faulty : null;
  for (const control of [...Object.values(SOURCE_CONTROLS()), ui.sourceKind]) {
    control.setAttribute("aria-invalid", refused && control === faulty ? "true" : "false");
  }
  ui.alert.textContent = refused ? lines[0].replace(/^\*\*\* /, "Refused: ") : "";
}

// The byte place of a refusal as a place in the text area's text.
function problemOffsets(problem) {
  const text = ui.statements.value;
  let start = 0;
  for (let line = 1; line < problem.line; ++line) start = text.indexOf("\n", start) + 1;
  const end = text.indexOf("\n", start) < 0 ? text.length : text.indexOf("\n", start);
  if (problem.column < 0) return { start, end, line: [start, end] };
  const bytes = new TextEncoder().encode(text.slice(start, end));
  const at = start + new TextDecoder().decode(bytes.subarray(0, problem.column)).length;
  const next = Math.min(end, at + Math.max(1, String.fromCodePoint(text.codePointAt(at) || 32).length));
  return { start: at, end: at === end ? at : next, line: [start, end] };
}

// The fault is marked in the text itself: its line and its place behind
// the text; the cursor goes there when asked (or when the text did not
// come from typing), so that it never jumps while the user types.
function markProblem(problem, moveCursor) {
  state.refused = problem ? problemOffsets(problem) : null;
  drawBackdrop();
  if (state.refused && moveCursor) goToProblem();
}
function goToProblem() {
  if (!state.refused) return;
  ui.statements.focus();
  ui.statements.setSelectionRange(state.refused.start, state.refused.end);
}
// The backdrop holds the text only while a fault is marked in it: typing
// never waits for it.
function drawBackdrop() {
  const text = ui.statements.value, place = state.refused;
  if (!place || place.line[1] > text.length) {
    if (ui.backdrop.firstChild) ui.backdrop.replaceChildren();
    return;
  }
  const [lineStart, lineEnd] = place.line;
  const mark = (className, from, to) => {
    const element = document.createElement("mark");
    element.className = className;
    element.textContent = text.slice(from, to) || " ";
    return element;
  };
  const line = document.createElement("mark");
  line.className = "line";
  if (place.start > lineStart || place.end < lineEnd) {
    line.append(text.slice(lineStart, place.start), mark("place", place.start, Math.max(place.end, place.start)),
                text.slice(Math.max(place.end, place.start + 1), lineEnd));
  } else {
    line.textContent = text.slice(lineStart, lineEnd) || " ";
  }
  ui.backdrop.replaceChildren(text.slice(0, lineStart), line, text.slice(lineEnd), "\n");
  ui.backdrop.scrollTop = ui.statements.scrollTop;
  ui.backdrop.scrollLeft = ui.statements.scrollLeft;
}
ui.statements.addEventListener("scroll", () => {
  ui.backdrop.scrollTop = ui.statements.scrollTop;
  ui.backdrop.scrollLeft = ui.statements.scrollLeft;
});
ui.lines.addEventListener("click", goToProblem);
ui.statements.addEventListener("keydown", (event) => {
  // F8 (as editors have it) goes to the fault.
  if (event.key === "F8") { event.preventDefault(); goToProblem(); }
});

// Typing waits for a pause; the time from the last keystroke to the first
// frame of its table is shown. A choice of a switch computes at once.
let pendingKeep = null;
// A change of how the animation is shown is kept as an edit is.
function viewChanged() { showPreviewCommand(); clearTimeout(pendingKeep); pendingKeep = setTimeout(keepNow, KEEP_MS); }
function edited(wait) {
  editStarted = performance.now();
  // The storage and the address take the text once the keys pause a
  // little (or the page is left): a long text costs them milliseconds.
  clearTimeout(pendingKeep);
  pendingKeep = setTimeout(keepNow, KEEP_MS);
  if (state.refused) { state.refused = null; drawBackdrop(); }
  clearTimeout(pendingEdit);
  pendingEdit = setTimeout(finishEdit, wait);
}
async function finishEdit() {
  pendingEdit = null;
  const started = editStarted, source = currentSource();
  // An edit of the operations alone takes the source's table as it was made.
  const outcome = lastSource && lastSource.key === sourceKey(source) && !(source.kind === "file" && !sourceFile)
    ? await showMade(lastSource.table, lastSource.base, lastSource.key) : await computeSource(source);
  if (outcome === "made") {
    state.lastEditMs = performance.now() - started;
    ui.editTime.textContent = `The last edit took ${state.lastEditMs.toFixed(0)} ms from the keystroke to its first frame.`;
  }
}
// Typing the statements on a viewer page makes a table of one's own.
ui.statements.addEventListener("input", () => {
  if (ui.sourceKind.value === "original") { ui.sourceKind.value = "statements"; showKind(); }
  edited(DEBOUNCE_MS);
});
function keepNow() { clearTimeout(pendingKeep); pendingKeep = null; keep(currentScene()); }
window.addEventListener("pagehide", () => { if (pendingKeep !== null) keepNow(); });
document.addEventListener("visibilitychange", () => { if (pendingKeep !== null) keepNow(); });
ui.seed.addEventListener("input", () => edited(DEBOUNCE_MS));
for (const element of [ui.edges, ui.rounding]) element.addEventListener("change", () => edited(0));

