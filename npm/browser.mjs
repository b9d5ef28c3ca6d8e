// The engine in a page, without a bundler:
//
//   <script type="module">
//     import { loadVelumirEngine } from "./node_modules/velumir-engine/browser.mjs";
//     const engine = await loadVelumirEngine();
//   </script>
//
// The WebAssembly is fetched from beside this file (or from wasmUrl) and
// compiled once; openVelumirEngine(compiled) opens more engines from it.
import { openVelumirEngine as openCompiled } from "./velumir_engine.mjs";

export async function compileVelumirEngine({ wasmUrl = new URL("./velumir_engine.wasm", import.meta.url) } = {}) {
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`the engine's WebAssembly could not be fetched from ${wasmUrl}: ${response.status}`);
  return WebAssembly.compile(await response.arrayBuffer());
}

export async function loadVelumirEngine(options = {}) {
  return openCompiled(await compileVelumirEngine(options));
}

export function openVelumirEngine(compiled) {
  if (!(compiled instanceof WebAssembly.Module)) {
    throw new TypeError("in a page the engine opens from its compiled WebAssembly: use loadVelumirEngine()");
  }
  return openCompiled(compiled);
}

export default loadVelumirEngine;
