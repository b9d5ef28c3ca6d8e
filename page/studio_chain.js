"use strict";
// ---- the chain of operations: tablemath's, on the source's table ----

// A step as the scene holds it, its words as texts (tablemath reads them):
//   { operation: "then" | "blend" | "mask", ..., other: { kind, text } }
// with repeat's times, mirror's axis, shift's columns and rows, scale's
// factor, blend's share, mask's picture ({ name, hash } or null), soft,
// seed, fileOrder and fitting (how its picture meets the grid); `other` is the second table: a word (identity,
// flip-x, ..., fold-xy), statements (tablegen -e, its text) or a generator
// at its defaults. The steps run in the worker on the source's table, one
// after another, by tablemath's own C++ (engine_chain.cpp).
const OPERATIONS = ["then", "repeat", "invert", "mirror", "shift", "scale", "blend", "mask"];
const OTHER_KINDS = ["identity", "flip-x", "flip-y", "flip-xy", "fold-x", "fold-y", "fold-xy", "statements", ...GENERATORS];
// Each operation's words, in the order tablemath takes them, as the
// step's controls hold them.
const STEP_WORDS = { then: [], repeat: ["times"], invert: [], mirror: ["axis"], shift: ["columns", "rows"],
                     scale: ["factor"], blend: ["share"], mask: [] };
const TAKES_OTHER = ["then", "blend", "mask"];
const STEP_DEFAULTS = { times: "2", axis: "x", columns: "10", rows: "0", factor: "2", share: "50", picture: null,
                        soft: false, seed: "1", fileOrder: false, fitting: "cover", other: { kind: "fold-x", text: "" } };

// The mask pictures the page holds, by the FNV-1a hash of their grey:
// { name, grey (the grid's cells, rows top first), fitting (the way it
// met the grid) }. A step keeps the file it was chosen from, so that it
// is read again when its fitting changes.
const chosenMasks = new Map();
const stepTemplate = $("step-template");
const ui_chain = { steps: $("steps"), add: $("add-step"), edges: $("chain-edges"), note: $("chain-note"),
                   lines: $("chain-lines"), alert: $("chain-alert"), period: $("period") };

// A step in its canonical form: the operation's own words alone, in one
// order, so that two scenes compare as texts.
function stepOf(values) {
  const step = { operation: values.operation };
  for (const key of STEP_WORDS[values.operation]) step[key] = values[key];
  if (values.operation === "mask") {
    Object.assign(step, { picture: values.picture, soft: values.soft, seed: values.seed, fileOrder: values.fileOrder,
                          fitting: values.fitting });
  }
  if (TAKES_OTHER.includes(values.operation)) {
    step.other = { kind: values.other.kind, text: values.other.kind === "statements" ? values.other.text : "" };
  }
  return step;
}

// The steps' controls, made from the template.
const stepControl = (item, name) => item.querySelector(`.${name}`);
function addStepItem(values) {
  const item = stepTemplate.content.firstElementChild.cloneNode(true);
  const all = { ...STEP_DEFAULTS, ...values, other: { ...STEP_DEFAULTS.other, ...(values.other || {}) } };
  setChoice(stepControl(item, "operation"), all.operation);
  for (const key of ["times", "columns", "rows", "factor", "share", "seed"]) stepControl(item, key).value = all[key];
  setChoice(stepControl(item, "axis"), all.axis);
  setChoice(stepControl(item, "fitting"), all.fitting);
  stepControl(item, "soft").checked = all.soft;
  stepControl(item, "file-order").checked = all.fileOrder;
  setChoice(stepControl(item, "other"), all.other.kind);
  stepControl(item, "other-text").value = all.other.text;
  item.picture = all.picture;
  ui_chain.steps.append(item);
  return item;
}
// A choice set to a word; a word it does not offer (from an address or a
// file) is kept aside and shows no choice, so that the engine refuses it
// in tablemath's words.
function setChoice(select, word) {
  const offered = [...select.options].some((option) => option.value === word);
  select.value = offered ? word : "";
  if (offered) delete select.dataset.word;
  else select.dataset.word = word;
}
const choiceOf = (select) => (select.selectedIndex < 0 && select.dataset.word !== undefined ? select.dataset.word : select.value);

function stepValues(item) {
  const value = (name) => stepControl(item, name).value;
  return stepOf({ operation: choiceOf(stepControl(item, "operation")), times: value("times"),
    axis: choiceOf(stepControl(item, "axis")), columns: value("columns"), rows: value("rows"), factor: value("factor"),
    share: value("share"), picture: item.picture, soft: stepControl(item, "soft").checked, seed: value("seed"),
    fileOrder: stepControl(item, "file-order").checked, fitting: choiceOf(stepControl(item, "fitting")),
    other: { kind: choiceOf(stepControl(item, "other")), text: value("other-text") } });
}
const stepItems = () => [...ui_chain.steps.children];
const currentChain = () => ({ edges: choiceOf(ui_chain.edges), steps: stepItems().map(stepValues) });

// Each step shows the controls of its operation, with its number and
// name for assistive technology.
function showSteps() {
  const items = stepItems();
  items.forEach((item, index) => {
    const operation = choiceOf(stepControl(item, "operation"));
    const number = `Step ${index + 1}`;
    item.setAttribute("aria-label", `${number}: ${operation}`);
    item.querySelector(".step-number").textContent = number;
    stepControl(item, "operation").setAttribute("aria-label", `${number}: the operation`);
    const other = choiceOf(stepControl(item, "other"));
    for (const label of item.querySelectorAll("[data-for]")) {
      const kinds = label.dataset.for.split(" ");
      label.hidden = kinds.includes("statements") ? !(TAKES_OTHER.includes(operation) && other === "statements")
                                                  : !kinds.includes(operation);
    }
    stepControl(item, "seed").disabled = !stepControl(item, "soft").checked;
    // The file input names a picture chosen in it; one a scene brought is named here.
    item.querySelector(".picture-name").textContent = !item.picture ? "No picture yet."
      : item.maskFile ? "" : `${item.picture.name}, as the scene holds it`;
    for (const [name, words] of [["up", "up"], ["down", "down"], ["remove", ""]]) {
      stepControl(item, name).setAttribute("aria-label", name === "remove" ? `Remove step ${index + 1}` : `Move step ${index + 1} ${words}`);
    }
    stepControl(item, "up").disabled = index === 0;
    stepControl(item, "down").disabled = index === items.length - 1;
  });
  const sequence = ui.sourceKind.value === "original" && SEQUENCE.length > 1;
  ui_chain.add.disabled = sequence;
  ui_chain.note.textContent = sequence ? "The operations work on one table: the page's sequence runs as it is." : "";
}

function setChain(chain) {
  ui_chain.steps.replaceChildren();
  setChoice(ui_chain.edges, chain.edges);
  for (const step of chain.steps) addStepItem(step);
  showSteps();
  showChainLines("", null, null);
}

// ---- the controls at work ----

ui_chain.add.addEventListener("click", () => {
  const item = addStepItem({ operation: "mirror" });
  showSteps();
  stepControl(item, "operation").focus();
  edited(0);
});
ui_chain.edges.addEventListener("change", () => edited(0));
ui_chain.steps.addEventListener("input", (event) => {
  if (event.target.matches(".times, .columns, .rows, .factor, .share, .seed, .other-text")) edited(DEBOUNCE_MS);
});
ui_chain.steps.addEventListener("change", (event) => {
  const target = event.target, item = target.closest(".step");
  if (target.matches(".picture")) { if (target.files.length > 0) useMaskFile(item, target.files[0]); return; }
  if (target.matches("select")) delete target.dataset.word;
  // The picture meets the grid otherwise: read again from its file.
  if (target.matches(".fitting") && item.maskFile) { useMaskFile(item, item.maskFile); return; }
  if (target.matches("select, .soft, .file-order")) { showSteps(); edited(0); }
});
ui_chain.steps.addEventListener("click", (event) => {
  const button = event.target.closest("button"), item = button && button.closest(".step");
  if (!item) return;
  const items = stepItems(), at = items.indexOf(item);
  if (button.matches(".remove")) {
    const next = items[at + 1] || items[at - 1];
    item.remove();
    showSteps();
    (next ? stepControl(next, "operation") : ui_chain.add).focus();
  } else if (button.matches(".up") && at > 0) {
    items[at - 1].before(item);
    showSteps();
    (at - 1 === 0 ? stepControl(item, "down") : button).focus();
  } else if (button.matches(".down") && at < items.length - 1) {
    items[at + 1].after(item);
    showSteps();
    (at + 1 === items.length - 1 ? stepControl(item, "up") : button).focus();
  } else {
    return;
  }
  edited(0);
});

// A mask's picture, read by the programs' readers in the worker as a
// start picture is; its grey is the mask.
async function useMaskFile(item, file) {
  await engineReady;
  say(`Reading ${file.name}…`);
  const fitting = choiceOf(stepControl(item, "fitting")) === "fit" ? "fit" : "cover";
  const answer = await pictureWorker.run({ kind: "picture", file, fitting });
  if (answer === null) return false;
  if (answer.failed || answer.problem) {
    stepControl(item, "picture").setAttribute("aria-invalid", "true");
    refuse(`${file.name} ${answer.problem || "cannot be read"}; the mask keeps its picture`);
    return false;
  }
  const grey = answer.cells.slice(0, engine.limits.cells), hash = fnv1a(grey);
  chosenMasks.set(hash, { name: file.name, grey, fitting });
  if (!state.taken.includes(file.name)) state.taken.push(file.name);
  item.picture = { name: file.name, hash };
  item.maskFile = file;
  stepControl(item, "picture").setAttribute("aria-invalid", "false");
  showSteps();
  say(`The mask of step ${stepItems().indexOf(item) + 1} is ${file.name}`);
  edited(0);
  return true;
}

// ---- the chain computed ----

// The source's table, made: as it is when there are no steps, else
// through the chain in the worker. Resolves to "made", "refused" or null.
let lastSource = null;  // { key, table, base }: the source last made, for edits of the chain alone
const sourceKey = (source) => JSON.stringify(source);
async function showMade(table, base, key) {
  lastSource = { key, table, base };
  const steps = ui.sourceKind.value === "original" && SEQUENCE.length > 1 ? [] : currentChain().steps;
  if (steps.length === 0) {
    showChainLines("", null, null);
    showSourceTable(table, base);
    return "made";
  }
  return runChain(table, { ...base, name: nameOfSource(base, table) }, steps);
}

// The steps as the worker takes them: each step's words and, for a mask,
// its picture's grey; a mask whose picture the page does not hold, or
// holds as it met the grid by another fitting, is refused here.
function heldMask(step) {
  const held = step.picture && chosenMasks.get(step.picture.hash);
  return held && (held.fitting === step.fitting || !["cover", "fit"].includes(step.fitting)) ? held : null;
}
function stepsForWorker(steps) {
  return steps.map((step) => {
    const words = STEP_WORDS[step.operation].map((key) => step[key]);
    const held = heldMask(step);
    return { operation: step.operation, first: step.operation === "mask" ? (held ? step.picture.name : "") : words[0] || "",
             second: words[1] || "", seed: step.operation === "mask" && step.soft ? step.seed : "",
             fileOrder: Boolean(step.fileOrder), fitting: step.fitting || "cover", mask: held ? held.grey : null,
             other: step.other };
  });
}

function missingMaskLine(step, index) {
  const { name, hash } = step.picture, held = chosenMasks.get(hash);
  return held ? `*** The mask of step ${index + 1}, ${name}, was brought to the grid by ${held.fitting}: choose it again to ${step.fitting} it\n`
    : `*** This scene's mask of step ${index + 1} is ${name} (FNV-1a ${hash}): choose it again\n`;
}

async function runChain(table, base, steps) {
  startBusy();
  const result = await tableWorker.run({ kind: "chain", table, name: base.name, command: commandOf(base), taken: state.taken,
                                         edges: choiceOf(ui_chain.edges), steps: stepsForWorker(steps) });
  if (result === null) return null;  // abandoned or stopped
  endBusy();
  if (result.failed || !result.made) {
    const missing = !result.failed && result.control === "picture" && steps[result.step].picture;
    const lines = result.failed ? `The engine failed: ${result.failed}\n` : missing ? missingMaskLine(steps[result.step], result.step)
      : result.lines;
    showChainLines(lines, result.failed ? null : result.step, result.control);
    // Nothing of the page's own ran yet: the source's table runs meanwhile.
    if (state.shown.placeholder) showSourceTable(table, base);
    return "refused";
  }
  showChainLines(result.lines, null, null);
  const same = state.shown.source === "chain" && sameBytes(result.table, engine.table());
  engine.setTable(result.table);
  const shown = { source: "chain", name: result.name, script: result.script, base };
  if (same) { state.shown = shown; showNames(); } else showTable(shown);
  return "made";
}

// What the chain says; a refusal names its step, marks the control at
// fault and is announced.
function showChainLines(text, step, control) {
  const refused = step !== null;
  const item = refused ? stepItems()[step] : null;
  const prefix = refused ? `Step ${step + 1} (${choiceOf(stepControl(item, "operation"))}): ` : "";
  ui_chain.lines.textContent = refused ? text.replace(/^\*\*\* /, `*** ${prefix}`) : text;
  ui_chain.lines.classList.toggle("refused", refused);
  const faulty = refused ? faultyStepControl(item, control) : null;
  for (const element of [ui_chain.edges, ...ui_chain.steps.querySelectorAll("[aria-invalid]")]) {
    element.setAttribute("aria-invalid", element === faulty ? "true" : "false");
  }
  ui_chain.alert.textContent = refused ? ui_chain.lines.textContent.split("\n")[0].replace(/^\*\*\* /, "Refused: ") : "";
}
function faultyStepControl(item, control) {
  if (control === "edges") return ui_chain.edges;
  const operation = choiceOf(stepControl(item, "operation")), words = STEP_WORDS[operation];
  const name = control === "first" ? words[0] : control === "second" ? words[1] : control === "other"
    ? (choiceOf(stepControl(item, "other")) === "statements" ? "other-text" : "other") : control;
  return (name && stepControl(item, name)) || stepControl(item, "operation");
}

// The period of the table shown, in tablemath period's lines.
function showPeriod() { ui_chain.period.textContent = engine.periodLines(runningName()); }
