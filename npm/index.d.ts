// Type declarations of the engine's facade (engine/engine_facade.js) and
// the package's entries (index.cjs, index.mjs, browser.mjs).

/** The sizes and limits the engine keeps. */
export interface EngineLimits {
  width: number;
  height: number;
  cells: number;
  tableBytes: number;
  minZoom: number;
  maxZoom: number;
  minFps: number;
  maxFps: number;
  effectBytes: number;
  pictureSide: number;
  picturePixels: number;
}

/** A table file's bytes: 130560 bytes, two a cell, low byte first, row 0 first. */
export type TableBytes = Uint8Array;

export interface SpaceOptions {
  /** 30 to 300 (clamped); 100 by default. */
  speed?: number;
  /** 0 to 100 (clamped); 70 by default. */
  randomness?: number;
  /** Backward through space, as spacegen's fourth word. */
  reverse?: boolean;
}

export interface SmokeOptions {
  speed?: number;
  randomness?: number;
}

export interface HurricaneOptions {
  speed?: number;
  randomness?: number;
  /** The movements slowed away from the center, as -s[x][y]: "", "x", "y" (the default) or "xy". */
  slow?: "" | "x" | "y" | "xy";
  /** Column and row of the center, clamped into the grid (-c); [106, 92] by default. */
  center?: [number, number];
  /** Turning the other way (-r). */
  reverse?: boolean;
}

export interface ComputeRequest {
  /** The statements, as tablegen reads them. */
  text: string;
  /** Where they come from, as tablegen names it in its messages ("-e 1", "whirl.eff"). */
  origin: string;
  /** Split by lines, each "ORIGIN line N", as for -f; else all from origin, as one -e. */
  byLine: boolean;
  /** -w: "wrap", "clamp", "zero" or "self". */
  edges: string;
  /** -r: "nearest" or "dither". */
  rounding: string;
  /** -s: the seed, as a decimal text. */
  seed: string;
}

export interface ComputeResult {
  /** The table was made: it is the engine's table from then on. */
  made: boolean;
  /** What tablegen prints for the same run, but for writing a file. */
  lines: string;
  /** How many of the first lines are warnings. */
  warnings: number;
  /** Where a refused statement stands, or null. */
  problem: { line: number; column: number } | null;
}

export interface SequenceStep {
  bytes: TableBytes;
  /** 1 to 1000; 0 for one table that runs on. */
  frames: number;
}

export interface CommandRequest {
  text: string;
  effectFile?: string;
  edges: string;
  rounding: string;
  seed: string;
  output: string;
}

/** A generator's table as the page's controls give it, the numbers as texts. */
export interface GeneratorRun {
  kind: "spacegen" | "smokegen" | "hurricanegen";
  speed: string;
  randomness: string;
  reverse?: boolean;
  slowX?: boolean;
  slowY?: boolean;
  column?: string;
  row?: string;
}

/** A field file of another tool, read as tableconvert reads it. */
export interface FieldRun {
  name: string;
  bytes: Uint8Array;
  size?: number;
  displacement?: boolean;
  scale?: string;
  fileOrder?: boolean;
  edges: string;
  rounding: string;
  seed: string;
}

/** What a source gives: made (the engine runs it), else the lines that say why and the control at fault. */
export interface SourceAnswer {
  made: boolean;
  lines: string;
  control: string | null;
}

/** What the page saves: the bytes the program writes and what it says of them, or why not. */
export type SavedAnswer = { bytes: Uint8Array; lines: string } | { problem: string };

/** A step of a chain: tablemath's operation and its words; a mask's picture as grey cells, rows top first. */
export interface ChainStep {
  operation: string;
  first?: string;
  second?: string;
  edges?: string;
  seed?: string;
  fileOrder?: boolean;
  fitting?: "cover" | "fit";
  mask?: Uint8Array | null;
}

/** What tablepreview's line of an animation says; frames 0 for its default, picture "" to burn. */
export interface PreviewRequest {
  table: string;
  frames: number;
  zoom: number;
  fps: number;
  picture?: string;
  colour: boolean;
  topDown: boolean;
  output: string;
}

export interface VelumirEngine {
  /** The grid's sizes and the limits the engine keeps (zoom, frame rates, files). */
  readonly limits: EngineLimits;
  /** spacegen's table, the program's bytes for the same numbers. */
  spaceTable(options?: SpaceOptions): TableBytes;
  /** smokegen's table. */
  smokeTable(options?: SmokeOptions): TableBytes;
  /** hurricanegen's table. */
  hurricaneTable(options?: HurricaneOptions): TableBytes;
  /** The table of statements, as tablegen computes it. */
  computeTable(request: ComputeRequest): ComputeResult;
  /** The table that made the frame shown (a sequence's first at frame 0). */
  table(): TableBytes;
  /** One table that runs on; false, and the tables kept, for bytes that are no table. */
  setTable(bytes: TableBytes): boolean;
  /** Tables that run in turn, each for its frames. */
  setSequence(steps: SequenceStep[]): boolean;
  /** The step (from 0) whose table made the frame shown. */
  runningStep(): number;
  /** tablepreview's default full colour for the running table. */
  defaultFullLength(straight?: boolean): number;
  /** A full-colour length as tablepreview -n reads it. */
  readFullLength(word: string): { length: number } | { problem: string };
  /** The tablegen command line for these statements. */
  command(request: CommandRequest): string;
  /** The table's name for statements from this effect file ("" for -e), as tablegen names it. */
  tableName(effectFile?: string): string;
  /** The name the statements of a table download as. */
  effectName(tableName: string): string;
  /** The name of the engine's table as made from statements of the effect file, none of the names taken. */
  madeTableName(effectFile: string | undefined, taken: string[]): string;
  /** `wanted`, or the first free NAME-N.tab, none of the names taken. */
  freeTableName(wanted: string, taken: string[]): string;
  /** A start picture (PNG or JPEG) read by the programs' readers, covering the grid or fitting inside it; null when taken, else why not. */
  readPicture(readSlice: (offset: number, length: number) => Uint8Array, fitting?: "cover" | "fit"): string | null;
  /** The start picture in the grid: grey bytes, then RGB triples, rows top to bottom; null for none. */
  startCells(): Uint8Array | null;
  /** A start picture already in the grid, as startCells() gives it; colour false takes the grey alone. */
  setStartCells(bytes: Uint8Array, colour: boolean): void;
  /** The animation starts from the start picture (true) or burns (false, the picture kept). */
  useStart(use: boolean): void;
  /** The frames show the start picture's colours; true when they now do. */
  showColour(colour: boolean): boolean;
  /** Frame 0: black, or the start picture upright in the given order. */
  restart(topDown: boolean): void;
  /** Steps the animation; the number of the frame it is at. */
  step(count?: number): number;
  /** The current frame as palette indices, each cell zoom x zoom pixels, rows top to bottom. */
  frameIndices(zoom: number, topDown: boolean): Uint8Array;
  /** The current frame in RGB. */
  frameRgb(zoom: number, topDown: boolean): Uint8Array;
  /** The current frame into RGBA pixels (an ImageData's data). */
  drawFrame(rgba: Uint8ClampedArray | Uint8Array, zoom: number, topDown: boolean): void;
  /** 256 RGB triples: fire while burning, grey from a start picture. */
  palette(): Uint8Array;
  /** The flow map of the running table in RGB; fullLength 0 takes tablepreview's default. */
  flowMap(zoom: number, fullLength: number, topDown: boolean, spacing?: number, straight?: boolean): Uint8Array;
  /** tablegen's line for a word of -w, -r or -s (letter) it cannot use, or null for one it takes. */
  switchRefusal(letter: "w" | "r" | "s", word: string): string | null;
  /** Each generator number's [least, most, default]: speed, randomness, column and row of the centre. */
  readonly generatorLimits: Record<"speed" | "randomness" | "column" | "row", [number, number, number]>;
  /** A generator's table from the controls' texts; the engine runs it when made. */
  makeGenerator(run: GeneratorRun): SourceAnswer;
  /** The generator's command line that writes that table into `output`. */
  generatorCommand(run: GeneratorRun, output: string): string;
  /** The largest field file tableconvert reads, in bytes. */
  readonly mostFieldBytes: number;
  /** A field file's table as tableconvert makes it; the engine runs it when made. */
  makeField(run: FieldRun): SourceAnswer;
  /** tableconvert's command line that makes that table into `output`. */
  fieldCommand(run: FieldRun, output: string): string;
  /** The name of a file made of the table shown as tableName: NAME.tab gives NAME and the extension. */
  namedFile(tableName: string, extension: string): string;
  /** The running table's name after a file or a program and its hash, none of the names taken. */
  namedTable(file: string, taken: string[]): string;
  /** The running table in a file of another tool as tableconvert writes it. */
  saveField(options: { extension: ".npy" | ".flo" | ".png"; npyField?: boolean; fileOrder?: boolean; scale?: string }): SavedAnswer;
  /** The running table's flow map as tablepreview's PNG (fullLength 0: its default). */
  saveFlowMap(zoom: number, fullLength: number, topDown: boolean, spacing?: number, straight?: boolean): SavedAnswer;
  /** The frame the engine is at as tablepreview's still picture. */
  saveFrame(zoom: number, topDown: boolean): SavedAnswer;
  /** The animation from its start as tablepreview's GIF; onProgress(0..1) as it goes. */
  saveGif(frames: number, zoom: number, topDown: boolean, delay: number, onProgress?: ((done: number) => void) | null, colour?: boolean): SavedAnswer;
  /** The same as tablepreview's lossless WebP. */
  saveWebp(frames: number, zoom: number, topDown: boolean, delay: number, onProgress?: ((done: number) => void) | null): SavedAnswer;
  /** The frames of an animation to save, as the page reads them: { frames } (1 to 10000) or { problem }. */
  readSavedFrames(word: string): { frames: number } | { problem: string };
  /** A chain of tablemath's operations starts from the running table, `name`, made by `command` ("" for a file). */
  chainStart(name: string, command: string, taken: string[]): void;
  /** A two-table step's second table by a word (identity, flip-x, fold-y, ...); false for no such word. */
  chainOperandWord(word: string): boolean;
  /** A two-table step's second table: the running table, just made by `command`. */
  chainOperand(name: string, command: string): void;
  /** Whether the operation takes a second table (then, blend, mask). */
  takesSecondTable(operation: string): boolean;
  /** A step on the chain's table, with its words as tablemath takes them; made, or tablemath's lines and the control at fault. */
  chainStep(step: ChainStep): { made: true; name: string } | { made: false; lines: string; control: string };
  /** The name of the chain's table so far. */
  chainName(): string;
  /** The chain's shell script so far, a line per program. */
  chainScript(): string;
  /** The running table's period in tablemath period's lines, as `name`. */
  periodLines(name: string): string;
  /** The tablepreview line of an animation. */
  previewCommand(request: PreviewRequest): string;
}

export interface LoadOptions {
  /** Where the page fetches velumir_engine.wasm from; beside browser.mjs by default. */
  wasmUrl?: string | URL;
}

/** An engine at once: in node from the WebAssembly beside the script; in a page from a compiled module. */
export function openVelumirEngine(compiled?: WebAssembly.Module): VelumirEngine;
/** An engine, in node or in a page. */
export function loadVelumirEngine(options?: LoadOptions): Promise<VelumirEngine>;
/** The engine's WebAssembly compiled (in a page), to open several engines from. */
export function compileVelumirEngine(options?: LoadOptions): Promise<WebAssembly.Module>;
export default openVelumirEngine;
