"use strict";
// ---- the start picture: none, the page's, or one chosen ----

// The pictures the page holds in the grid: the page's own (DATA.picture)
// and the last one chosen, { name, hash, cells }, its cells grey and then
// colour as the engine takes them.
let chosenPicture = null;
const pagePicture = DATA.picture ? decodeBase64(DATA.picture) : null;

// The animation starts from the picture the scene names (null: it burns;
// "page": the page's own; { name, hash }: one chosen, which the page must
// hold, else it says so and burns), in its colours when asked and it has them.
function setPicture(picture, colour) {
  const held = picture && typeof picture === "object" && chosenPicture && chosenPicture.hash === picture.hash;
  if (picture === "page") engine.setStartCells(pagePicture, DATA.colour);
  else if (held) engine.setStartCells(chosenPicture.cells, true);
  engine.useStart(picture === "page" || held);
  if (picture && typeof picture === "object" && !held) {
    say(`This scene starts from ${picture.name}: choose it again to see it`);
  }
  state.picture = picture;
  const hasColour = (picture === "page" && DATA.colour) || held;
  ui.colour.disabled = !hasColour;
  ui.colour.checked = Boolean(colour && hasColour);
  engine.showColour(ui.colour.checked);
  showPictureChoice();
  restart();
  draw();
}
// The choice of the start picture offers what the page holds.
function showPictureChoice() {
  const options = [new Option("nothing: it burns", "none")];
  if (pagePicture) options.push(new Option("the page's picture", "page"));
  const named = state.picture && typeof state.picture === "object" ? state.picture : chosenPicture;
  if (named) options.push(new Option(named.name, "chosen"));
  ui.startPicture.replaceChildren(...options);
  ui.startPicture.value = state.picture === null ? "none" : state.picture === "page" ? "page" : "chosen";
}
ui.startPicture.addEventListener("change", () => {
  const choice = ui.startPicture.value;
  const named = state.picture && typeof state.picture === "object" ? state.picture : chosenPicture;
  setPicture(choice === "none" ? null : choice === "page" ? "page" : { name: named.name, hash: named.hash }, ui.colour.checked);
  viewChanged();
});

// The view of a scene: every control of the animation set to it.
function setView(view) {
  setOrder(view.order);
  setZoom(view.zoom);
  setFps(view.fps);
  state.fullGiven = view.full;
  ui.full.value = view.full > 0 ? String(view.full) : "";
  ui.full.setAttribute("aria-invalid", "false");
  setMeasure(view.measure);
  setFlow(view.flow);
  setPicture(view.picture, view.colour);
}

// ---- the start: what the program wrote in, or what was kept ----

// The engine's WebAssembly, as the page carries it: gzip in base64.
async function compileEngine() {
  const compressed = decodeBase64($("engine-wasm").textContent.trim());
  const stream = new Blob([compressed]).stream().pipeThrough(new DecompressionStream("gzip"));
  return WebAssembly.compile(await new Response(stream).arrayBuffer());
}

// The engine for the page and its workers; a file chosen before it is
// ready waits for it.
const engineReady = compileEngine().then((compiled) => {
  wasmModule = compiled;
  engine = openVelumirEngine(wasmModule);
  ({ width: W, height: H, tableBytes: TABLE_BYTES } = engine.limits);
});

// The controls' ranges and choices, from the engine.
function fillControls() {
  ui.fps.min = String(engine.limits.minFps);
  ui.fps.max = String(engine.limits.maxFps);
  for (let zoom = engine.limits.minZoom; zoom <= engine.limits.maxZoom; ++zoom) ui.zoom.add(new Option(String(zoom)));
  ui.zoom.add(new Option("fit the window", "fit"));
  fillGeneratorDefaults();
  if (DATA.tables) {
    const tables = SEQUENCE.length > 1 ? "tables" : "table";
    ui.sourceKind.add(new Option(`The page's ${tables} (${DATA.name})`, "original"), 0);
    for (const step of SEQUENCE) state.taken.push(step.name);
  } else if (DATA.effect.byLine) {
    state.taken.push(EFFECT_FILE);
  }
}

// The scene to start from: the address's, else the storage's, else none.
// A link that replaces a different scene kept here keeps that one as the
// earlier scene, offered back.
function sceneToStart() {
  let linked = null;
  try {
    linked = addressScene();
  } catch (error) {
    refuse(`The address holds no scene of this page (${error.message}); showing the page's original`);
  }
  const stored = storedScene();
  if (linked && stored && !sameScene(linked, stored)) {
    keepEarlier(stored, `The link replaced the scene of ${sceneName(stored)} kept in this browser, which is kept.`);
  }
  return linked || stored;
}

async function start() {
  await engineReady;
  fillControls();
  setSource(originalScene().source);
  setChain(NO_CHAIN);
  setView(ORIGINAL_VIEW);
  if (DATA.tables) {
    showOriginalTable();
    showLines("Edit the statements to make a table of your own.\n", 0, false);
  } else {
    // The identity runs until the statements' table is made.
    showTable({ source: "file", name: "the identity table", placeholder: true });
  }
  const kept = sceneToStart();
  requestAnimationFrame(tick);
  if (!kept) {
    if (DATA.effect) await computeEffect(ORIGINAL);
    // The first frame of the page's own table is drawn: the load's time
    // to it, for the browser's performance tools (and the benchmark).
    performance.mark("velumir first frame");
    showEarlier();
    return;
  }
  setSource(kept.source);
  setChain(kept.chain);
  setView(kept.view);
  keep(kept);
  const outcome = await computeSource(kept.source, { moveCursor: true });
  if (outcome === "refused" && DATA.effect && state.shown.source === "file") {
    // The kept source is refused: the original's table runs meanwhile.
    const refusal = [ui.lines.textContent, state.refused, state.faulty];
    await computeEffect(ORIGINAL);
    setSource(kept.source);
    showLines(refusal[0], 0, true, refusal[2]);
    state.refused = refusal[1];
    drawBackdrop();
  }
  performance.mark("velumir first frame");
}
const started = start();
