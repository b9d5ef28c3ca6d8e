// The engine's side of a call of the same-bytes table, for node and for the page alike.
export function tableOfCall(engine, [kind, ...numbers]) {
  const n = numbers.map(Number);
  if (kind === "space") return engine.spaceTable({ speed: n[0], randomness: n[1], reverse: n[2] === 1 });
  if (kind === "smoke") return engine.smokeTable({ speed: n[0], randomness: n[1] });
  if (kind === "hurricane") {
    return engine.hurricaneTable({ speed: n[0], randomness: n[1], slow: numbers[2] === "-" ? "" : numbers[2],
                                   center: [n[3], n[4]], reverse: n[5] === 1 });
  }
  throw new Error(`no such call: ${kind}`);
}
