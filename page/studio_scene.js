"use strict";
// ---- the scene: the whole state, kept in the storage, the address and files ----

// A scene is what the page shows, whole: its source (studio_sources.js)
// and how the animation is shown (the order, zoom, rate, flow map and its
// full colour and measure, the start picture and its colours). It is kept
// in the browser's storage for this page and in the page's address at
// every edit, unless it is the page's original; it is saved as a small
// JSON file and opened by a drop. Files are named (with their FNV-1a
// hash) in the address and the storage, and carried in a saved file.
// Version 2 added the chain of operations; a scene of version 1 has none.
const SCENE_VERSION = 2;
const NO_CHAIN = { edges: "wrap", steps: [] };
const ORDERS = ["bottom", "top"], MEASURES = ["short", "straight"];

// One place per page: its path and what it was written with (its
// statements, or its tables' bytes: a table written again under its name
// is another table), so that a page written again from other statements
// or tables starts from those.
const STORAGE_KEY = `velumir-studio ${location.pathname} ${fnv1a(new TextEncoder().encode(JSON.stringify(DATA.effect || DATA.tables || DATA.name)))}`;
const EARLIER_KEY = `${STORAGE_KEY} earlier`;
function fnv1a(bytes) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < bytes.length; ++i) { hash ^= bytes[i]; hash = Math.imul(hash, 0x01000193) >>> 0; }
  return hash.toString(16).padStart(8, "0");
}

const ORIGINAL_VIEW = {
  order: DATA.order, zoom: DATA.zoom, fps: DATA.fps, flow: false, full: DATA.fullLength, measure: DATA.measure,
  picture: DATA.picture ? "page" : null, colour: DATA.colour,
};
const originalScene = () => ({ version: SCENE_VERSION,
  source: DATA.tables ? { kind: "original" } : { kind: "statements", ...ORIGINAL }, chain: NO_CHAIN, view: { ...ORIGINAL_VIEW } });
const currentView = () => ({ order: state.order, zoom: state.zoom, fps: state.fps, flow: state.flow,
  full: state.fullGiven, measure: state.measure, picture: state.picture, colour: ui.colour.checked });
const currentScene = () => ({ version: SCENE_VERSION, source: currentSource(), chain: currentChain(), view: currentView() });
const sameScene = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// A scene from what an address, the storage or a file holds, every value
// checked and in its place (so that two scenes compare as texts); throws
// an Error that says what is wrong.
function sceneOf(value) {
  const fail = (what) => { throw new Error(what); };
  if (!value || typeof value !== "object" || Array.isArray(value)) fail("it holds no scene");
  if (value.version !== SCENE_VERSION && value.version !== 1) {
    fail(`its version is ${JSON.stringify(value.version)}, not 1 or ${SCENE_VERSION}`);
  }
  const chain = value.version === 1 ? NO_CHAIN : chainOf(value.chain, fail);
  return { version: SCENE_VERSION, source: sourceOf(value.source, fail), chain, view: viewOf(value.view, fail) };
}
// The chain's words stay texts, which tablemath reads (and refuses in its
// words); what no step can hold is no scene.
function chainOf(chain, fail) {
  if (!chain || typeof chain !== "object" || typeof chain.edges !== "string" || !Array.isArray(chain.steps)) {
    fail("it has no chain of operations");
  }
  return { edges: chain.edges, steps: chain.steps.map((step, index) => {
    const what = `its step ${index + 1}`;
    if (!step || !OPERATIONS.includes(step.operation)) fail(`${what} is no operation tablemath makes a table by`);
    for (const key of [...STEP_WORDS[step.operation], ...(step.operation === "mask" ? ["seed"] : [])]) {
      if (typeof step[key] !== "string") fail(`${what}'s ${key} is no text`);
    }
    const picture = step.picture;
    if (step.operation === "mask" && step.fitting !== undefined && typeof step.fitting !== "string") {
      fail(`${what}'s fitting is no text`);
    }
    if (step.operation === "mask" && picture !== null && !(picture && typeof picture.name === "string" && /^[0-9a-f]{8}$/.test(picture.hash))) {
      fail(`${what}'s mask picture is none the page knows`);
    }
    const other = step.other;
    if (TAKES_OTHER.includes(step.operation) && !(other && OTHER_KINDS.includes(other.kind) && typeof other.text === "string")) {
      fail(`${what}'s second table is none the page makes`);
    }
    return stepOf({ ...step, soft: step.soft === true, fileOrder: step.fileOrder === true, fitting: step.fitting ?? "cover",
                    picture: picture ? { name: picture.name, hash: picture.hash } : null,
                    other: other ? { kind: other.kind, text: other.text } : null });
  }) };
}
function sourceOf(source, fail) {
  if (!source || typeof source !== "object") fail("it has no source");
  const texts = (...keys) => Object.fromEntries(keys.map((key) => {
    if (typeof source[key] !== "string") fail(`its ${source.kind}'s ${key} is no text`);
    return [key, source[key]];
  }));
  const flags = (...keys) => Object.fromEntries(keys.map((key) => [key, source[key] === true]));
  const kind = source.kind;
  if (kind === "statements") return { kind, ...texts("text", "edges", "rounding", "seed") };
  if (kind === "spacegen") return { kind, ...texts("speed", "randomness"), ...flags("reverse") };
  if (kind === "smokegen") return { kind, ...texts("speed", "randomness") };
  if (kind === "hurricanegen") {
    return { kind, ...texts("speed", "randomness"), ...flags("reverse", "slowX", "slowY"), ...texts("column", "row") };
  }
  if (kind === "file") {
    const file = { kind, ...texts("name", "hash"), ...flags("displacement"), ...texts("scale"), ...flags("fileOrder"),
                   ...texts("edges", "rounding", "seed") };
    if (!/^[0-9a-f]{8}$/.test(file.hash)) fail(`its file's hash ${JSON.stringify(file.hash)} is no FNV-1a hash`);
    return file;
  }
  if (kind === "original" && DATA.tables) return { kind };
  return fail(`its source ${JSON.stringify(kind)} is none this page makes`);
}
function viewOf(view, fail) {
  if (!view || typeof view !== "object") fail("it has no view");
  const limits = engine.limits;
  const whole = (value, low, high) => Number.isInteger(value) && value >= low && value <= high;
  if (!ORDERS.includes(view.order)) fail(`its order ${JSON.stringify(view.order)} is neither bottom nor top`);
  if (view.zoom !== "fit" && !whole(view.zoom, limits.minZoom, limits.maxZoom)) fail(`its zoom ${JSON.stringify(view.zoom)} is none the page has`);
  if (!whole(view.fps, limits.minFps, limits.maxFps)) fail(`its frame rate ${JSON.stringify(view.fps)} is none the page has`);
  if (view.full !== 0 && !(typeof view.full === "number" && engine.readFullLength(String(view.full)).length === view.full)) {
    fail(`its full colour ${JSON.stringify(view.full)} is none tablepreview -n takes`);
  }
  if (!MEASURES.includes(view.measure)) fail(`its measure ${JSON.stringify(view.measure)} is neither short nor straight`);
  const picture = view.picture;
  const named = picture && typeof picture === "object" && typeof picture.name === "string" && /^[0-9a-f]{8}$/.test(picture.hash);
  if (!(picture === null || (picture === "page" && DATA.picture) || named)) fail("its start picture is none the page knows");
  return { order: view.order, zoom: view.zoom, fps: view.fps, flow: view.flow === true, full: view.full,
           measure: view.measure, picture: named ? { name: picture.name, hash: picture.hash } : picture,
           colour: view.colour === true };
}

// ---- kept: the storage and the address ----

// The address: today's short form (#statements=...&edges=...) for
// statements shown as the page shows them at first, else the scene.
function sceneAddress(scene) {
  const { source } = scene;
  if (source.kind === "statements" && sameScene(scene.view, ORIGINAL_VIEW) && scene.chain.steps.length === 0) {
    return new URLSearchParams({ statements: source.text, edges: source.edges, rounding: source.rounding, seed: source.seed }).toString();
  }
  return new URLSearchParams({ scene: JSON.stringify(scene) }).toString();
}
function keep(scene) {
  const pristine = sameScene(scene, originalScene());
  try {
    if (pristine) localStorage.removeItem(STORAGE_KEY);
    else localStorage.setItem(STORAGE_KEY, JSON.stringify(scene));
  } catch (error) { /* no storage for this page: the address still keeps it */ }
  // The address in a task of its own: a long text costs each a few ms.
  setTimeout(() => {
    history.replaceState(null, "", location.pathname + location.search + (pristine ? "" : `#${sceneAddress(scene)}`));
  }, 0);
  showEarlier();
}
// The scene of the address, or null; throws when the address holds one
// that cannot be used.
function addressScene() {
  const address = new URLSearchParams(location.hash.slice(1));
  if (address.has("scene")) return sceneOf(JSON.parse(address.get("scene")));
  if (!address.has("statements")) return null;
  return { version: SCENE_VERSION, source: { kind: "statements", text: address.get("statements"),
    edges: address.get("edges") || "wrap", rounding: address.get("rounding") || "nearest", seed: address.get("seed") || "1" },
    chain: NO_CHAIN, view: { ...ORIGINAL_VIEW } };
}
// A scene kept in the storage (also as the page kept edits before scenes:
// { text, edges, rounding, seed }), or null.
function storedScene(key = STORAGE_KEY) {
  try {
    const kept = JSON.parse(localStorage.getItem(key) || "null");
    if (kept && typeof kept.text === "string") {
      return { version: SCENE_VERSION, source: { kind: "statements", ...kept }, chain: NO_CHAIN, view: { ...ORIGINAL_VIEW } };
    }
    return kept ? sceneOf(kept) : null;
  } catch (error) {
    return null;
  }
}

// ---- an earlier scene, never thrown away without an offer to bring it back ----

// A link, a scene file or the page's original that replaces what was
// shown (or kept) keeps it as the earlier scene, in the storage too, and
// the page offers it back; bringing it back keeps the other in its place.
function keepEarlier(scene, note) {
  try { localStorage.setItem(EARLIER_KEY, JSON.stringify({ scene, note })); } catch (error) { /* kept in memory */ }
  earlier = { scene, note };
  showEarlier();
}
let earlier = null;
function earlierScene() {
  if (earlier) return earlier;
  try {
    const kept = JSON.parse(localStorage.getItem(EARLIER_KEY) || "null");
    if (kept) earlier = { scene: sceneOf(kept.scene), note: String(kept.note) };
  } catch (error) { /* none */ }
  return earlier;
}
function showEarlier() {
  const kept = earlierScene();
  const offered = kept !== null && !sameScene(kept.scene, currentScene());
  if (!offered) { ui.earlier.hidden = true; return; }
  if (ui.earlierNote.textContent !== kept.note) ui.earlierNote.textContent = kept.note;
  ui.bringBack.textContent = `Bring back the scene of ${sceneName(kept.scene)}`;
  ui.earlier.hidden = false;
}
// What a scene shows, in a few words.
function sceneName(scene) {
  const { source } = scene, steps = scene.chain.steps.length;
  const operations = steps === 0 ? "" : ` and ${steps} operation${steps === 1 ? "" : "s"}`;
  if (source.kind === "statements") return (source.text === ORIGINAL.text ? "the page's statements" : "edited statements") + operations;
  if (source.kind === "file") return source.name + operations;
  return (source.kind === "original" ? DATA.name : source.kind) + operations;
}
ui.bringBack.addEventListener("click", async () => {
  const kept = earlierScene();
  if (!kept) return;
  const replaced = currentScene();
  keepEarlier(replaced, `The scene of ${sceneName(replaced)} is kept too.`);
  await showScene(kept.scene);
  ui.bringBack.focus();
});

// Shows a scene: its view at once, its source's table once computed.
async function showScene(scene, options = {}) {
  tableWorker.stop();
  clearTimeout(pendingEdit);
  endBusy();
  markProblem(null);
  setSource(scene.source);
  setChain(scene.chain);
  setView(scene.view);
  keep(scene);
  return computeSource(scene.source, options);
}

// Back to what the program wrote: its statements, or its table. What was
// shown is kept as the earlier scene, to be brought back.
async function backToOriginal() {
  const replaced = currentScene();
  if (!sameScene(replaced, originalScene())) keepEarlier(replaced, `Back at the page's original; the scene of ${sceneName(replaced)} is kept.`);
  await showScene(originalScene());
}
ui.original.addEventListener("click", backToOriginal);

// A link followed in the same page: the scene it holds replaces the one
// shown, which is kept as the earlier scene.
window.addEventListener("hashchange", async () => {
  let linked;
  try {
    linked = addressScene();
  } catch (error) {
    refuse(`The address holds no scene of this page (${error.message}); still showing ${state.shown.name}`);
    return;
  }
  const replaced = currentScene();
  if (!linked || sameScene(linked, replaced)) return;
  keepEarlier(replaced, `The link replaced the scene of ${sceneName(replaced)}, which is kept.`);
  await showScene(linked, { moveCursor: true });
});

// The statements and their switches, the statements chosen as the source.
function setFields(values) {
  ui.statements.value = values.text;
  if (ui.sourceKind.value !== "statements") { ui.sourceKind.value = "statements"; showKind(); }
  setSwitches(values);
  drawBackdrop();
}
function setSwitches(values) {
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
}

// The table or the sequence of tables that tablepreview wrote in.
function showOriginalTable() {
  engine.setSequence(SEQUENCE.map((step) => ({ bytes: decodeBase64(step.table), frames: step.frames })));
  showTable({ source: "file", name: DATA.name, sequence: SEQUENCE.length > 1 });
}
