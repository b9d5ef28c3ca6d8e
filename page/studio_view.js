"use strict";
// ---- the table, the animation and the flow map ----

// Controls used before the engine is compiled do nothing yet.
function restart() { if (engine) engine.restart(topDown()); state.frame = 0; }
function stepModel(count = 1) { if (engine) state.frame = engine.step(count); }

let flowCache = null, image = null;

// The zoom that fits the picture into the room it has, for the canvas's
// own pixels (the picture is then scaled by the browser, pixel for pixel).
function fitZoom() {
  const room = ui.viewer.getBoundingClientRect().width || W;
  return Math.max(engine.limits.minZoom, Math.min(engine.limits.maxZoom, Math.ceil(room / W)));
}

function draw() {
  if (!engine) return;  // nothing to draw before the engine is compiled
  const zoom = drawZoom(), width = W * zoom, height = H * zoom;
  if (ui.canvas.width !== width || ui.canvas.height !== height) { ui.canvas.width = width; ui.canvas.height = height; }
  if (!image || image.width !== width) image = context.createImageData(width, height);
  const out = image.data;
  const step = engine.runningStep();
  if (step !== state.step && state.shown) { state.step = step; stepChanged(); }
  if (state.flow) {
    const key = `${zoom} ${state.order} ${state.tableVersion} ${state.step} ${state.fullLength} ${state.measure}`;
    if (!flowCache || flowCache.key !== key) {
      flowCache = { key, pixels: engine.flowMap(zoom, state.fullLength, topDown(), 0, straight()) };
    }
    const pixels = flowCache.pixels;
    for (let i = 0, j = 0; i < pixels.length; i += 3, j += 4) {
      out[j] = pixels[i]; out[j + 1] = pixels[i + 1]; out[j + 2] = pixels[i + 2]; out[j + 3] = 255;
    }
  } else {
    engine.drawFrame(out, zoom, topDown());
  }
  context.putImageData(image, 0, 0);
  ui.frame.textContent = String(state.frame);
  if (state.shown && state.shown.sequence) showStep();
}

// ---- a sequence: its tables in turn, each for its frames ----

// The original tables of a viewer page, each with its name and frames.
const SEQUENCE = DATA.tables || [];
// A new step's table: its own default full colour, its name on the download.
function stepChanged() {
  setFullLength();
  showNames();
  showPeriod();
}
// Which table runs, and where in its frames the frame shown is.
function showStep() {
  const steps = SEQUENCE, step = steps[state.step];
  let before = 0;
  for (let i = 0; i < state.step; ++i) before += steps[i].frames;
  const text = `Table ${state.step + 1} of ${steps.length}, ${step.name}: frame ${Math.max(0, state.frame - before)} of its ${step.frames}.`;
  if (ui.sequenceNote.textContent !== text) ui.sequenceNote.textContent = text;
}
// The name of the table that made the frame shown: a step's of the
// original sequence, else the table shown's.
const runningName = () => (state.shown.sequence ? SEQUENCE[state.step].name : state.shown.name);

function say(text) { ui.message.textContent = text; }
// A refusal of the viewer's (a file, a full colour): said in the message
// line and announced at once, as the statements' refusals are.
function refuse(text) {
  say(text);
  ui.viewerAlert.textContent = "";
  ui.viewerAlert.textContent = `Refused: ${text}`;
}

// A new table (or sequence) runs from its first frame.
function showTable(shown) {
  state.shown = shown;
  state.tableVersion += 1;
  restart();
  state.step = engine.runningStep();
  setFullLength();
  ui.sequenceNote.textContent = "";
  draw();
  showNames();
  showPeriod();
}

// The heading, the title, the canvas's name, the downloads and the command
// follow the table shown.
function showNames() {
  const shown = state.shown;
  if (!shown) return;  // nothing shown yet
  ui.heading.textContent = shown.name;
  document.title = `VELUMIR table studio: ${shown.name}`;
  ui.canvas.setAttribute("aria-label", `The animation of ${shown.name}` + (state.flow ? ", as a flow map" : ""));
  ui.saveTable.textContent = `Download ${runningName()}`;
  const statements = shownStatements();
  ui.saveEffect.disabled = !statements || statements.run.text.length === 0;
  ui.saveEffect.textContent = statements ? `Download its statements (${statementsName()})` : "Download its statements (.eff)";
  // A long command is shown by its start (laying out tens of kilobytes
  // would hold the page up); the button copies it whole.
  const command = sourceCommand(), program = programOf(shown.source), chain = shown.source === "chain";
  const what = chain ? "script" : "command";
  ui.copyCommand.disabled = command === "";
  ui.copyCommand.textContent = command === "" ? "Copy the command" : chain ? "Copy the script" : `Copy the ${program} command`;
  ui.command.setAttribute("aria-label", chain ? "The script that makes the table shown, a line per program"
    : `The ${command === "" ? "" : `${program} `}command that makes the table shown`);
  ui.command.classList.toggle("none", command === "");
  ui.command.textContent = command === "" ? `No command: ${shown.name} was read from a file, not made by a program.`
    : command.length <= COMMAND_SHOWN ? command
    : `${command.slice(0, COMMAND_SHOWN)} … (${command.length - COMMAND_SHOWN} characters more: the Copy button copies the whole ${what})`;
  showPreviewCommand();
  ui.lines.setAttribute("aria-label", `${programOf(GENERATORS.includes(ui.sourceKind.value) ? ui.sourceKind.value : ui.sourceKind.value === "file" ? "field" : "statements")}'s lines`);
}

// The tablegen run that made the table shown: the effect file itself while
// the statements are still the file's (by its path from the page, so that
// the command works beside the page), else the statements as one -e.
function commandLine(shown = state.shown) {
  const run = shown.run;
  return engine.command({ ...run, effectFile: statementsAreTheFiles(run) ? DATA.effect.path || EFFECT_FILE : "",
                          output: shown.name });
}
const statementsAreTheFiles = (run) => Boolean(DATA.effect && DATA.effect.byLine && run.text === ORIGINAL.text);
// The statements the table shown was made from (a chain's source's), or null.
const shownStatements = () => {
  const shown = state.shown.source === "chain" ? state.shown.base : state.shown;
  return shown.source === "statements" ? shown : null;
};
// The name the statements shown download as: the effect file's while they
// are still its own, else after the table they made (whirl-1a2b3c4d.eff).
const statementsName = () => (statementsAreTheFiles(shownStatements().run) ? EFFECT_FILE : engine.effectName(shownStatements().name));

