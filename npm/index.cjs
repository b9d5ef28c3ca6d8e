// The engine for node's require(): openVelumirEngine() reads the
// WebAssembly beside the script and gives the engine at once;
// loadVelumirEngine() gives the same engine as a promise, as the browser's
// entry does.
"use strict";
const openVelumirEngine = require("./velumir_engine.js");

async function loadVelumirEngine() {
  return openVelumirEngine();
}

module.exports = { openVelumirEngine, loadVelumirEngine };
