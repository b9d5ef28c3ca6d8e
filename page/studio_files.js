"use strict";
// ---- downloads and the command ----

function download(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement("a");
  link.download = name;
  link.href = url;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

ui.saveTable.addEventListener("click", () => download(runningName(), engine.table(), "application/octet-stream"));
ui.saveEffect.addEventListener("click", () => {
  if (state.shown.source === "statements" && state.shown.run.text.length > 0) {
    download(statementsName(), state.shown.run.text, "text/plain");
  }
});
ui.copyCommand.addEventListener("click", async () => {
  if (state.shown.source !== "statements") return;
  const text = commandLine();
  try {
    await navigator.clipboard.writeText(text);
    say("The command is copied");
  } catch (error) {
    // No clipboard for this page: the whole command in a text area of its
    // own, selected and copied the old way.
    const copy = document.createElement("textarea");
    copy.value = text;
    copy.setAttribute("aria-hidden", "true");
    copy.style.position = "fixed";
    copy.style.opacity = "0";
    document.body.append(copy);
    copy.select();
    const copied = document.execCommand("copy");
    copy.remove();
    ui.copyCommand.focus();
    say(copied ? "The command is copied" : "This browser lets the page copy nothing: select the command below");
  }
});

// ---- files dropped or chosen ----

// A table is refused by its size before a byte of it is read; a picture
// is read by the worker. A file the browser cannot read says so.
async function useFile(file) {
  await engineReady;
  const still = `still showing ${state.shown.name}`;
  if (/\.tab$/i.test(file.name)) {
    if (file.size !== TABLE_BYTES) {
      refuse(`${file.name} is ${file.size} bytes, not a table of ${TABLE_BYTES}; ${still}`);
      return false;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      refuse(`${file.name} cannot be read (${error.name}); ${still}`);
      return false;
    }
    if (!engine.setTable(bytes)) {
      refuse(`${file.name} changed while it was read; ${still}`);
      return false;
    }
    tableWorker.stop();
    showBusy(false);
    state.taken.push(file.name);
    showTable({ source: "file", name: file.name });
    say(`Showing ${file.name}`);
    return true;
  }
  say(`Reading ${file.name}…`);
  const answer = await pictureWorker.run({ kind: "picture", file });
  if (answer === null) return false;  // another picture came
  if (answer.failed || answer.problem) {
    refuse(`${file.name} ${answer.problem || "cannot be read"}; ${still}`);
    return false;
  }
  state.taken.push(file.name);
  engine.setStartCells(answer.cells, true);
  ui.colour.disabled = false;
  engine.showColour(ui.colour.checked);
  restart();
  draw();
  say(`Starting from ${file.name}`);
  return true;
}

document.addEventListener("dragover", (event) => { event.preventDefault(); document.body.classList.add("dragging"); });
document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
document.addEventListener("drop", (event) => {
  event.preventDefault();
  document.body.classList.remove("dragging");
  if (event.dataTransfer.files.length > 0) useFile(event.dataTransfer.files[0]);
});
ui.file.addEventListener("change", (event) => { if (event.target.files.length > 0) useFile(event.target.files[0]); });

