// Drives a page in Debian's headless chromium through the browser's own
// debugging protocol, over the pipe that --remote-debugging-pipe opens on
// descriptors 3 and 4 (no driver library, no network port), for the
// page's checks:
//
//   node page_driver.js CHROMIUM STEPS.json
//
// STEPS.json is a list of steps, run in order:
//   {"size": [W, H]}          the window's inner size in CSS pixels
//   {"open": URL}             loads URL and waits for its load event
//   {"reload": true}          reloads and waits
//   {"inject": PATH}          runs a script file in the page (the checks'
//                             own code, which the page does not carry)
//   {"eval": EXPRESSION}      evaluates, awaiting a promise; prints the
//                             value as one line of JSON
//   {"keys": [KEY, ...]}      presses keys: "Tab", "Shift+Tab", "Space",
//                             "Enter", "ArrowRight", "Escape", "a", ...
//   {"type": TEXT, "gap": MS} types TEXT key by key, MS apart (default 0)
//   {"shot": PATH}            a PNG screenshot of the window
//   {"files": [PATH...], "into": SELECTOR}
//                             chooses files in a file input, as a user does
//   {"ax": true}              prints the accessibility tree's focusable
//                             nodes and live regions: [role, name, invalid]
//   {"drop": [PATH...], "on": SELECTOR}
//                             drags the files onto the middle of the element
//                             and drops them there, as a user does
//   {"downloads": PATH}       the page's downloads go into the folder PATH
//   {"exceptions": true}      prints the exceptions the page left uncaught
//   {"wait": MS}              waits
//   {"copy": [FROM, TO]}      copies a file over another, as a page is
//                             written again at its path between two visits
// A step that fails prints "error: ..." and ends the run with status 1.
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const [browserPath, stepsPath] = process.argv.slice(2);
const steps = JSON.parse(fs.readFileSync(stepsPath, "utf8"));
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "page-driver-"));
const flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--allow-file-access-from-files", "--remote-debugging-pipe",
  "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
  "--disable-backgrounding-occluded-windows", `--user-data-dir=${profile}`, "about:blank"];
if (process.getuid && process.getuid() === 0) flags.unshift("--no-sandbox");  // chromium refuses root otherwise
const browser = spawn(browserPath, flags, { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });
const toBrowser = browser.stdio[3], fromBrowser = browser.stdio[4];

let nextId = 1, sessionId = null, pending = new Map(), waiters = [], received = Buffer.alloc(0);
const uncaught = [];
fromBrowser.on("data", (chunk) => {
  received = Buffer.concat([received, chunk]);
  for (let end = received.indexOf(0); end >= 0; end = received.indexOf(0)) {
    const message = JSON.parse(received.subarray(0, end).toString("utf8"));
    received = received.subarray(end + 1);
    if (message.id !== undefined && pending.has(message.id)) {
      const { resolve, reject } = pending.get(message.id);
      pending.delete(message.id);
      if (message.error) reject(new Error(`${message.error.message} ${message.error.data || ""}`));
      else resolve(message.result);
    } else if (message.method === "Runtime.exceptionThrown") {
      const details = message.params.exceptionDetails;
      uncaught.push(details.exception ? details.exception.description : details.text);
    } else if (message.method) {
      waiters = waiters.filter((waiter) => !(waiter.method === message.method && (waiter.resolve(message.params), true)));
    }
  }
});

function send(method, params = {}, toPage = true) {
  const id = nextId++;
  const message = { id, method, params };
  if (toPage && sessionId) message.sessionId = sessionId;
  toBrowser.write(JSON.stringify(message) + "\0");
  return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
}
const event = (method) => new Promise((resolve) => waiters.push({ method, resolve }));

// Keys by name, as the protocol wants them for a real key press.
const KEYS = {
  Tab: [9, "Tab"], Enter: [13, "Enter", "\r"], Escape: [27, "Escape"], Space: [32, "Space", " "],
  ArrowLeft: [37, "ArrowLeft"], ArrowUp: [38, "ArrowUp"], ArrowRight: [39, "ArrowRight"], ArrowDown: [40, "ArrowDown"],
  Home: [36, "Home"], End: [35, "End"], Backspace: [8, "Backspace"], F11: [122, "F11"],
};
async function press(name) {
  // "Shift+Tab" is a chord; "+" alone is the plus key.
  const parts = /^((Alt|Ctrl|Shift)\+)+./.test(name) ? name.split("+") : [name];
  const key = parts.pop();
  const modifiers = (parts.includes("Alt") ? 1 : 0) | (parts.includes("Ctrl") ? 2 : 0) | (parts.includes("Shift") ? 8 : 0);
  let code, keyName, text;
  if (KEYS[key]) [code, keyName, text] = [KEYS[key][0], key === "Space" ? " " : key, KEYS[key][2]];
  else {
    // A character: its own key code only for letters and digits (others,
    // such as '#' = 35, would read as keys like End).
    keyName = key;
    text = key;
    code = /^[A-Za-z0-9]$/.test(key) ? key.toUpperCase().charCodeAt(0) : 0;
  }
  if (modifiers & 6) text = undefined;  // a chord types nothing
  const common = { key: keyName, code: KEYS[key] ? KEYS[key][1] : /^[A-Za-z]$/.test(key) ? `Key${key.toUpperCase()}` : "",
                   windowsVirtualKeyCode: code, modifiers };
  await send("Input.dispatchKeyEvent", { type: text ? "keyDown" : "rawKeyDown", text, unmodifiedText: text, ...common });
  await send("Input.dispatchKeyEvent", { type: "keyUp", ...common });
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function load(action) {
  const loaded = event("Page.loadEventFired");
  await action();
  await loaded;
}

async function run() {
  const { targetInfos } = await send("Target.getTargets", {}, false);
  const page = targetInfos.find((target) => target.type === "page");
  ({ sessionId } = await send("Target.attachToTarget", { targetId: page.targetId, flatten: true }, false));
  await send("Page.enable");
  await send("Runtime.enable");
  for (const step of steps) {
    if (step.size) {
      await send("Emulation.setDeviceMetricsOverride", { width: step.size[0], height: step.size[1], deviceScaleFactor: 1, mobile: false });
    } else if (step.open) {
      await load(() => send("Page.navigate", { url: step.open }));
    } else if (step.reload) {
      await load(() => send("Page.reload", {}));
    } else if (step.inject || step.eval !== undefined) {
      const expression = step.inject ? fs.readFileSync(step.inject, "utf8") : step.eval;
      const { result, exceptionDetails } = await send("Runtime.evaluate",
        { expression, awaitPromise: true, returnByValue: true, userGesture: true });
      if (exceptionDetails) {
        const detail = exceptionDetails.exception ? exceptionDetails.exception.description : exceptionDetails.text;
        throw new Error(`${step.inject || step.eval}: ${detail}`);
      }
      if (step.eval !== undefined) process.stdout.write(JSON.stringify(result.value === undefined ? null : result.value) + "\n");
    } else if (step.keys) {
      for (const key of step.keys) await press(key);
    } else if (step.type !== undefined) {
      for (const character of step.type) {
        if (character === "\n") await press("Enter");
        else await press(character === " " ? "Space" : character);
        if (step.gap) await sleep(step.gap);
      }
    } else if (step.shot) {
      const { data } = await send("Page.captureScreenshot", { format: "png" });
      fs.writeFileSync(step.shot, Buffer.from(data, "base64"));
    } else if (step.files) {
      const { root } = await send("DOM.getDocument", {});
      const { nodeId } = await send("DOM.querySelector", { nodeId: root.nodeId, selector: step.into });
      await send("DOM.setFileInputFiles", { nodeId, files: step.files });
    } else if (step.ax) {
      const { nodes } = await send("Accessibility.getFullAXTree", {});
      const property = (node, name) => ((node.properties || []).find((p) => p.name === name) || {}).value;
      const wanted = nodes.filter((node) => !node.ignored && (property(node, "focusable") || property(node, "live")));
      process.stdout.write(JSON.stringify(wanted.map((node) => [node.role ? node.role.value : "",
        node.name ? node.name.value : "", property(node, "invalid") ? property(node, "invalid").value : ""])) + "\n");
    } else if (step.drop) {
      const { result } = await send("Runtime.evaluate", { returnByValue: true, expression:
        `(() => { const e = document.querySelector(${JSON.stringify(step.on)}); e.scrollIntoView({ block: "center" }); ` +
        "const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()" });
      const [x, y] = result.value;
      const data = { items: [], files: step.drop, dragOperationsMask: 1 };
      for (const type of ["dragEnter", "dragOver", "drop"]) await send("Input.dispatchDragEvent", { type, x, y, data });
    } else if (step.downloads) {
      await send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: step.downloads }, false);
    } else if (step.exceptions) {
      process.stdout.write(JSON.stringify(uncaught) + "\n");
    } else if (step.wait) {
      await sleep(step.wait);
    } else if (step.copy) {
      fs.copyFileSync(step.copy[0], step.copy[1]);
    } else {
      throw new Error(`unknown step ${JSON.stringify(step)}`);
    }
  }
}

const timer = setTimeout(() => { console.log("error: the browser did not finish in 240 s"); finish(1); }, 240000);
let finishing = false;
function finish(status) {
  clearTimeout(timer);
  finishing = true;
  // The profile goes once the browser and its helpers have let go of it.
  const removeProfile = (tries) => {
    try {
      fs.rmSync(profile, { recursive: true, force: true });
      process.exit(status);
    } catch (error) {
      if (tries > 0) setTimeout(() => removeProfile(tries - 1), 100);
      else process.exit(status);
    }
  };
  browser.once("exit", () => setTimeout(() => removeProfile(50), 50));
  send("Browser.close", {}, false).catch(() => {});
  setTimeout(() => browser.kill("SIGKILL"), 3000).unref();
}
browser.on("exit", () => { if (!finishing) { console.log("error: the browser ended"); finish(1); } });
run().then(() => finish(0), (error) => { console.log(`error: ${error.message}`); finish(1); });
