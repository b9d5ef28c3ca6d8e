// The engine for node's import: the same script as require() loads
// (index.cjs), taken through node's require so that the engine's own
// reading of its WebAssembly works as it does there.
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);

export const openVelumirEngine = require("./velumir_engine.js");

export async function loadVelumirEngine() {
  return openVelumirEngine();
}

export default openVelumirEngine;
