// The checks' own way into a page of tablegen or tablepreview, run in the
// page by tests/page_driver.js; the pages carry none of it. It reaches the
// page's state and functions by their names (the page's script is a
// classic script, whose names stand in the page's global scope) and
// answers a query of the checks:
//
//   probe.answer("frames=1,7,40&zoom=2") -> "frame1=... frame7=... title=..."
//
// Words of the answer, in this order of the query's keys: shot=1 shows the
// picture alone (for a screenshot), order=top|bottom,
// zoom=Z; statements=TEXT (again and again, each with its edges=,
// rounding= and seed=) computes each as the page computes an edit, giving
// caseN=STATUS,TABLE,LINES (the table's hash, the lines shown, in hex);
// command=1 gives the command in hex and the table's hash; edits=N times N
// edits through the page's wait; drop=BYTES drops a .tab of that many
// bytes; picture=BASE64 (type=MIME, name=NAME) drops a picture; colour=1
// shows its colours; frames=N[,M...] steps to each frame and hashes its
// palette indices (with notes=1 also what the page says of the table that
// runs, and its download's label, in hex); rgb=1 gives the hash of the canvas's pixels and of the
// engine's frame in RGB; measure=straight|short ticks or clears the box of
// the flow map's measure; full=TEXT types the full colour into its
// control; flow=1 shows the flow map and gives its hash, the length in
// use, the control's text (in hex) and whether it is marked invalid; csp=1
// probes the policy; cells=1 gives the frame's indices in base64; time=N
// times N steps. Always: title, canvas size and message.
"use strict";
window.probe = (() => {
  const hex = (text) => Array.from(new TextEncoder().encode(text), (b) => b.toString(16).padStart(2, "0")).join("");
  const tableHash = () => fnv1a(engine.table());
  const frameHash = () => fnv1a(engine.frameIndices(1, topDown()));
  const canvasPixels = () => {
    const data = context.getImageData(0, 0, ui.canvas.width, ui.canvas.height).data;
    const rgb = new Uint8Array(data.length / 4 * 3);
    for (let i = 0, j = 0; i < data.length; i += 4, j += 3) { rgb[j] = data[i]; rgb[j + 1] = data[i + 1]; rgb[j + 2] = data[i + 2]; }
    return rgb;
  };
  const idle = async () => { await started; while (tableWorker.busy() || pendingEdit !== null) await new Promise((r) => setTimeout(r, 5)); };
  function base64(bytes) {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode(...bytes.subarray(i, i + 8192));
    return btoa(binary);
  }

  async function answer(queryText) {
    await started;
    const query = new URLSearchParams(queryText);
    // The animation stands still, from its first frame, as the checks count frames.
    setPlaying(false);
    restart();
    const words = [];
    if (query.get("shot") === "1") {
      // The picture alone, for a screenshot.
      document.body.replaceChildren(ui.canvas);
      document.body.style.margin = "0";
      document.body.style.padding = "0";
      ui.canvas.style.margin = "0";
      ui.canvas.className = "";
    }
    if (query.has("order")) setOrder(query.get("order"));
    if (query.has("zoom")) setZoom(query.get("zoom") === "fit" ? "fit" : Number(query.get("zoom")));
    // Each statement set typed in whole and computed as the page computes
    // an edit: by lines, as its effect file.
    const statements = query.getAll("statements");
    const values = (key) => query.getAll(key);
    for (let i = 0; i < statements.length; ++i) {
      const run = { text: statements[i], edges: values("edges")[i] || "wrap", rounding: values("rounding")[i] || "nearest",
                    seed: values("seed")[i] || "1" };
      setFields(run);
      const outcome = await computeEffect(run);
      words.push(`case${i}=${outcome === "made" ? 0 : 1},${tableHash()},${hex(ui.lines.textContent)}`);
    }
    if (query.get("command") === "1") {
      await idle();
      words.push(`command=${hex(state.shown.source === "statements" ? commandLine() : "")}`, `table=${tableHash()}`,
                 `name=${hex(state.shown.name)}`);
    }
    if (query.has("edits")) {
      await idle();
      const original = ui.statements.value, times = [];
      for (let i = 0; i < Number(query.get("edits")); ++i) {
        ui.statements.value = i % 2 === 0 ? original + " " : original;
        const started = performance.now();
        edited(DEBOUNCE_MS);
        await idle();
        times.push(performance.now() - started);
      }
      times.sort((a, b) => a - b);
      words.push(`debounce-ms=${DEBOUNCE_MS}`, `edit-median-ms=${times[times.length >> 1].toFixed(2)}`,
                 `edit-max-ms=${times[times.length - 1].toFixed(2)}`);
    }
    if (query.has("drop")) {
      const accepted = await useFile(new File([new Uint8Array(Number(query.get("drop")))], "short.tab"));
      words.push(`accepted=${accepted}`);
    }
    if (query.has("picture")) {
      const bytes = decodeBase64(query.get("picture"));
      const file = new File([bytes], query.get("name") || "picture", { type: query.get("type") || "image/png" });
      words.push(`accepted=${await useFile(file)}`);
    }
    if (query.has("colour")) { ui.colour.checked = query.get("colour") === "1"; ui.colour.dispatchEvent(new Event("change")); }
    if (query.has("frames")) {
      for (const frame of query.get("frames").split(",").map(Number)) {
        stepModel(frame - state.frame);
        draw();
        words.push(`frame${frame}=${frameHash()}`);
        // Which table runs, as the page says it and names its download.
        if (query.get("notes") === "1") words.push(`note${frame}=${hex(`${ui.sequenceNote.textContent}|${ui.saveTable.textContent}`)}`);
      }
    }
    if (query.get("rgb") === "1") {
      draw();
      words.push(`canvas-rgb=${fnv1a(canvasPixels())}`, `engine-rgb=${fnv1a(engine.frameRgb(drawZoom(), topDown()))}`);
    }
    if (query.has("measure")) { ui.straight.checked = query.get("measure") === "straight"; ui.straight.dispatchEvent(new Event("change")); }
    if (query.has("full")) { ui.full.value = query.get("full"); ui.full.dispatchEvent(new Event("change")); }
    if (query.get("flow") === "1") {
      setFlow(true);
      words.push(`flow=${fnv1a(engine.flowMap(1, state.fullLength, topDown(), 0, straight()))}`,
                 `full=${state.fullLength.toFixed(2)}`, `full-control=${hex(ui.full.value)}`,
                 `full-invalid=${ui.full.getAttribute("aria-invalid")}`, `canvas-flow=${fnv1a(canvasPixels())}`);
    }
    if (query.get("csp") === "1") {
      // The page may load nothing: a request to this machine must be refused
      // by the page's own content security policy before it leaves.
      let blocked = 0;
      document.addEventListener("securitypolicyviolation", () => { blocked += 1; });
      try { await fetch("http://127.0.0.1:9/probe"); } catch (error) { /* refused */ }
      await new Promise((resolve) => setTimeout(resolve, 50));
      words.push(`blocked=${blocked}`);
    }
    if (query.get("cells") === "1") words.push(`cells=${base64(engine.frameIndices(1, topDown()))}`);
    if (query.has("time")) {
      const n = Number(query.get("time"));
      stepModel(n);
      const begun = performance.now();
      stepModel(n);
      words.push(`step-ms=${((performance.now() - begun) / n).toFixed(3)}`);
    }
    words.push(`title=${hex(document.title)}`, `canvas=${ui.canvas.width}x${ui.canvas.height}`,
               `message=${JSON.stringify(ui.message.textContent)}`);
    return words.join(" ");
  }

  // The longest stretch the page's main thread was busy without a break,
  // in ms, while `during` runs: a chain of zero-delay tasks notes every
  // gap between them.
  async function longestBlock(during) {
    let longest = 0, last = performance.now(), running = true;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
      if (running) channel.port2.postMessage(0);
    };
    channel.port2.postMessage(0);
    await during();
    running = false;
    return longest;
  }

  // Counts of what the page does from now on: computations asked of the
  // worker, animations started from their first frame, and every line of
  // tablegen shown, refusals included.
  const counts = { computations: 0, restarts: 0, refusalsShown: 0 };
  const countCalls = (name, key) => {
    const original = window[name];
    window[name] = function (...args) { counts[key] += 1; return original.apply(this, args); };
  };
  countCalls("computeEffect", "computations");
  countCalls("restart", "restarts");
  new MutationObserver(() => { if (ui.lines.classList.contains("refused")) counts.refusalsShown += 1; })
    .observe(ui.lines, { childList: true, attributes: true });
  const resetCounts = () => { for (const key of Object.keys(counts)) counts[key] = 0; };

  // The main thread's longest busy stretch and the frames drawn, from
  // start() to stop().
  let monitor = null;
  function startMonitor() {
    monitor = { longest: 0, last: performance.now(), running: true, frames: 0 };
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const now = performance.now();
      monitor.longest = Math.max(monitor.longest, now - monitor.last);
      monitor.last = now;
      if (monitor.running) channel.port2.postMessage(0);
    };
    channel.port2.postMessage(0);
    const frame = () => { monitor.frames += 1; if (monitor.running) requestAnimationFrame(frame); };
    requestAnimationFrame(frame);
  }
  function stopMonitor() {
    monitor.running = false;
    return { longest: monitor.longest, frames: monitor.frames };
  }
  // The least over `count` windows of `ms` each of the longest stretch the
  // main thread was busy, and the frames drawn in all.
  async function watchWindows(count, ms) {
    const windows = [];
    for (let i = 0; i < count; ++i) {
      startMonitor();
      await new Promise((r) => setTimeout(r, ms));
      windows.push(stopMonitor());
    }
    return { longest: Math.min(...windows.map((w) => w.longest)), frames: windows.reduce((n, w) => n + w.frames, 0) };
  }
  // Resolves once fn() is true, or rejects after ms.
  async function until(fn, ms = 20000) {
    const begun = performance.now();
    while (!fn()) {
      if (performance.now() - begun > ms) throw new Error(`not within ${ms} ms: ${fn}`);
      await new Promise((r) => setTimeout(r, 10));
    }
  }
  // A picture or table chosen in the file input has been taken or refused.
  const settled = () => until(() => !/^Reading /.test(ui.message.textContent) && ui.message.textContent !== "");

  return { answer, idle, hex, tableHash, frameHash, canvasPixels, longestBlock, base64, counts, resetCounts,
           startMonitor, stopMonitor, watchWindows, until, settled };
})();
