// The results: one compact row per file, drawn from the run's answer
// (web/run/host.js) and what the browser kept of it: its state, its
// counts, its downloads, its notes and, where it failed, the program's
// message with its causes in the page's words; the report and the view
// are built only when the row is opened. Each row hands back what the zip
// needs of it.

import {build_report_and_view, line_nodes, readable_lines} from "./report_view.js";
import {forget_words_within, read_why, render_words, say, say_of, worded} from "./language.js";
import {result_url} from "./urls.js";
import {name_element, named_text, named_words} from "./names.js";

const results = document.getElementById("results");
const announcer = document.getElementById("announce");

let file_count = 0;  // rows made in this page, for their ids

// Clears the rows shown; their downloads are let go of by the caller.
export function clear_rows() {
  forget_words_within(results);
  results.replaceChildren();
}

// Returns a link that downloads `blob` as `name`, its text the page's
// text `key` with `values` (as named_text takes them).
function download_link(blob, name, id, key, ...values) {
  const link = named_words(document.createElement("a"), key, ...values);
  link.href = result_url(blob);
  link.download = name;
  link.id = id;
  return link;
}

// Returns the line that the run wrote on standard error as `told` says
// it (web/run/host.js), in the page's language, as nodes: what it is
// about, named as the page knows it (the file's name, the output's, the
// length as given), and the cause in the page's words, by its key.
function cause_line(told, file_name, length) {
  const names = {input: {name: file_name}, output: {name: "1" + file_name}, length};
  const subject = told.subject === "standard_output" ? say_of("subjects", "standard_output")
                                                     : names[told.subject];
  const cause = say_of("cause_words", told.cause, told.words) || told.words || told.cause;
  // A line length stands inside its cause's sentence.
  if (told.subject === "length") return named_text("length_line", {name: length}, cause);
  return subject === undefined ? cause : named_text("cause_line", subject, cause);
}

// Returns the row's line of counts.
function counts_line(counts) {
  const line = document.createElement("p");
  line.className = "counts";
  for (const [key, value] of [["breaks", counts.breaks], ["replacements", counts.replacements],
                              ["longest", counts.longest]]) {
    const item = document.createElement("span");
    item.className = `count-${key}`;
    const number = document.createElement("strong");
    number.textContent = String(value);
    item.append(number, " ", worded(document.createElement("span"), key));
    line.append(item);
  }
  return line;
}

// Returns the program's message of a run that failed: the report's first
// lines and the causes of standard error, in the page's language, and why
// the browser could not read the file.
function failure_message(answer, file_name, length) {
  const message = document.createElement("pre");
  message.className = "message";
  const told = readable_lines(answer.consoleHead.subarray(0, 4096), answer);
  render_words(message, (element) => {
    const nodes = [];
    told.forEach((line, i) => nodes.push(...(i ? ["\n"] : []), line_nodes(line.pieces)));
    const causes = answer.causes.map((cause) => cause_line(cause, file_name, length));
    if (causes.length) {
      nodes.push("\n" + say("causes") + " ");
      causes.forEach((cause, i) => nodes.push(...(i ? ["\n"] : []), cause));
    }
    if (answer.readError) nodes.push("\n" + say("unreadable") + " " + read_why(answer.readError));
    element.replaceChildren(...nodes);
  });
  return message;
}

// Adds the result of one file, `file` run with the line length `length`,
// to the page, of which `kept` tells what the browser kept; returns what
// the zip needs of it: {converted (the file was converted and kept),
// output ({name, blob} of a whole output, or null), left_out (the file's
// name where its run failed after making an output, or null)}.
export function show_result(file, length, answer, kept) {
  const id = `file-${file_count++}`;
  const section = document.createElement("section");
  section.className = "file";
  section.id = id;
  section.dataset.name = file.name;
  section.dataset.status = String(answer.status);
  const heading = document.createElement("h2");
  heading.append(name_element(file.name));
  section.append(heading);
  const made_output = answer.output !== null && kept.output;
  const whole = answer.status === 0 && made_output;
  if (!whole) section.classList.add("failed");
  if (answer.output !== null && !kept.output) section.dataset.status = "not kept";
  section.append(worded(document.createElement("p"), answer.output !== null && !kept.output ?
      "not_kept" : answer.status === 0 ? "converted" : made_output ? "failed_after" : "failed"));

  const counts = answer.results && answer.results.converted ? answer.results : null;
  if (counts && made_output) section.append(counts_line(counts));

  const links = document.createElement("p");
  links.className = "links";
  const counted = Boolean(answer.results && answer.results.utf8);
  links.dataset.utf8 = String(counted);
  const cells = Boolean(answer.results && answer.results.width);
  links.dataset.width = String(cells);
  if (answer.results && answer.results.converted) {
    const note = worded(document.createElement("span"),
                        cells ? "counted_width" : counted ? "counted_utf8" : "counted_bytes");
    note.className = "counted";
    links.append(note, " ");
  }
  const name = "1" + file.name;
  if (made_output) {
    links.append(download_link(answer.output, name, `${id}-output`,
                               whole ? "download_output" : "incomplete", {name}));
  }
  if (kept.report) {
    links.append(download_link(answer.console, file.name + ".report.txt", `${id}-report`,
                               "download_report"));
  }
  section.append(links);
  const fit = answer.results && answer.results.fit;
  if (fit) {
    // A note of its own where the page has one, else the cause's words,
    // which the page has for every cause.
    const note = render_words(document.createElement("p"), (element) => {
      element.textContent = say_of("warnings", fit) || say_of("cause_words", fit);
    });
    note.className = "note utf8-warning";
    note.dataset.warning = fit;
    section.append(note);
  }
  if (!kept.report) section.append(worded(document.createElement("p"), "report_not_kept"));
  if (answer.consoleLeftOut > 0) {
    const note = worded(document.createElement("p"), "report_cut", answer.consoleLeftOut);
    note.className = "note report-cut";
    section.append(note);
  }
  if (!made_output || answer.status !== 0) section.append(failure_message(answer, file.name, length));

  // The report and the view, in one box that is built when it is first
  // opened: until then a result is a short row with one Tab stop for it.
  const box = document.createElement("details");
  box.className = "more";
  box.append(worded(document.createElement("summary"), made_output ? "report_and_view" : "report"));
  box.addEventListener("toggle", () => {
    if (box.open && !box.dataset.built) {
      box.dataset.built = "true";
      build_report_and_view(box, id, answer, made_output, file.name);
    }
  });
  section.append(box);
  results.append(section);
  const word = section.dataset.status === "not kept" ? "not_kept_short" :
      answer.status === 0 ? "converted" : "failed_short";
  const counts_said = counts && made_output ? say("announce_counts", counts.breaks, counts.replacements) : "";
  announce(named_text("announce", {name: file.name}, say(word), counts_said));
  return {
    converted: whole,
    output: whole ? {name, blob: answer.output} : null,
    left_out: made_output && !whole ? file.name : null,
  };
}

// Tells a screen reader one short sentence, `said` as nodes.
function announce(said) {
  const line = document.createElement("p");
  line.append(said);
  announcer.append(line);
  // The region keeps the last few, which is all it needs to be heard.
  while (announcer.childElementCount > 3) announcer.firstElementChild.remove();
}

// Adds a file whose conversion the browser could not run to the page.
export function show_broken(file, why) {
  const section = document.createElement("section");
  section.className = "file failed";
  section.dataset.name = file.name;
  section.dataset.status = "error";
  const heading = document.createElement("h2");
  heading.append(name_element(file.name));
  const message = document.createElement("pre");
  message.className = "message";
  message.textContent = why;
  section.append(heading, worded(document.createElement("p"), "broken"), message);
  results.append(section);
  announce(named_text("announce", {name: file.name}, say("failed_short"), ""));
}
