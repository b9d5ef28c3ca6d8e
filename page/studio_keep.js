"use strict";
// ---- what is kept: the browser's storage for this page, and its address ----

// One place per page: its path and what it was written with, so that a
// page written again with other statements starts from those.
const STORAGE_KEY = `velumir-studio ${location.pathname} ${fnv1a(new TextEncoder().encode(JSON.stringify(DATA.effect || DATA.name)))}`;
function fnv1a(bytes) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < bytes.length; ++i) { hash ^= bytes[i]; hash = Math.imul(hash, 0x01000193) >>> 0; }
  return hash.toString(16).padStart(8, "0");
}
function keep(values) {
  const pristine = sameFields(values, ORIGINAL);
  try {
    if (pristine) localStorage.removeItem(STORAGE_KEY);
    else localStorage.setItem(STORAGE_KEY, JSON.stringify(values));
  } catch (error) { /* no storage for this page: the address still keeps it */ }
  // The address in a task of its own: a long text costs each a few ms.
  setTimeout(() => {
    const address = pristine ? "" : "#" + new URLSearchParams({ statements: values.text, edges: values.edges,
      rounding: values.rounding, seed: values.seed }).toString();
    history.replaceState(null, "", location.pathname + location.search + address);
  }, 0);
}
// The fields from the address (#statements=...&edges=...), else from the
// storage, else null.
function keptFields() {
  const address = new URLSearchParams(location.hash.slice(1));
  if (address.has("statements")) {
    return { text: address.get("statements"), edges: address.get("edges") || "wrap",
             rounding: address.get("rounding") || "nearest", seed: address.get("seed") || "1" };
  }
  try {
    const kept = JSON.parse(localStorage.getItem(STORAGE_KEY) || "null");
    if (kept && typeof kept.text === "string") return kept;
  } catch (error) { /* nothing kept */ }
  return null;
}
function setFields(values) {
  ui.statements.value = values.text;
  // A switch word the page does not offer is not added to its list: the
  // choice shows none and tablegen's line for the word says why it cannot
  // be used, until a word is chosen.
  for (const key of ["edges", "rounding"]) {
    const offered = [...ui[key].options].some((option) => option.value === values[key]);
    ui[key].value = offered ? values[key] : "";
    if (offered) delete ui[key].dataset.word;
    else ui[key].dataset.word = values[key];
  }
  ui.seed.value = values.seed;
  drawBackdrop();
}

// Back to what the program wrote: its statements, or its table.
async function backToOriginal() {
  setFields(ORIGINAL);
  keep(ORIGINAL);
  tableWorker.stop();
  clearTimeout(pendingEdit);
  showBusy(false);
  markProblem(null);
  if (DATA.tables) {
    showOriginalTable();
    showLines("Edit the statements to make a table of your own.\n", 0, false);
  } else {
    await computeEffect(ORIGINAL);
  }
}
// The table or the sequence of tables that tablepreview wrote in.
function showOriginalTable() {
  engine.setSequence(SEQUENCE.map((step) => ({ bytes: decodeBase64(step.table), frames: step.frames })));
  showTable({ source: "file", name: DATA.name, sequence: SEQUENCE.length > 1 });
}
ui.original.addEventListener("click", backToOriginal);
window.addEventListener("hashchange", () => {
  const kept = keptFields();
  if (kept && !sameFields(kept, fields())) { setFields(kept); keep(kept); computeEffect(kept, { moveCursor: true }); }
});

