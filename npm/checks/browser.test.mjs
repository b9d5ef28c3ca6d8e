// The package in a plain page in headless chromium, without a bundler: the
// page imports browser.mjs from node_modules as a user's page would, and
// every case's table it makes is its program's (compared by hash).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";

import { programBytes, readCases } from "./cases.mjs";

const chromium = "/usr/bin/chromium";
const skip = process.env.TABLES_SKIP_BROWSER_TESTS === "1";
const types = { ".html": "text/html", ".mjs": "text/javascript", ".js": "text/javascript", ".wasm": "application/wasm",
                ".json": "application/json" };

const fnv1a = (bytes) => {
  let hash = 0x811c9dc5;
  for (const byte of bytes) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
  return hash.toString(16).padStart(8, "0");
};

// The scratch folder (node_modules/, checks/) on a port of the loopback,
// the cases' calls as /calls.json; what the page sends to /result is
// handed to `received`.
function serve(root, calls, received) {
  const server = createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    if (url.pathname === "/result") {
      let body = "";
      request.on("data", (chunk) => { body += chunk; });
      request.on("end", () => { response.writeHead(204).end(); received(body); });
      return;
    }
    if (url.pathname === "/calls.json") {
      response.writeHead(200, { "content-type": types[".json"] }).end(JSON.stringify(calls));
      return;
    }
    const file = join(root, normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ""));
    if (!file.startsWith(root) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": types[extname(file)] || "application/octet-stream" }).end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

test("a page without a bundler makes every case's table", { skip: skip && "TABLES_SKIP_BROWSER_TESTS=1" }, async () => {
  assert.ok(existsSync(chromium), "no chromium (scripts/setup.sh, or TABLES_SKIP_BROWSER_TESTS=1 to skip)");
  const cases = readCases().filter(({ call }) => ["space", "smoke", "hurricane"].includes(call[0]));
  let received, bound;
  const result = new Promise((resolve) => { received = resolve; });
  const server = await serve(process.cwd(), cases.map(({ call }) => call), received);
  const browser = spawn(chromium, ["--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + process.cwd() + "/profile",
                                   `http://127.0.0.1:${server.address().port}/checks/page.html`], { stdio: "ignore" });
  try {
    // However loaded the machine, the page's answer comes; a bound far
    // beyond any load ends a page that never answers.
    const shown = await Promise.race([result, new Promise((resolve) => {
      bound = setTimeout(() => resolve("no answer in 5 minutes"), 300000);
    })]);
    assert.match(shown, /^hashes /, shown);
    assert.deepEqual(shown.slice(7).split(" "), cases.map(({ program }) => fnv1a(programBytes(program))));
  } finally {
    clearTimeout(bound);
    browser.kill();
    server.close();
  }
});
