// The package's entries: require() and import give the same engine, every
// function of the facade is declared in index.d.ts, and package.json names
// only files the package holds.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");

const packageFolder = path.dirname(require.resolve("velumir-engine/package.json"));

test("require and import give engines that make the same tables", async () => {
  const required = require("velumir-engine");
  const imported = await import("velumir-engine");
  const [first, second] = [required.openVelumirEngine(), await imported.loadVelumirEngine()];
  assert.equal(first.limits.tableBytes, 130560);
  assert.deepEqual(first.smokeTable({ speed: 60 }), second.smokeTable({ speed: 60 }));
  assert.equal(imported.default, imported.openVelumirEngine);
});

test("every function of the engine is declared", () => {
  const declarations = fs.readFileSync(path.join(packageFolder, "index.d.ts"), "utf8");
  const engine = declarations.slice(declarations.indexOf("export interface VelumirEngine"));
  const body = engine.slice(0, engine.indexOf("\n}\n"));
  const declared = new Set([...body.matchAll(/^\s+(?:readonly )?(\w+)[(?:]/gm)].map((found) => found[1]));
  const made = Object.keys(require("velumir-engine").openVelumirEngine());
  assert.deepEqual(made.filter((name) => !declared.has(name)), [], "made but not declared");
  assert.deepEqual([...declared].filter((name) => !made.includes(name)), [], "declared but not made");
});

test("package.json's entries are files of the package", () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(packageFolder, "package.json"), "utf8"));
  const named = [manifest.main, manifest.module, manifest.browser, manifest.types,
                 ...Object.values(manifest.exports).flatMap((entry) => (typeof entry === "string" ? [entry] : Object.values(entry)))];
  for (const file of new Set(named)) assert.ok(fs.existsSync(path.join(packageFolder, file)), file);
  for (const file of manifest.files) assert.ok(fs.existsSync(path.join(packageFolder, file)), file);
});
