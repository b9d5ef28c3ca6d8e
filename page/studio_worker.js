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
  } else if (data.kind === "chain") {
    const result = makeChain(data);
    const table = result.made ? engine.table() : null;
    postMessage({ ...result, table }, table ? [table.buffer] : []);
  } else if (data.kind === "webm" || data.kind === "gif" || data.kind === "webp") {
    const answer = data.kind === "webm" ? await encodeWebm(data) : encodeAnimation(data);
    postMessage(answer, answer.bytes ? [answer.bytes.buffer] : []);
  } else if (data.kind === "picture") {
    postMessage(await readPicture(data.file, data.fitting));
  }
};
// The chain of operations on the source's table (the page's steps, see
// studio_chain.js), each step's second table made first: a word, or
// statements or a generator whose own line the script gets. { made,
// name, script, lines } or { made: false, step, lines, control }.
function makeChain({ table, name, command, taken, edges, steps }) {
  engine.setTable(table);
  engine.chainStart(name, command, taken);
  for (let step = 0; step < steps.length; ++step) {
    const { other, ...words } = steps[step];
    if (engine.takesSecondTable(words.operation)) {
      const refused = makeSecondTable(other, taken);
      if (refused) return { made: false, step, lines: refused, control: "other" };
    }
    const answer = engine.chainStep({ ...words, edges });
    if (!answer.made) return { made: false, step, lines: answer.lines, control: answer.control };
  }
  return { made: true, name: engine.chainName(), script: engine.chainScript(), lines: "" };
}
// A step's second table; what its program says when it cannot be made.
const SECOND_STATEMENTS = { origin: "-e 1", byLine: false, edges: "wrap", rounding: "nearest", seed: "1" };
function makeSecondTable(other, taken) {
  if (other.kind === "statements") {
    const result = engine.computeTable({ ...SECOND_STATEMENTS, text: other.text });
    if (!result.made) return result.lines;
    const name = engine.madeTableName("", taken);
    engine.chainOperand(name, engine.command({ ...SECOND_STATEMENTS, text: other.text, effectFile: "", output: name }));
    return null;
  }
  if (["spacegen", "smokegen", "hurricanegen"].includes(other.kind)) {
    const limits = engine.generatorLimits, at = (key) => String(limits[key][2]);
    const run = { kind: other.kind, speed: at("speed"), randomness: at("randomness"), reverse: false, slowX: false,
                  slowY: true, column: at("column"), row: at("row") };
    engine.makeGenerator(run);
    const name = engine.namedTable(other.kind.replace(/gen$/, ""), taken);
    engine.chainOperand(name, engine.generatorCommand(run, name));
    return null;
  }
  return engine.chainOperandWord(other.kind) ? null : `*** No table is called "${other.kind}": ${"identity, flip-x, flip-y, flip-xy, fold-x, fold-y and fold-xy"}\n`;
}

// The picture in the grid, by the programs' own readers (their limits,
// their grey and colours), its bytes read from the file as they are
// needed.
function readPicture(file, fitting = "cover") {
  const reader = new FileReaderSync();
  let problem;
  try {
    problem = engine.readPicture((offset, length) =>
      new Uint8Array(reader.readAsArrayBuffer(file.slice(offset, offset + length))), fitting);
  } catch (error) {
    return { problem: `cannot be read (${error.name})` };
  }
  return problem === null ? { cells: engine.startCells() } : { problem: `is ${problem}` };
}

// The animation from its start as tablepreview writes its GIF (in grey,
// burning, or in its palette of the start picture's colours) or its
// lossless WebP, by its own encoders in the engine.
function encodeAnimation({ kind, steps, start, colour, topDown, zoom, frames, fps }) {
  const inColour = colour && start !== null;
  startAnimation(steps, start, inColour, topDown);
  const delay = Math.max(1, Math.round(100 / fps));
  const save = kind === "gif" ? engine.saveGif : engine.saveWebp;
  const saved = save(frames, zoom, topDown, delay, (progress) => postMessage({ progress }), inColour);
  return saved.bytes ? { bytes: saved.bytes } : { problem: saved.problem };
}
function startAnimation(steps, start, colour, topDown) {
  engine.setSequence(steps);
  if (start) engine.setStartCells(start, colour);
  engine.useStart(start !== null);
  engine.showColour(colour);
  engine.restart(topDown);
}

// The animation as WebM through the browser's own VP9 encoder, muxed by
// the page's WebM muxer: frames 1 to `frames` of the tables (`steps`, as
// engine.setSequence takes them) from the start picture (grid cells, or
// null: it burns), as the page draws them, `fps` frames a second.
async function encodeWebm({ steps, start, colour, topDown, zoom, frames, fps }) {
  if (!self.WebMMuxer || typeof VideoEncoder === "undefined") {
    return { problem: !self.WebMMuxer ? "this page was built without its WebM muxer" : "this browser has no video encoder" };
  }
  startAnimation(steps, start, colour, topDown);
  const width = engine.limits.width * zoom, height = engine.limits.height * zoom, frameUs = 1e6 / fps;
  const muxer = new WebMMuxer.Muxer({ target: new WebMMuxer.ArrayBufferTarget(), video: { codec: "V_VP9", width, height, frameRate: fps } });
  let failure = null;
  const encoder = new VideoEncoder({ output: (chunk, meta) => muxer.addVideoChunk(chunk, meta), error: (error) => { failure = error; } });
  encoder.configure({ codec: "vp09.00.10.08", width, height, bitrate: VIDEO_BITS_PER_PIXEL * width * height * fps, framerate: fps });
  const rgba = new Uint8Array(width * height * 4);
  for (let frame = 1; frame <= frames && !failure; ++frame) {
    engine.step(1);
    engine.drawFrame(rgba, zoom, topDown);
    const picture = new VideoFrame(rgba, { format: "RGBA", codedWidth: width, codedHeight: height,
                                           timestamp: Math.round((frame - 1) * frameUs), duration: Math.round(frameUs) });
    encoder.encode(picture, { keyFrame: (frame - 1) % KEY_FRAME_EVERY === 0 });
    picture.close();
    while (encoder.encodeQueueSize > 4) await new Promise((resolve) => setTimeout(resolve, 1));
    if (frame % 5 === 0) postMessage({ progress: frame / frames });
  }
  await encoder.flush().catch((error) => { failure = failure || error; });
  if (failure) return { problem: `the video encoder failed (${failure.message})` };
  muxer.finalize();
  return { bytes: new Uint8Array(muxer.target.buffer) };
}
// The video's rate: bits for each pixel of each frame, enough for the
// cells' sharp edges to stay (the loss is measured by the page's checks);
// a key frame every so many frames.
const VIDEO_BITS_PER_PIXEL = 8;
const KEY_FRAME_EVERY = 100;
