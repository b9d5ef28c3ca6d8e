"use strict";
// The worker's own script, after the engine's: it makes tables and reads
// pictures away from the page, one job at a time (see workerSlot()).
let engine = null;
onmessage = async ({ data }) => {
  if (data.kind === "engine") {
    engine = openVelumirEngine(data.module);
  } else if (data.kind === "table") {
    const result = engine.computeTable(data);
    const table = result.made ? engine.table() : null;
    postMessage({ ...result, table }, table ? [table.buffer] : []);
  } else if (data.kind === "generator" || data.kind === "field") {
    const result = data.kind === "generator" ? engine.makeGenerator(data.run) : engine.makeField(data.run);
    const table = result.made ? engine.table() : null;
    postMessage({ ...result, table }, table ? [table.buffer] : []);
  } else if (data.kind === "picture") {
    postMessage(await readPicture(data.file));
  }
};
// The picture in the grid, by the programs' own readers (their limits,
// their grey and colours), its bytes read from the file as they are
// needed.
function readPicture(file) {
  const reader = new FileReaderSync();
  let problem;
  try {
    problem = engine.readPicture((offset, length) =>
      new Uint8Array(reader.readAsArrayBuffer(file.slice(offset, offset + length))));
  } catch (error) {
    return { problem: `cannot be read (${error.name})` };
  }
  return problem === null ? { cells: engine.startCells() } : { problem: `is ${problem}` };
}
