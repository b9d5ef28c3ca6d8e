"use strict";
// ---- downloads and the command ----

function download(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement("a");
  link.download = name;
  link.href = url;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

ui.saveTable.addEventListener("click", () => download(runningName(), engine.table(), "application/octet-stream"));
ui.saveEffect.addEventListener("click", () => {
  const statements = shownStatements();
  if (statements && statements.run.text.length > 0) download(statementsName(), statements.run.text, "text/plain");
});
ui.copyCommand.addEventListener("click", () => { if (sourceCommand()) copyText(sourceCommand(), ui.copyCommand); });
async function copyText(text, button) {
  try {
    await navigator.clipboard.writeText(text);
    say("The command is copied");
  } catch (error) {
    // No clipboard for this page: the whole command in a text area of its
    // own, selected and copied the old way.
    const copy = document.createElement("textarea");
    copy.value = text;
    copy.setAttribute("aria-hidden", "true");
    copy.style.position = "fixed";
    copy.style.opacity = "0";
    document.body.append(copy);
    copy.select();
    const copied = document.execCommand("copy");
    copy.remove();
    button.focus();
    say(copied ? "The command is copied" : "This browser lets the page copy nothing: select the command below");
  }
}

// The tablepreview line that makes the animation shown: the table shown,
// as many frames as Save makes, the zoom, rate, order and start picture
// shown; none for a sequence (its tables are the page's own).
function showPreviewCommand() {
  const shown = state.shown, picture = state.picture;
  const line = shown.sequence ? "" : engine.previewCommand({
    table: runningName(), frames: engine.readSavedFrames(ui.saveFrames.value).frames || 0, zoom: drawZoom(),
    fps: state.fps, picture: picture && typeof picture === "object" ? picture.name : "", colour: ui.colour.checked,
    topDown: topDown(), output: engine.namedFile(runningName(), ".webp") });
  ui.copyPreview.disabled = line === "";
  ui.previewCommand.textContent = line === "" ? "No tablepreview line: the page's sequence is its own."
    : picture === "page" ? `${line}\n(add -i with the page's own start picture, which the page knows by its cells alone)` : line;
}
ui.copyPreview.addEventListener("click", () => copyText(ui.previewCommand.textContent.split("\n")[0], ui.copyPreview));
ui.saveFrames.addEventListener("change", showPreviewCommand);

// ---- files dropped or chosen ----

// What a file is to the page, by its name: a table or a field as the
// table's source, a scene, or a start picture. A PNG is a start picture,
// unless it comes to the source's own file control (or is dropped there),
// where it is an ST map or a displacement map.
function useFile(file, asSource = false) {
  if (/\.json$/i.test(file.name)) return openSceneFile(file);
  if (isTableName(file.name)) return useTableFile(file);
  if (asSource || /\.(npy|flo)$/i.test(file.name)) return useFieldFile(file);
  return usePictureFile(file);
}

// A table is refused by its size before a byte of it is read.
async function useTableFile(file) {
  await engineReady;
  const still = `still showing ${state.shown.name}`;
  if (file.size !== TABLE_BYTES) {
    refuse(`${file.name} is ${file.size} bytes, not a table of ${TABLE_BYTES}; ${still}`);
    return false;
  }
  if (!await takeSourceFile(file)) return false;
  if (sourceFile.bytes.length !== TABLE_BYTES) {
    refuse(`${file.name} changed while it was read; ${still}`);
    return false;
  }
  clearTimeout(pendingEdit);
  await showFileTable(currentSource());
  keepNow();
  say(`Showing ${file.name}`);
  return true;
}

// A field is made into a table as tableconvert makes it, with the
// switches shown; its refusal is tableconvert's line.
async function useFieldFile(file) {
  if (!await takeSourceFile(file)) return false;
  clearTimeout(pendingEdit);
  keepNow();
  const outcome = await computeSource(currentSource());
  if (outcome === "made") say(`Showing ${state.shown.name}, tableconvert's table of ${file.name}`);
  if (outcome === "refused") say(`${ui.lines.textContent.replace(/^\*\*\* /, "").trim()}; still showing ${state.shown.name}`);
  return outcome === "made";
}

// A picture is read by the worker; a file the browser cannot read says so.
async function usePictureFile(file) {
  await engineReady;
  say(`Reading ${file.name}…`);
  const answer = await pictureWorker.run({ kind: "picture", file });
  if (answer === null) return false;  // another picture came
  if (answer.failed || answer.problem) {
    refuse(`${file.name} ${answer.problem || "cannot be read"}; still showing ${state.shown.name}`);
    return false;
  }
  state.taken.push(file.name);
  chosenPicture = { name: file.name, hash: fnv1a(answer.cells), cells: answer.cells };
  setPicture({ name: chosenPicture.name, hash: chosenPicture.hash }, ui.colour.checked);
  say(`Starting from ${file.name}`);
  viewChanged();
  return true;
}

// ---- files and pictures of the table shown, the programs' bytes ----

// The running table in a file of another tool as tableconvert writes it
// (-k field, -t, -d SCALE as chosen), its flow map as tablepreview draws it
// (as shown: zoom, order, full colour, measure) or the frame shown as
// tablepreview's still after as many frames.
function saveChosenFile() {
  const [kind, form] = ui.saveKind.value.split(" ");
  if (["gif", "webp", "webm"].includes(kind)) { saveAnimation(kind); return; }
  const zoom = drawZoom();
  const saved = kind === "flow" ? engine.saveFlowMap(zoom, state.fullGiven, topDown(), 0, straight())
    : kind === "still" ? engine.saveFrame(zoom, topDown())
    : engine.saveField({ extension: kind, npyField: form === "field", fileOrder: ui.saveFileOrder.checked,
                         scale: form === "displacement" ? ui.saveScale.value : "" });
  ui.saveScale.setAttribute("aria-invalid", saved.problem && form === "displacement" ? "true" : "false");
  if (saved.problem) {
    refuse(`${saved.problem.replace(/^\*\*\* /, "").trim()}; nothing saved`);
    return;
  }
  const base = kind === "flow" ? `${runningName().replace(/\.tab$/i, "")}-flow.tab`
    : kind === "still" ? `${runningName().replace(/\.tab$/i, "")}-frame-${state.frame}.tab` : runningName();
  const name = engine.namedFile(base, kind === "flow" || kind === "still" ? ".png" : kind);
  download(name, saved.bytes, "application/octet-stream");
  say(`Saved ${name}${saved.lines ? `: ${saved.lines.trim()}` : ""}`);
}
ui.saveFile.addEventListener("click", saveChosenFile);

// The animation from the first frame of the table shown, as many frames as
// asked at the rate shown, made in a worker: as tablepreview's GIF or
// lossless WebP, by its encoders in the engine (a GIF in colour in
// tablepreview's palette of the start picture), or as WebM through the browser's own
// video encoder (VP9, a loss its checks measure). A progress bar shows how
// far it is, and Stop saving ends it, nothing saved. Save again while it
// saves starts again: the save it replaced leaves Stop to the new one.
let savesStarted = 0;
async function saveAnimation(kind) {
  const read = engine.readSavedFrames(ui.saveFrames.value);
  ui.saveFrames.setAttribute("aria-invalid", read.problem ? "true" : "false");
  if (read.problem) { refuse(`${read.problem.replace(/^\*\*\* /, "").trim()}; nothing saved`); return; }
  const steps = state.shown.sequence
    ? SEQUENCE.map((step) => ({ bytes: decodeBase64(step.table), frames: step.frames }))
    : [{ bytes: engine.table(), frames: 0 }];
  const start = state.picture === null ? null : engine.startCells();
  const name = engine.namedFile(runningName(), `.${kind}`);
  ui.saveProgress.value = 0;
  ui.saveStop.setAttribute("aria-disabled", "false");
  const save = ++savesStarted;
  say(`Saving ${name}…`);
  const answer = await saveWorker.run({ kind, steps, start, colour: ui.colour.checked, topDown: topDown(),
                                        zoom: drawZoom(), frames: read.frames, fps: state.fps }, [],
                                      (progress) => { ui.saveProgress.value = progress; });
  if (save !== savesStarted) return;  // replaced by a save started since
  ui.saveStop.setAttribute("aria-disabled", "true");
  if (answer === null) return;  // stopped
  if (answer.failed || answer.problem) { refuse(`${name} cannot be made: ${answer.problem || answer.failed}`); return; }
  ui.saveProgress.value = 1;
  download(name, answer.bytes, { gif: "image/gif", webp: "image/webp", webm: "video/webm" }[kind]);
  say(`Saved ${name}: ${read.frames} frames at ${state.fps} a second`);
}
ui.saveStop.addEventListener("click", () => {
  if (ui.saveStop.getAttribute("aria-disabled") === "true") return;
  saveWorker.stop();
  ui.saveStop.setAttribute("aria-disabled", "true");
  ui.saveProgress.value = 0;
  say("Saving stopped; nothing saved");
});
// Only what applies to the kind chosen can be set.
function showSaveChoices() {
  const [kind, form] = ui.saveKind.value.split(" ");
  ui.saveFileOrder.parentElement.hidden = [".flo", ".png"].includes(kind) ? false : form !== "field";
  ui.saveScale.parentElement.hidden = form !== "displacement";
  ui.saveFrames.parentElement.hidden = !["gif", "webp", "webm"].includes(kind);
}
ui.saveKind.addEventListener("change", showSaveChoices);
showSaveChoices();

// ---- scenes saved and opened ----

// The scene shown, with the bytes of a file it comes from, so that the
// file opens it anywhere.
function sceneForFile() {
  const scene = currentScene();
  if (scene.source.kind === "file" && sourceFile && sourceFile.hash === scene.source.hash) {
    scene.source.data = encodeBase64(sourceFile.bytes);
  }
  for (const step of scene.chain.steps) {
    const held = step.picture && chosenMasks.get(step.picture.hash);
    if (held) step.picture.data = encodeBase64(held.grey);
  }
  return scene;
}
// The mask pictures a scene file carries (the grey of each), checked
// against their hashes; throws when one is not what it says.
function masksOfFile(value, scene) {
  const masks = [];
  scene.chain.steps.forEach((step, index) => {
    const data = step.picture && value.chain.steps[index].picture.data;
    if (typeof data !== "string") return;
    const grey = decodeBase64(data);
    if (grey.length !== engine.limits.cells || fnv1a(grey) !== step.picture.hash) {
      throw new Error(`the mask of its step ${index + 1} is not the picture of hash ${step.picture.hash}`);
    }
    masks.push([step.picture.hash, { name: step.picture.name, grey, fitting: step.fitting }]);
  });
  return masks;
}
ui.saveScene.addEventListener("click", () => {
  download(engine.namedFile(state.shown.name, ".json"), JSON.stringify(sceneForFile(), null, 1) + "\n", "application/json");
});

// A scene file opened: checked whole before anything changes; the scene
// shown before is kept as the earlier scene, offered back.
async function openSceneFile(file) {
  await engineReady;
  const still = `still showing ${state.shown.name}`;
  let scene, bytes = null, masks = [];
  try {
    if (file.size > 2 * engine.mostFieldBytes) throw new Error(`it is ${file.size} bytes, larger than any scene`);
    const value = JSON.parse(await file.text());
    scene = sceneOf(value);
    if (scene.source.kind === "file" && typeof value.source.data === "string") {
      bytes = decodeBase64(value.source.data);
      if (fnv1a(bytes) !== scene.source.hash) throw new Error(`its file's bytes are not those of hash ${scene.source.hash}`);
    }
    masks = masksOfFile(value, scene);
  } catch (error) {
    refuse(`${file.name} is no scene of this page (${error.message}); ${still}`);
    return false;
  }
  if (bytes) sourceFile = { name: scene.source.name, bytes, size: bytes.length, hash: scene.source.hash };
  for (const [hash, mask] of masks) chosenMasks.set(hash, mask);
  const replaced = currentScene();
  if (!sameScene(replaced, scene)) keepEarlier(replaced, `${file.name} replaced the scene of ${sceneName(replaced)}, which is kept.`);
  const outcome = await showScene(scene);
  say(`Opened the scene ${file.name}`);
  return outcome === "made";
}

function encodeBase64(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return btoa(binary);
}

document.addEventListener("dragover", (event) => { event.preventDefault(); document.body.classList.add("dragging"); });
document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
document.addEventListener("drop", (event) => {
  event.preventDefault();
  document.body.classList.remove("dragging");
  const asSource = event.target instanceof Element && event.target.closest("#file-panel") !== null;
  if (event.dataTransfer.files.length > 0) useFile(event.dataTransfer.files[0], asSource);
});
ui.file.addEventListener("change", (event) => { if (event.target.files.length > 0) useFile(event.target.files[0]); });
