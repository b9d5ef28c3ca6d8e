"use strict";
// ---- the viewer's controls ----

function setPlaying(playing) { state.playing = playing; ui.play.textContent = playing ? "Pause" : "Play"; }
function stepOnce() { setPlaying(false); stepModel(); draw(); }
function setFlow(flow) { state.flow = flow; ui.flow.checked = flow; draw(); showNames(); }
function setOrder(order) { state.order = order; ui.top.checked = order === "top"; restart(); draw(); }
// The full colour in use: the one given, else the running table's
// default by the measure, as tablepreview finds it; the control shows the
// one given (empty for the default, which its note gives).
function setFullLength() {
  const fallback = engine.defaultFullLength(straight());
  state.fullLength = state.fullGiven > 0 ? state.fullGiven : fallback;
  ui.full.placeholder = fallback.toFixed(2);
  ui.fullNote.textContent = state.fullGiven > 0 ? "" : `(the default, ${fallback.toFixed(2)})`;
}
// The control takes what tablepreview's -n takes, by its rule, or nothing
// for the default. Anything else is refused with the program's words, and
// stays in the control, marked, until it is mended; the map keeps its
// length meanwhile.
ui.full.addEventListener("change", () => {
  const read = ui.full.value === "" ? { length: 0 } : engine.readFullLength(ui.full.value);
  const refused = read.problem !== undefined;
  ui.full.setAttribute("aria-invalid", refused ? "true" : "false");
  if (refused) {
    refuse(`${read.problem}: the flow map keeps ${state.fullLength.toFixed(2)} cells`);
    return;
  }
  state.fullGiven = read.length;
  setFullLength();
  say(read.length > 0 ? `Full colour at ${read.length} cells, as tablepreview -n${read.length} draws it`
                      : `Full colour at the default, ${state.fullLength.toFixed(2)} cells`);
  draw();
  viewChanged();
});
function setMeasure(measure) {
  state.measure = measure;
  ui.straight.checked = measure === "straight";
  setFullLength();
  draw();
}
ui.straight.addEventListener("change", () => { setMeasure(ui.straight.checked ? "straight" : "short"); viewChanged(); });
function setZoom(zoom) {
  state.zoom = zoom === "fit" ? "fit" : Math.min(engine.limits.maxZoom, Math.max(engine.limits.minZoom, zoom | 0));
  ui.zoom.value = String(state.zoom);
  ui.canvas.classList.toggle("fit", state.zoom === "fit");
  ui.pictureSide.classList.toggle("fit", state.zoom === "fit");
  arrange();
  draw();
}
ui.play.addEventListener("click", () => setPlaying(!state.playing));
$("step").addEventListener("click", stepOnce);
$("restart").addEventListener("click", () => { restart(); draw(); });
$("full-screen").addEventListener("click", () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else ui.viewer.requestFullscreen().catch(() => say("This browser shows no full screen here"));
});
document.addEventListener("fullscreenchange", () => { $("full-screen").textContent = document.fullscreenElement ? "Leave full screen" : "Full screen"; });
function setFps(fps) {
  state.fps = Math.min(engine.limits.maxFps, Math.max(engine.limits.minFps, fps));
  ui.fps.value = String(state.fps);
  ui.fpsValue.textContent = String(state.fps);
  ui.fps.setAttribute("aria-valuetext", `${state.fps} frames per second`);
  describeFps();
}
ui.fps.addEventListener("input", () => { setFps(Number(ui.fps.value)); viewChanged(); });
ui.zoom.addEventListener("change", () => { setZoom(ui.zoom.value === "fit" ? "fit" : Number(ui.zoom.value)); viewChanged(); });
ui.top.addEventListener("change", () => { setOrder(ui.top.checked ? "top" : "bottom"); viewChanged(); });
ui.flow.addEventListener("change", () => { setFlow(ui.flow.checked); viewChanged(); });
ui.colour.addEventListener("change", () => { engine.showColour(ui.colour.checked); restart(); draw(); viewChanged(); });

// The page's shortcuts act only with the focus on no control: on the page
// itself or on the picture.
document.addEventListener("keydown", (event) => {
  const focus = document.activeElement;
  if (focus && focus !== document.body && focus !== ui.canvas) return;
  if (event.altKey || event.ctrlKey || event.metaKey) return;
  if (event.key === " ") { event.preventDefault(); setPlaying(!state.playing); }
  else if (event.key === "ArrowRight") { event.preventDefault(); stepOnce(); }
  else if (event.key === "f") { setFlow(!state.flow); viewChanged(); }
});

// ---- layout: side by side when there is room, else the picture above ----

function arrange() {
  const zoom = state.zoom === "fit" ? 1 : state.zoom;
  const needed = W * zoom + 24 * 14 + 60;  // the picture, a column of statements, the gaps
  ui.layout.classList.toggle("stacked", window.innerWidth < needed);
  roomBelowPicture();
}
window.addEventListener("resize", () => { arrange(); if (state.zoom === "fit") draw(); });

// Stacked, the picture kept in view covers the top of the window: the
// browser scrolls what takes the focus into the room below it (scroll
// padding), and the page makes sure of it for whatever the browser left
// under the picture or below the window.
function coveredHeight() {
  return ui.layout.classList.contains("stacked") ? Math.ceil(ui.viewer.getBoundingClientRect().height) : 0;
}
function roomBelowPicture() { document.documentElement.style.scrollPaddingTop = `${coveredHeight()}px`; }
new ResizeObserver(roomBelowPicture).observe(ui.viewer);
// The statements are kept in view with their switches below them.
function keepInView(element) {
  const covered = coveredHeight();
  if (covered === 0 || ui.viewer.contains(element) || !(element instanceof HTMLElement)) return;
  const box = element.getBoundingClientRect(), gap = 6;
  if (element === ui.statements) {
    const below = ui.switches.getBoundingClientRect().bottom;
    if (below - box.top <= innerHeight - covered - 2 * gap) box.height = below - box.top;
  }
  if (box.top < covered + gap) window.scrollBy(0, box.top - covered - gap);
  else if (box.bottom > innerHeight - gap) window.scrollBy(0, Math.min(box.bottom - innerHeight + gap, box.top - covered - gap));
}
document.addEventListener("focusin", (event) => keepInView(event.target));

// ---- the clock: steps at the chosen rate, drawn at the display's ----

// The display's own rate, from the first frames' intervals: more steps a
// second than it shows are taken, not shown.
let displayRate = 0;
const intervals = [];
function describeFps() {
  const shown = displayRate > 0 ? Math.min(state.fps, displayRate) : state.fps;
  ui.fpsNote.textContent = displayRate === 0 ? ""
    : state.fps > displayRate ? `This display shows ${displayRate} frames a second: ${state.fps} steps a second, ${shown} of them shown.`
    : `This display shows up to ${displayRate} frames a second.`;
}
let last = null, owed = 0;
function tick(now) {
  if (last !== null && intervals.length < 30) {
    intervals.push(now - last);
    if (intervals.length === 30) {
      const sorted = [...intervals].sort((a, b) => a - b);
      displayRate = Math.round(1000 / sorted[15]);
      describeFps();
    }
  }
  if (state.playing && last !== null) {
    owed += (now - last) * state.fps / 1000;
    let steps = 0;
    while (owed >= 1 && steps < 8) { stepModel(); owed -= 1; ++steps; }
    if (owed >= 1) owed = 0;  // a slow machine drops frames rather than falling behind
    if (steps > 0) draw();
  }
  last = now;
  requestAnimationFrame(tick);
}
