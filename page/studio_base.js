"use strict";
// What the program that wrote this page gave it: the table (tablepreview)
// or the statements (tablegen), the switches and a start picture. Every
// computation is the engine's: the project's own C++ in WebAssembly, the
// same code as the programs', with the programs' names, limits and command
// line, reached through its facade. Tables and pictures are made in a
// worker, so that the page never waits for them; the animation steps here.
// This script holds the controls and draws the frames.
const DATA = @DATA@;
const DEBOUNCE_MS = 300;  // typing pauses this long before the table is computed
const BUSY_SHOWN_MS = 150;  // a computation says so once it takes this long
const COMMAND_SHOWN = 2000;  // characters of the command shown
const KEEP_MS = 120;        // the storage and the address take the text once typing pauses this long
// The engine, once its WebAssembly is compiled (see start()), and the
// sizes it gives.
let engine = null, W = 0, H = 0, TABLE_BYTES = 0, wasmModule = null;

const $ = (id) => document.getElementById(id);
const ui = {
  heading: $("heading"), layout: $("layout"), viewer: $("viewer"), pictureSide: $("picture-side"), statements: $("statements"), backdrop: $("backdrop"), switches: $("switches"),
  edges: $("edges"), rounding: $("rounding"), seed: $("seed"), lines: $("lines"), alert: $("alert"), busy: $("busy"),
  stop: $("stop"), viewerAlert: $("viewer-alert"),
  command: $("command"), editTime: $("edit-time"), play: $("play"), fps: $("fps"), fpsValue: $("fps-value"),
  fpsNote: $("fps-note"), zoom: $("zoom"), top: $("top"), flow: $("flow"), full: $("full"), fullNote: $("full-note"),
  straight: $("straight"), sequenceNote: $("sequence-note"), colour: $("colour"),
  file: $("file"), canvas: $("screen"), message: $("message"), frame: $("frame"), saveTable: $("save-table"),
  saveEffect: $("save-effect"), copyCommand: $("copy-command"), original: $("original"),
  sourceKind: $("source-kind"), sourceNote: $("source-note"), statementsPanel: $("statements-panel"),
  generatorPanel: $("generator-panel"), filePanel: $("file-panel"), hurricaneControls: $("hurricane-controls"),
  reverseLabel: $("reverse-label"), speed: $("speed"), randomness: $("randomness"), reverse: $("reverse"),
  column: $("column"), row: $("row"), slowX: $("slow-x"), slowY: $("slow-y"), sourceFile: $("source-file"),
  sourceFileName: $("source-file-name"), displacement: $("displacement"), scale: $("scale"), fileOrder: $("file-order"),
  saveScene: $("save-scene"), earlier: $("earlier"), earlierNote: $("earlier-note"), bringBack: $("bring-back"),
  startPicture: $("start-picture"), saveKind: $("save-kind"), saveFileOrder: $("save-file-order"),
  saveScale: $("save-scale"), saveFile: $("save-file"), saveFrames: $("save-frames"), saveProgress: $("save-progress"),
  saveStop: $("save-stop"), copyPreview: $("copy-preview"), previewCommand: $("preview-command"),
};
const context = ui.canvas.getContext("2d");

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The effect file the page's statements stand for: the one tablegen was
// given alone, else effect.eff. Its name is where tablegen's lines place a
// fault ("line N"), and the statements download under it.
const EFFECT_FILE = DATA.effect && DATA.effect.byLine ? DATA.effect.origin : "effect.eff";
const ORIGINAL = DATA.effect
  ? { text: DATA.effect.text, edges: DATA.effect.edges, rounding: DATA.effect.rounding, seed: DATA.effect.seed }
  : { text: "", edges: "wrap", rounding: "nearest", seed: "1" };

const state = {
  order: DATA.order,  // "bottom": row 0 at the bottom, as the display shows it
  zoom: DATA.zoom,    // 1..4, or "fit"
  fullGiven: DATA.fullLength,  // the flow map's full colour as given (tablepreview -n, the control), 0: the default
  fullLength: 0,      // the full colour in use, in cells: the given one or the running table's default
  measure: DATA.measure,  // "short": offsets the short way round the edges; "straight": across the grid
  step: 0,            // of a sequence, whose table made the frame shown
  flow: false,
  playing: true,
  fps: DATA.fps,
  frame: 0,
  tableVersion: 0,    // a new table, for the flow map's cache
  // What the table shown was made from: statements (with their switches,
  // the run that made it) or a file; its name heads the page and names
  // the downloads.
  shown: null,
  taken: [],          // names of the files the page read or was made from
  lastEditMs: null,
  refused: null,      // the place of the current refusal, or null
  faulty: null,       // the control that holds the current refusal's fault, or null
  picture: null,      // the start picture: null (it burns), "page", or { name, hash } of one chosen
};
const topDown = () => state.order === "top";
const straight = () => state.measure === "straight";
const drawZoom = () => (state.zoom === "fit" ? fitZoom() : state.zoom);

// ---- the worker: tables and pictures made away from the page ----

// A worker runs one job at a time; a new job abandons the one running (the
// worker is ended and a fresh one takes its place, the next one already
// waiting), and stop() ends it. Each job's promise gets the worker's
// answer, or null when abandoned or stopped.
const WORKER_URL = URL.createObjectURL(new Blob(
  [$("engine-script").textContent, "\n", $("webm-muxer").textContent, "\n", $("worker-script").textContent],
  { type: "text/javascript" }));

function workerSlot() {
  let current = null, spare = null, running = null;
  const fresh = () => {
    const worker = new Worker(WORKER_URL);
    worker.postMessage({ kind: "engine", module: wasmModule });
    return worker;
  };
  function end() {
    if (current) current.terminate();
    current = null;
    if (running) { running.resolve(null); running = null; }
  }
  return {
    busy: () => running !== null,
    // A job that takes long says how far it is ({ progress: 0..1 }) to
    // onProgress before its answer.
    run(message, transfer = [], onProgress = null) {
      if (running) end();
      if (!current) { current = spare || fresh(); spare = null; }
      const worker = current;
      return new Promise((resolve) => {
        running = { resolve };
        worker.onmessage = ({ data }) => {
          if (worker !== current || !running) return;
          if (data && data.progress !== undefined) { if (onProgress) onProgress(data.progress); return; }
          const done = running;
          running = null;
          done.resolve(data);
        };
        worker.onerror = (event) => {
          event.preventDefault();
          if (worker !== current || !running) return;
          const done = running;
          running = null;
          done.resolve({ failed: event.message || "the engine failed" });
        };
        worker.postMessage(message, transfer);
        if (!spare) spare = fresh();
      });
    },
    stop: end,
  };
}
const tableWorker = workerSlot(), pictureWorker = workerSlot(), saveWorker = workerSlot();

