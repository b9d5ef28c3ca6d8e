// The one way into the engine, for the page and the node checks alike:
// plain JavaScript values in and out of the engine's C functions
// (engine_api.cpp), texts and buffers copied across its memory. Built into
// the engine's script after emscripten's own code (--extern-post-js).
// `compiled` is the engine's WebAssembly.Module (the page compiles the
// bytes it carries once, for itself and its workers); without it, node
// reads velumir_engine.wasm beside the script.
function openVelumirEngine(compiled) {
  const module = createVelumirEngine(compiled ? {
    instantiateWasm(imports, receive) {
      const instance = new WebAssembly.Instance(compiled, imports);
      receive(instance, compiled);
      return instance.exports;
    },
  } : {});
  const io = velumirEngineMemory(module);
  const limits = JSON.parse(io.text(module._engine_limits()));
  return { limits, ...velumirTableCalls(module, io, limits), ...velumirPictureCalls(module, io, limits),
           ...velumirSourceCalls(module, io), ...velumirSaveCalls(module, io), ...velumirChainCalls(module, io, limits),
           ...velumirGeneratorCalls(module, io, limits) };
}

// Texts and buffers across the engine's memory.
function velumirEngineMemory(module) {
  return {
    text: (pointer) => module.UTF8ToString(pointer),
    // Texts in the engine's memory for one call, freed afterwards.
    withTexts(values, use) {
      const pointers = values.map((value) => {
        const size = module.lengthBytesUTF8(value) + 1;
        const at = module._malloc(size);
        module.stringToUTF8(value, at, size);
        return at;
      });
      try { return use(...pointers); } finally { pointers.forEach((at) => module._free(at)); }
    },
    // Bytes in the engine's memory for one call (null stays null), freed afterwards.
    withBytes(bytes, use) {
      if (!bytes) return use(0);
      const at = module._malloc(bytes.length);
      module.HEAPU8.set(bytes, at);
      try { return use(at); } finally { module._free(at); }
    },
    // A copy, as the heap's views are renewed when its memory grows.
    bytesAt: (pointer, size) => module.HEAPU8.slice(pointer, pointer + size),
    setOf: (pointer, bytes) => { module.HEAPU8.set(bytes, pointer); },
  };
}

// The statements, the tables that run, the names and the command line.
function velumirTableCalls(module, { text, withTexts, withBytes, bytesAt, setOf }, { tableBytes }) {
  // Tables that run in turn, each for its frames (1 to 1000), and from the
  // first again after the last: [{ bytes, frames }, ...]. False, and the
  // tables kept, for a step that is no table or more steps than a page runs.
  function setSequence(steps) {
    if (steps.some(({ bytes }) => bytes.length !== tableBytes)) return false;
    if (module._engine_set_sequence(steps.length) !== 0) return false;
    steps.forEach(({ bytes, frames }, step) => {
      setOf(module._engine_sequence_table(step), bytes);
      module._engine_set_step_frames(step, frames);
    });
    return true;
  }
  return {
    // The table of statements as tablegen computes it: { made, lines (what
    // tablegen prints but for writing a file), warnings (how many of the
    // first lines are), problem: { line, column } of a refusal or null }.
    // A table that was made is the engine's table from then on.
    computeTable({ text: statements, origin, byLine, edges, rounding, seed }) {
      const status = withTexts([statements, origin, edges, rounding, seed],
        (t, o, e, r, s) => module._engine_compute_table(t, o, byLine ? 1 : 0, e, r, s));
      const line = module._engine_problem_line();
      return {
        made: status === 0,
        lines: text(module._engine_text()),
        warnings: module._engine_warning_count(),
        problem: status !== 0 && line > 0 ? { line, column: module._engine_problem_column() } : null,
      };
    },
    // The table that made the frame shown (a sequence's first at frame 0).
    table: () => bytesAt(module._engine_table(), tableBytes),
    // One table that runs on. False, and the tables kept, for bytes that
    // are no table.
    setTable: (bytes) => setSequence([{ bytes, frames: 0 }]),
    setSequence,
    // The step (from 0) whose table made the frame shown.
    runningStep: () => module._engine_running_step(),
    // tablepreview's default full colour for the running table, the offsets
    // measured the short way round the edges or (straight) across the grid.
    defaultFullLength: (straight = false) => module._engine_default_full_length(straight ? 1 : 0),
    // A full-colour length as tablepreview -n reads it: { length } or
    // { problem: tablepreview's words for it }.
    readFullLength(word) {
      const length = withTexts([word], (t) => module._engine_read_full_length(t));
      return length > 0 ? { length } : { problem: text(module._engine_text()) };
    },
    // The tablegen command line, its output's name and the names of the
    // downloads, by the programs' rules.
    command: ({ text: statements, effectFile, edges, rounding, seed, output }) =>
      withTexts([statements, effectFile || "", edges, rounding, seed, output],
        (...pointers) => text(module._engine_command(...pointers))),
    tableName: (effectFile) => withTexts([effectFile || ""], (name) => text(module._engine_table_name(name))),
    effectName: (tableName) => withTexts([tableName], (name) => text(module._engine_effect_name(name))),
    // The engine's table's name (or that of the table of `bytes`) as made
    // from statements of the effect file.
    madeTableName: (effectFile, taken, bytes = null) => withBytes(bytes, (b) =>
      withTexts([effectFile || "", taken.join("\n")], (e, t) => text(module._engine_made_table_name(e, t, b)))),
    freeTableName: (wanted, taken) =>
      withTexts([wanted, taken.join("\n")], (w, t) => text(module._engine_free_table_name(w, t))),
  };
}

// The start picture, the animation's frames and the flow map.
function velumirPictureCalls(module, { text, bytesAt, setOf }, { cells }) {
  return {
    // A start picture read by the programs' own readers (PNG or JPEG, with
    // their limits): readSlice(offset, length) gives the file's bytes from
    // offset, fewer at its end; it covers the grid, or with fitting "fit"
    // fits inside it. Null when it became the start picture, else why not
    // ("no readable JPEG (...)").
    readPicture(readSlice, fitting = "cover") {
      module.readPictureSlice = (offset, pointer, length) => {
        const bytes = readSlice(offset, length);
        module.HEAPU8.set(bytes, pointer);
        return bytes.length;
      };
      try {
        return module._engine_read_picture(fitting === "fit" ? 1 : 0) === 0 ? null : text(module._engine_text());
      } finally {
        module.readPictureSlice = null;
      }
    },
    // The start picture in the grid: cells grey bytes, then cells RGB
    // triples (colour false: black), rows top to bottom; null for none.
    startCells() {
      const pointer = module._engine_start_cells();
      return pointer === 0 ? null : bytesAt(pointer, cells * 4);
    },
    setStartCells(bytes, colour) {
      setOf(module._engine_start_cells_buffer(), bytes.subarray(0, cells * 4));
      module._engine_use_start_cells(colour ? 1 : 0);
    },
    useStart: (use) => module._engine_use_start_picture(use ? 1 : 0),
    showColour: (colour) => module._engine_show_colour(colour ? 1 : 0) === 1,
    restart: (topDown) => module._engine_restart(topDown ? 1 : 0),
    step: (count = 1) => module._engine_step(count),
    // The current frame, each cell zoom x zoom pixels, rows top to bottom
    // on screen: palette indices, or RGB (in the start picture's colours
    // when shown).
    frameIndices: (zoom, topDown) =>
      bytesAt(module._engine_frame_indices(zoom, topDown ? 1 : 0), cells * zoom * zoom),
    frameRgb: (zoom, topDown) => bytesAt(module._engine_frame_rgb(zoom, topDown ? 1 : 0), cells * 3 * zoom * zoom),
    // The same frame written straight into RGBA pixels (an ImageData's),
    // alpha opaque, without a copy in between: for drawing every frame.
    drawFrame(rgba, zoom, topDown) {
      const pointer = module._engine_frame_rgb(zoom, topDown ? 1 : 0), heap = module.HEAPU8;
      for (let i = pointer, j = 0, end = pointer + cells * 3 * zoom * zoom; i < end; i += 3, j += 4) {
        rgba[j] = heap[i]; rgba[j + 1] = heap[i + 1]; rgba[j + 2] = heap[i + 2]; rgba[j + 3] = 255;
      }
    },
    palette: () => bytesAt(module._engine_palette(), 768),
    flowMap: (zoom, fullLength, topDown, spacing = 0, straight = false) =>
      bytesAt(module._engine_flow_map(zoom, fullLength, topDown ? 1 : 0, spacing, straight ? 1 : 0), cells * 3 * zoom * zoom),
  };
}

// The sources beside the statements (engine_sources.cpp): the generators
// and the fields of other tools.
function velumirSourceCalls(module, { text, withTexts, withBytes }) {
  // The sources' texts in the order their C functions take them.
  const GENERATOR_KINDS = { spacegen: "s", smokegen: "m", hurricanegen: "h" };
  const generatorKind = (run) => (GENERATOR_KINDS[run.kind] || "?").charCodeAt(0);
  const generatorTexts = (run) => [run.speed, run.randomness, run.column || "", run.row || ""].map(String);
  const fieldTexts = (run) => [run.name, run.scale || "", run.edges, run.rounding, run.seed].map(String);
  const sourceAnswer = (status) => ({
    made: status === 0, lines: text(module._engine_source_text()), control: text(module._engine_source_control()) || null,
  });
  return {
    // tablegen's line for a word of -w, -r or -s (letter) it cannot use,
    // or null for one it takes.
    switchRefusal: (letter, word) =>
      withTexts([word], (w) => text(module._engine_switch_refusal(letter.charCodeAt(0), w))) || null,
    // Each generator number's [least, most, default]: speed, randomness,
    // column and row of the centre.
    generatorLimits: JSON.parse(text(module._engine_generator_limits())),
    // A generator's table: { kind: "spacegen" | "smokegen" | "hurricanegen",
    // speed, randomness (texts), reverse, slowX, slowY (booleans), column,
    // row (texts) }. { made, lines, control }: made, the engine runs it;
    // else lines say why and control names the control at fault.
    makeGenerator(run) {
      const status = withTexts(generatorTexts(run), (s, r, c, w) =>
        module._engine_make_generator(generatorKind(run), s, r, run.reverse ? 1 : 0, run.slowX ? 1 : 0, run.slowY ? 1 : 0, c, w));
      return sourceAnswer(status);
    },
    generatorCommand: (run, output) =>
      withTexts([...generatorTexts(run), output], (s, r, c, w, o) => text(module._engine_generator_command(
        generatorKind(run), s, r, run.reverse ? 1 : 0, run.slowX ? 1 : 0, run.slowY ? 1 : 0, c, w, o))),
    // The largest field file tableconvert reads, in bytes.
    mostFieldBytes: module._engine_most_field_bytes(),
    // A field file's table as tableconvert makes it: { name, bytes (and
    // size, the file's, for one larger than tableconvert reads, which comes
    // without its bytes), displacement (boolean), scale (text), fileOrder
    // (boolean), edges, rounding, seed }; the answer as for makeGenerator.
    makeField(run) {
      const size = run.size === undefined ? run.bytes.length : run.size, buffer = module._engine_field_buffer(size);
      if (buffer !== 0) module.HEAPU8.set(run.bytes, buffer);
      const status = withTexts(fieldTexts(run), (n, s, e, r, d) =>
        module._engine_make_field(n, size, run.displacement ? 1 : 0, s, run.fileOrder ? 1 : 0, e, r, d));
      return sourceAnswer(status);
    },
    fieldCommand: (run, output) =>
      withTexts([...fieldTexts(run), output], (n, s, e, r, d, o) => text(module._engine_field_command(
        n, run.displacement ? 1 : 0, s, run.fileOrder ? 1 : 0, e, r, d, o))),
    // The name of a file made of the table shown as tableName: NAME.tab
    // gives NAME and the extension.
    namedFile: (tableName, extension) =>
      withTexts([tableName, extension], (n, e) => text(module._engine_named_file(n, e))),
    // The running table's name (or that of the table of `bytes`) after a
    // file or a program and its hash.
    namedTable: (file, taken, bytes = null) => withBytes(bytes, (b) =>
      withTexts([file, taken.join("\n")], (f, t) => text(module._engine_named_table(f, t, b)))),
  };
}
// What the page saves (engine_exports.cpp), each the bytes its program
// writes: { bytes, lines (what the program says of it) } or { problem }.
function velumirSaveCalls(module, { text, withTexts, bytesAt }) {
  const answer = (status) => (status === 0
    ? { bytes: bytesAt(module._engine_saved_bytes(), module._engine_saved_size()), lines: text(module._engine_saved_text()) }
    : { problem: text(module._engine_saved_text()) });
  function withProgress(onProgress, make) {
    module.onSavedFrames = onProgress ? (done, total) => onProgress(done / total) : null;
    try { return make(); } finally { module.onSavedFrames = null; }
  }
  return {
    // The running table in a file of another tool as tableconvert writes
    // it: { extension: ".npy", ".flo" or ".png", npyField (-k field),
    // fileOrder (-t), scale (-d, a displacement map; "" for none) }.
    saveField: ({ extension, npyField, fileOrder, scale }) => withTexts([extension, scale || ""], (e, s) =>
      answer(module._engine_save_field(e, npyField ? 1 : 0, fileOrder ? 1 : 0, s))),
    // The running table's flow map as tablepreview's PNG (fullLength 0:
    // its default), and the frame the engine is at as tablepreview's still.
    saveFlowMap: (zoom, fullLength, topDown, spacing = 0, straight = false) =>
      answer(module._engine_save_flow_map(zoom, fullLength, topDown ? 1 : 0, spacing, straight ? 1 : 0)),
    saveFrame: (zoom, topDown) => answer(module._engine_save_frame(zoom, topDown ? 1 : 0)),
    // The animation from its start as tablepreview's GIF of `frames`
    // frames, `delay` hundredths of a second apart, in grey, burning or
    // (colour, -c) in tablepreview's palette of the start picture's
    // colours; onProgress(0..1) as it goes.
    saveGif: (frames, zoom, topDown, delay, onProgress = null, colour = false) =>
      withProgress(onProgress, () => answer(module._engine_save_gif(frames, zoom, topDown ? 1 : 0, delay, colour ? 1 : 0))),
    // The same as tablepreview's lossless WebP, each frame shown `delay`
    // hundredths of a second, in the start picture's colours when shown.
    saveWebp: (frames, zoom, topDown, delay, onProgress = null) =>
      withProgress(onProgress, () => answer(module._engine_save_webp(frames, zoom, topDown ? 1 : 0, delay))),
    // The frames of an animation to save: { frames } (1 to 10000) or { problem }.
    readSavedFrames(word) {
      const frames = withTexts([word], (w) => module._engine_read_saved_frames(w));
      return frames > 0 ? { frames } : { problem: text(module._engine_saved_text()) };
    },
  };
}
// The chain of operations (engine_chain.cpp): tablemath's operations one
// after another on the running table, and the chain's shell script.
function velumirChainCalls(module, { text, withTexts, setOf }, { cells }) {
  const TWO_TABLES = ["then", "blend", "mask"];
  return {
    // The chain starts from the running table, `name`, made by `command`
    // ("" for a file read as it is); no table of it is named one of `taken`.
    chainStart: (name, command, taken) =>
      withTexts([name, command, taken.join("\n")], (n, c, t) => module._engine_chain_start(n, c, t)),
    // A two-table step's second table: a word (identity, flip-x, fold-y,
    // ...), true when it is one; or the running table, just made.
    chainOperandWord: (word) => withTexts([word], (w) => module._engine_chain_operand_word(w)) === 0,
    chainOperand: (name, command) => withTexts([name, command], (n, c) => module._engine_chain_operand(n, c)),
    takesSecondTable: (operation) => TWO_TABLES.includes(operation),
    // A step: { operation, first, second (its words as tablemath takes
    // them), edges, seed ("" for a hard mask), fileOrder, fitting (how the
    // mask picture met the grid: cover or fit), mask (its grey, cells
    // bytes, rows top first) }. { made: true, name }
    // and the engine runs its table; else { made: false, lines (tablemath's
    // words for it), control ("operation", "first", "second", "edges",
    // "seed", "fitting", "picture") }.
    chainStep({ operation, first = "", second = "", edges = "wrap", seed = "", fileOrder = false, fitting = "cover",
                mask = null }) {
      if (mask) setOf(module._engine_chain_mask_buffer(), mask.subarray(0, cells));
      const status = withTexts([operation, first, second, edges, seed, fitting], (o, f, s, e, d, g) =>
        module._engine_chain_step(o, f, s, e, d, fileOrder ? 1 : 0, g));
      return status === 0 ? { made: true, name: text(module._engine_chain_name()) }
        : { made: false, lines: text(module._engine_chain_text()), control: text(module._engine_chain_control()) };
    },
    // The name of the chain's table so far.
    chainName: () => text(module._engine_chain_name()),
    // The script of the chain so far: a line per program, joined by " &&".
    chainScript: () => text(module._engine_chain_script()),
    // The running table's period in tablemath period's lines, as `name`.
    periodLines: (name) => withTexts([name], (n) => text(module._engine_period_lines(n))),
    // The tablepreview line of the animation shown: { table, frames (0:
    // its default), zoom, fps, picture ("": it burns), colour, topDown,
    // output }.
    previewCommand: ({ table, frames, zoom, fps, picture, colour, topDown, output }) =>
      withTexts([table, picture || "", output], (t, p, o) =>
        text(module._engine_preview_command(t, frames, zoom, fps, p, colour ? 1 : 0, topDown ? 1 : 0, o))),
  };
}
// The generators' tables of numbers (engine_generators.cpp), the programs'
// bytes for the same numbers (speed clamped into 30..300, randomness into
// 0..100), as table files' bytes, for scripts that use the engine as a
// package.
function velumirGeneratorCalls(module, { bytesAt }, { tableBytes }) {
  const tableBytesAt = (pointer) => bytesAt(pointer, tableBytes);
  const slowingOf = (slow) => (slow.includes("x") ? 1 : 0) | (slow.includes("y") ? 2 : 0);
  return {
    spaceTable: ({ speed = 100, randomness = 70, reverse = false } = {}) =>
      tableBytesAt(module._engine_space_table(speed, randomness, reverse ? 1 : 0)),
    smokeTable: ({ speed = 100, randomness = 70 } = {}) => tableBytesAt(module._engine_smoke_table(speed, randomness)),
    hurricaneTable: ({ speed = 100, randomness = 70, slow = "y", center = [106, 92], reverse = false } = {}) =>
      tableBytesAt(module._engine_hurricane_table(speed, randomness, slowingOf(slow), center[0], center[1], reverse ? 1 : 0)),
  };
}
if (typeof module === "object" && module.exports) module.exports = openVelumirEngine;
