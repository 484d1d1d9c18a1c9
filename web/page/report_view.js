// The report view: a result's report shown readably (CP866, each name
// in the encoding it went in, control bytes in caret notation), its lines
// of the changes in the view leading to their marks, and the view of the
// converted text's first part with every inserted break and replaced
// byte marked, all drawn from the run's answer (web/run/host.js).

import {worded} from "./language.js";
import {name_element, named_words} from "./names.js";

export const cp866 = new TextDecoder("ibm866");
export const utf8 = new TextDecoder("utf-8");

// Returns `bytes` of CP866 text, or of the text `decode` decodes, control
// bytes in caret notation.
function readable(bytes, decode = cp866) {
  let text = "";
  let from = 0;
  for (let i = 0; i <= bytes.length; ++i) {
    const c = i < bytes.length ? bytes[i] : -1;
    if (c === -1 || c < 32 || c === 127) {
      text += decode.decode(bytes.subarray(from, i));
      if (c !== -1) text += c === 127 ? "^?" : "^" + String.fromCharCode(64 + c);
      from = i + 1;
    }
  }
  return text;
}

// Returns the report's bytes `bytes`, which begin at `at` in the report,
// readably, as pieces: texts of CP866, and {name} for the bytes of each
// name, where `answer` says the run wrote them, decoded as the name went
// to the program (in UTF-8 or CP866).
function readable_report(bytes, at, answer) {
  if (!answer.names) return [readable(bytes)];
  const pieces = [];
  let from = 0;
  for (const name of answer.names) {
    const start = Math.max(name.start - at, from);
    const end = Math.min(name.end - at, bytes.length);
    if (end <= start) continue;
    pieces.push(readable(bytes.subarray(from, start)),
                {name: readable(bytes.subarray(start, end), answer.nameUtf8 ? utf8 : cp866)});
    from = end;
  }
  pieces.push(readable(bytes.subarray(from)));
  return pieces;
}

// Returns the lines of a report's first bytes `bytes`, as report_lines
// cuts them, each readably (as readable_report makes its pieces) with
// where it begins: {pieces, at}.
export function readable_lines(bytes, answer) {
  let at = 0;
  return report_lines(bytes).map((line) => {
    const pieces = readable_report(line, at, answer);
    const begins = at;
    at += line.length + 2;
    return {pieces, at: begins};
  });
}

// Returns the nodes of a readable line's `pieces`, each name in the
// element that name_element makes.
export function line_nodes(pieces) {
  const nodes = document.createDocumentFragment();
  for (const piece of pieces) nodes.append(typeof piece === "string" ? piece : name_element(piece.name));
  return nodes;
}

// Returns the lines of a console report: its bytes cut at each CR LF.
function report_lines(bytes) {
  const lines = [];
  let from = 0;
  for (let i = 0; i + 1 < bytes.length; ++i) {
    if (bytes[i] === 13 && bytes[i + 1] === 10) {
      lines.push(bytes.subarray(from, i));
      from = i + 2;
      ++i;
    }
  }
  if (from < bytes.length) lines.push(bytes.subarray(from));
  return lines;
}

// Returns the pieces of the output's first part `out`: text, and each
// change the run told whose place lies within it, in the run's order.
function pieces_of(out, changes) {
  const pieces = [];
  let from = 0;
  for (const change of changes) {
    if (change.output >= out.length) break;
    if (change.output > from) pieces.push({kind: "text", bytes: out.subarray(from, change.output)});
    pieces.push(change);
    from = change.output + (change.kind === "break" ? 2 : 1);
  }
  if (from < out.length) pieces.push({kind: "text", bytes: out.subarray(from)});
  return pieces;
}

// Returns the caret form of the control byte `c`.
function caret(c) {
  return c === 127 ? "^?" : "^" + String.fromCharCode(64 + c);
}

// Fills `view` with the output's first part, its changes marked; returns
// how many changes it marked.
function draw_changes(view, pieces, file_id, decode) {
  const parts = document.createDocumentFragment();
  let count = 0;
  for (const piece of pieces) {
    if (piece.kind === "text") {
      parts.append(readable_text(piece.bytes, decode));
      continue;
    }
    const mark = document.createElement("mark");
    mark.id = `${file_id}-change-${count++}`;
    mark.tabIndex = -1;
    if (piece.kind === "break") {
      mark.className = "break";
      mark.title = "↵";
      parts.append(mark, "\n");
    } else {
      mark.className = "replaced";
      mark.dataset.was = caret(piece.was);
      mark.title = caret(piece.was);
      mark.textContent = " ";
      parts.append(mark);
    }
  }
  view.replaceChildren(parts);
  return count;
}

// Returns output text for the view: decoded by `decode` (CP866, or UTF-8
// for a file whose characters were counted), CR LF as a line end, other
// control bytes kept as they are shown in a text.
function readable_text(bytes, decode) {
  return decode.decode(bytes).replace(/\r\n/g, "\n");
}

// Returns `bytes` of UTF-8 without a character that their end cuts.
function whole_characters(bytes) {
  let start = bytes.length;  // where the last character begins
  while (start > 0 && bytes.length - start < 4 && (bytes[start - 1] & 0xC0) === 0x80) --start;
  if (start === 0) return bytes;
  const lead = bytes[start - 1];
  const size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return bytes.length - (start - 1) < size ? bytes.subarray(0, start - 1) : bytes;
}

// Returns the changes that a run told, four numbers each (web/run/host.js
// says which), as {kind ("break" or "replaced"), was (the byte replaced),
// output and console (where each starts)}, in the run's order.
function changes_of(packed) {
  const changes = [];
  for (let at = 0; at + 3 < packed.length; at += 4) {
    changes.push({kind: packed[at] === 0 ? "break" : "replaced", was: packed[at + 1],
                  output: packed[at + 2], console: packed[at + 3]});
  }
  return changes;
}

// Fills the opened `box` of the result `id`, of the file named `name`,
// with the report, readably, its lines of the changes in the view leading
// to their marks, and the view of the output's first part, named by it.
export function build_report_and_view(box, id, answer, made_output, name) {
  const list = document.createElement("ol");
  list.className = "report";
  // The changes that lie in the view lead to their marks; the rest are
  // text, and a note says they lie beyond it.
  const changes = changes_of(answer.changes);
  const shown = made_output ? answer.outputHead.length : 0;
  const change_at = new Map(changes.map((change, index) => [change.console, index]));
  let beyond = 0;
  for (const {pieces, at} of readable_lines(answer.consoleHead, answer)) {
    const item = document.createElement("li");
    const index = change_at.get(at);
    if (index !== undefined && changes[index].output < shown) {
      const link = document.createElement("a");
      link.href = `#${id}-change-${index}`;
      link.dataset.change = String(index);
      link.append(line_nodes(pieces));
      item.append(link);
    } else {
      if (index !== undefined) ++beyond;
      item.append(line_nodes(pieces));
    }
    list.append(item);
  }
  const report_heading = worded(document.createElement("h3"), "report");
  box.append(report_heading, list);
  if (beyond > 0) {
    const note = worded(document.createElement("p"), "beyond_view", beyond);
    note.className = "note beyond-view";
    box.append(note);
  }
  if (answer.consoleKept > answer.consoleHead.length) {
    const note = worded(document.createElement("p"), "first_report", answer.consoleHead.length,
                        answer.consoleKept);
    note.className = "note";
    box.append(note);
  }
  if (made_output) {
    const legend = worded(document.createElement("p"), "legend");
    legend.className = "note";
    const view = document.createElement("div");
    view.className = "view";
    view.id = `${id}-view`;
    view.tabIndex = 0;
    view.setAttribute("role", "region");
    view.setAttribute("aria-labelledby", `${id}-view-heading`);
    // Each result's view is a region named by whose text it shows.
    const heading = named_words(document.createElement("h3"), "view", {name});
    heading.id = `${id}-view-heading`;
    box.append(heading, legend, view);
    const counted = answer.results && answer.results.utf8;
    view.dataset.utf8 = String(Boolean(counted));
    // A first part cut inside a character shows it no more than it has.
    const head = counted && answer.outputSize > answer.outputHead.length ?
        whole_characters(answer.outputHead) : answer.outputHead;
    const marked = draw_changes(view, pieces_of(head, changes), id, counted ? utf8 : cp866);
    view.dataset.marks = String(marked);
    if (answer.outputSize > answer.outputHead.length) {
      const note = worded(document.createElement("p"), "first_part", answer.outputHead.length,
                          answer.outputSize);
      note.className = "note";
      box.append(note);
    }
    view.dataset.ready = "true";
  }
  list.addEventListener("click", (event) => {
    const link = event.target.closest("a[data-change]");
    if (!link) return;
    event.preventDefault();
    const mark = document.getElementById(link.getAttribute("href").slice(1));
    if (!mark) return;
    for (const old of box.querySelectorAll("mark.target")) old.classList.remove("target");
    mark.classList.add("target");
    mark.scrollIntoView({block: "center"});
    mark.focus({preventScroll: true});
  });
}
