// The page of rowcap: hands each chosen file to the worker, which runs the
// program on it, and shows what came of it: the converted file and the
// console report to download, the counts, the report readably, and a view
// of the converted text with every inserted break and replaced byte
// marked. window.rowcap.convert runs the program on bytes given whole, for
// tests and for anyone who drives the page from a script.
"use strict";

const words = {
  en: {
    tagline: "Limits the length of the lines of DOS text files, expands tabs and replaces control characters, as the rowcap program does, here in your browser: nothing leaves this computer.",
    files: "Files to convert (choose them, or drop them here)",
    length: "Line length",
    keep: "Keep form feeds (page separators), as the flag S does",
    encoding: "Count the line length in",
    encoding_auto: "UTF-8 characters where the file is UTF-8 text, bytes otherwise",
    encoding_bytes: "bytes, as the DOS program does",
    encoding_utf8: "UTF-8 characters (--utf8)",
    counted_utf8: "Counted in UTF-8 characters (--utf8): no break splits a character.",
    counted_bytes: "Counted in bytes.",
    warning_split: "A line break fell inside a UTF-8 character: this file is UTF-8 text, which counting in UTF-8 characters keeps whole.",
    warning_not_utf8: "This file is not UTF-8 text: counting in UTF-8 characters took its bytes 80h to BFh as no column.",
    convert: "Convert",
    cancel: "Cancel",
    progress: "Progress",
    zip: "Download all outputs as one zip",
    "zip-ready": "rowcap-outputs.zip",
    footer: "The reports stay the program's own Russian texts, in CP866 with CR LF when downloaded. The converted files are named \"1\" followed by the input's name.",
    chosen: (n) => n === 1 ? "1 file chosen" : `${n} files chosen`,
    working: (name) => `Converting ${name}…`,
    done: "Done.",
    done_failed: (failed, total) => `Done: ${failed} of ${total} ${total === 1 ? "file" : "files"} failed.`,
    cancelled: "Cancelled.",
    not_kept: "Not converted: the browser could not keep the converted file (its storage may be full). Nothing of it is offered.",
    report_not_kept: "The browser could not keep the report (its storage may be full): it is not offered for download.",
    report_cut: (left_out) => `The report was too large to keep whole: its beginning and its summary are kept, and ${left_out} bytes between them were left out, as a line in it says.`,
    incomplete: (name) => `Download ${name} as far as it was written (incomplete)`,
    left_out: (names) => `Left out of the zip, since their runs failed: ${names}.`,
    same_names: (names) => `Outputs whose names an earlier one took are in numbered folders of the zip: ${names}.`,
    none: "Choose or drop at least one file first.",
    converted: "Converted",
    failed: "Not converted: status 1",
    failed_after: "Converted, but the run failed: status 1",
    failed_short: "not converted",
    not_kept_short: "not kept by the browser",
    breaks: "breaks",
    replacements: "replacements",
    longest: "longest input line",
    download_output: (name) => `Download ${name}`,
    download_report: "Download the report (CP866, CR LF)",
    report: "The console report",
    view: "The converted text, with its changes marked",
    report_and_view: "The console report and the converted text, with its changes marked",
    beyond_view: (n) => `The changes of ${n} report lines lie beyond the part of the text shown here; those lines lead nowhere.`,
    announce: (name, state, counts) => `${name}: ${state}${counts ? ", " + counts : ""}.`,
    announce_counts: (b, r) => `${b} breaks, ${r} replacements`,
    first_part: (shown, total) => `Only the first ${shown} of ${total} bytes are shown here; the downloads hold everything.`,
    first_report: (shown, total) => `Only the first ${shown} of ${total} bytes of the report are shown here.`,
    legend: "↵ marks an inserted line break; a shaded space marks a replaced character, with its caret form.",
    causes: "Why:",
    unreadable: "The browser could not read this file:",
    read_why: {
      changed_before: "it changed or went away since it was chosen.",
      changed_while: "it changed or went away while it was read.",
      NotFoundError: "it is no longer there.",
      NotReadableError: "it cannot be read (it may have changed, or be locked by another program).",
      SecurityError: "the browser does not allow it to be read.",
      other: "the browser gave no reason.",
    },
    cause_line: (name, cause) => `${name}: ${cause}`,
    causes_of: {},
    choose: "Choose files…",
    zipping: "Making the zip…",
    zip_progress: "Progress of the zip",
    zip_cancelled: "The zip was cancelled.",
    zip_failed: (why) => `The zip could not be made: ${why}`,
    zip_not_kept: "The zip could not be made: the browser could not keep it (its storage may be full).",
    broken: "The browser could not run the conversion of this file:",
  },
  ru: {
    tagline: "Ограничивает длину строк текстовых файлов DOS, заменяет табуляции пробелами и убирает управляющие символы, как это делает программа rowcap, прямо в браузере: файлы никуда не отправляются.",
    files: "Файлы для преобразования (выберите их или перетащите сюда)",
    length: "Длина строки",
    keep: "Сохранять разделители страниц (CHR(12)), как флаг S",
    encoding: "Длина строки считается в",
    encoding_auto: "символах UTF-8, если файл — текст в UTF-8, иначе в байтах",
    encoding_bytes: "байтах, как в программе для DOS",
    encoding_utf8: "символах UTF-8 (--utf8)",
    counted_utf8: "Длина считалась в символах UTF-8 (--utf8): ни один символ не разорван.",
    counted_bytes: "Длина считалась в байтах.",
    warning_split: "Перенос строки попал внутрь символа UTF-8: этот файл — текст в UTF-8, и при счёте в символах UTF-8 символы остались бы целыми.",
    warning_not_utf8: "Этот файл — не текст в UTF-8: при счёте в символах UTF-8 его байты 80h–BFh не заняли места в строке.",
    convert: "Преобразовать",
    cancel: "Отменить",
    progress: "Ход работы",
    zip: "Скачать все результаты одним zip-архивом",
    "zip-ready": "rowcap-outputs.zip",
    footer: "Отчёты остаются русскими текстами самой программы, при скачивании — в CP866 с CR LF. Имя преобразованного файла — \"1\" и имя исходного.",
    chosen: (n) => `Выбрано файлов: ${n}`,
    working: (name) => `Преобразуется ${name}…`,
    done: "Готово.",
    done_failed: (failed, total) => `Готово: не удалось файлов — ${failed} из ${total}.`,
    cancelled: "Отменено.",
    not_kept: "Не преобразован: браузер не смог сохранить преобразованный файл (возможно, его хранилище заполнено). Ничего из него не предлагается.",
    report_not_kept: "Браузер не смог сохранить отчёт (возможно, его хранилище заполнено): скачать его нельзя.",
    report_cut: (left_out) => `Отчёт слишком велик, чтобы хранить его целиком: сохранены его начало и итог, а ${left_out} байт между ними пропущены, о чём в нём сказано отдельной строкой.`,
    incomplete: (name) => `Скачать ${name} в том виде, в каком он успел записаться (не полностью)`,
    left_out: (names) => `Не вошли в архив, так как их преобразование не удалось: ${names}.`,
    same_names: (names) => `Выходные файлы с уже занятыми именами лежат в архиве в пронумерованных папках: ${names}.`,
    none: "Сначала выберите или перетащите хотя бы один файл.",
    converted: "Преобразован",
    failed: "Не преобразован: код 1",
    failed_after: "Преобразован, но с ошибкой: код 1",
    failed_short: "не преобразован",
    not_kept_short: "браузер не смог его сохранить",
    breaks: "переносов",
    replacements: "замен",
    longest: "самая длинная строка",
    download_output: (name) => `Скачать ${name}`,
    download_report: "Скачать отчёт (CP866, CR LF)",
    report: "Отчёт программы",
    view: "Преобразованный текст с отмеченными изменениями",
    report_and_view: "Отчёт программы и преобразованный текст с отмеченными изменениями",
    beyond_view: (n) => `Изменения из ${n} строк отчёта лежат за пределами показанной части текста; эти строки никуда не ведут.`,
    announce: (name, state, counts) => `${name}: ${state}${counts ? ", " + counts : ""}.`,
    announce_counts: (b, r) => `переносов: ${b}, замен: ${r}`,
    first_part: (shown, total) => `Показаны только первые ${shown} байт из ${total}; скачанные файлы полные.`,
    first_report: (shown, total) => `Показаны только первые ${shown} байт отчёта из ${total}.`,
    legend: "↵ — вставленный перенос строки; затенённый пробел — заменённый символ, рядом его вид со знаком ^.",
    causes: "Причина:",
    unreadable: "Браузер не смог прочитать этот файл:",
    read_why: {
      changed_before: "он изменился или исчез после того, как его выбрали.",
      changed_while: "он изменился или исчез во время чтения.",
      NotFoundError: "его больше нет.",
      NotReadableError: "его нельзя прочитать (возможно, он изменился или занят другой программой).",
      SecurityError: "браузер не разрешает его читать.",
      other: "браузер не сообщил причину.",
    },
    cause_line: (name, cause) => `${name}: ${cause}`,
    // The causes that the program gives on standard error, in English.
    causes_of: {
      "is the input file": "это сам входной файл",
      "is the file the console is written to": "в этот файл пишется отчёт",
      "grants nobody read permission": "его никому не разрешено читать",
      "is read-only": "он только для чтения",
      "is a directory": "это папка",
      "is a device, not a file": "это устройство, а не файл",
      "holds a colon, which would name a hidden stream of another file": "в имени есть двоеточие, которое назвало бы скрытый поток другого файла",
      "is not valid Unicode": "имя — не правильный Юникод",
      "is no line length: it is 0 once taken modulo 65536": "это не длина строки: по модулю 65536 она равна 0",
      "No such file or directory": "нет такого файла или папки",
      "Is a directory": "это папка",
      "Filename too long": "имя слишком длинное",
      "I/O error": "ошибка ввода-вывода",
      "Out of memory": "не хватило памяти",
      "Permission denied": "доступ запрещён",
      "No space left on device": "нет места",
      "Bad file descriptor": "неверный дескриптор файла",
      "File exists": "файл уже есть",
      "a line break fell inside a UTF-8 character; --utf8 counts characters": "перенос строки попал внутрь символа UTF-8; --utf8 считает символы",
      "not UTF-8 text; --utf8 counted bytes 80h to BFh as no column": "это не текст в UTF-8; с --utf8 байты 80h–BFh не заняли места в строке",
    },
    choose: "Выбрать файлы…",
    zipping: "Создаётся архив…",
    zip_progress: "Ход создания архива",
    zip_cancelled: "Создание архива отменено.",
    zip_failed: (why) => `Архив создать не удалось: ${why}`,
    zip_not_kept: "Архив создать не удалось: браузер не смог его сохранить (возможно, его хранилище заполнено).",
    broken: "Браузер не смог выполнить преобразование этого файла:",
  },
};

let language = "en";

// Returns the page's text `key` in the chosen language, given `values`.
function say(key, ...values) {
  const text = words[language][key];
  return typeof text === "function" ? text(...values) : text;
}

// Gives `element` the page's text `key` with `values`, and marks it, so
// that a change of language shows it anew.
function worded(element, key, ...values) {
  element.dataset.words = key;
  if (values.length) element.dataset.values = JSON.stringify(values);
  element.textContent = say(key, ...values);
  return element;
}

// Texts made of several of the page's words, each with what writes it.
const rendered = new Map();  // element -> function that fills it

// Fills `element` by `render` now and whenever the language changes.
function render_words(element, render) {
  rendered.set(element, render);
  render(element);
  return element;
}

// Shows every marked text of the page in `chosen`.
function choose_language(chosen) {
  language = chosen;
  document.documentElement.lang = chosen;
  for (const element of document.querySelectorAll("[data-words]")) {
    const values = element.dataset.values ? JSON.parse(element.dataset.values) : [];
    element.textContent = say(element.dataset.words, ...values);
  }
  for (const [element, render] of rendered) {
    if (element.isConnected) render(element);
    else rendered.delete(element);
  }
  for (const button of document.querySelectorAll("[data-language]")) {
    button.setAttribute("aria-pressed", String(button.dataset.language === chosen));
  }
  show_chosen();
}

// --- the workers ----------------------------------------------------------

// The form's files run in a few workers side by side, each on one file at
// a time: a small file costs mostly the steps of its run, which several
// threads take at once. One thread is left to the page and the browser.
// Each worker holds the job it runs and the next two, each of which it
// begins as soon as the last ends, without waiting for the page to hear
// of it.
const pool_size = Math.max(1, Math.min(3, (navigator.hardwareConcurrency || 2) - 1));
const worker_depth = 3;
let workers = [];  // {worker, jobs (those it holds, in the order given)}
const queued = [];  // jobs that wait for a worker
let next_id = 1;

// Starts a worker from the scripts the page holds, the runner's and the
// worker's own: a page opened from disk can load no worker file.
function start_worker() {
  const source = document.getElementById("rowcap-runner").textContent + "\n" +
      document.getElementById("rowcap-worker").textContent;
  const url = URL.createObjectURL(new Blob([source], {type: "text/javascript"}));
  const record = {worker: new Worker(url), jobs: []};
  URL.revokeObjectURL(url);
  record.worker.onmessage = (event) => {
    const message = event.data;
    const at = record.jobs.findIndex((job) => job.id === message.id);
    if (at < 0) return;
    const job = record.jobs[at];
    if (message.type === "progress") {
      if (job.progress) job.progress(message.done, message.total);
      return;
    }
    record.jobs.splice(at, 1);
    job.resolve(message);
    hand_out();
  };
  record.worker.onerror = (event) => drop_worker(record, new Error(event.message || "the worker failed"));
  return record;
}

// Stops the worker of `record`, failing the job it ran with `error` (the
// first it holds: the answers of those before it came first); those it
// held after that one fail as lost, to be asked again, since their bytes
// went with them.
function drop_worker(record, error) {
  record.worker.terminate();
  workers = workers.filter((other) => other !== record);
  const [failed, ...rest] = record.jobs;
  record.jobs = [];
  if (failed) failed.reject(error);
  for (const job of rest) job.reject({lost: true});
  hand_out();
}

// Hands the jobs that wait to the workers that hold the fewest, starting
// them up to the pool's size. A job `alone` (a file read in slices, which
// makes workers of its own) goes to the first worker once it holds no
// other, so that only one of them keeps those.
function hand_out() {
  while (queued.length > 0) {
    const job = queued[0];
    let record = job.alone ? workers[0] : workers.reduce((fewest, other) =>
        fewest === undefined || other.jobs.length < fewest.jobs.length ? other : fewest, undefined);
    if ((record === undefined || record.jobs.length > 0 && !job.alone) && workers.length < pool_size) {
      record = start_worker();
      workers.push(record);
    }
    if (record === undefined || record.jobs.length >= (job.alone ? 1 : worker_depth)) return;
    queued.shift();
    record.jobs.push(job);
    try {
      record.worker.postMessage(Object.assign({id: job.id}, job.message), job.transfer);
    } catch (error) {
      // The job could not be handed over (its message could not be
      // copied, say): it fails alone, and the worker goes on.
      record.jobs.pop();
      job.reject(error);
    }
  }
}

// Returns a promise of a worker's answer to `message`, whose `transfer`
// goes with it; the worker's progress goes to `progress(done, total)`.
// With `alone`, it runs in the first worker.
function ask_worker(message, transfer, progress, alone) {
  return new Promise((resolve, reject) => {
    queued.push({id: next_id++, message, transfer, progress, alone, resolve, reject});
    hand_out();
  });
}

// Stops every worker at once, and every job with them.
function stop_workers() {
  const jobs = queued.splice(0);
  for (const record of workers) {
    record.worker.terminate();
    jobs.push(...record.jobs);
  }
  workers = [];
  for (const job of jobs) job.reject(new Error("cancelled"));
}

// The core on the page's own thread, for window.rowcap.convert: the
// bytes it is given are read where they are, with no copy to hand over.
let page_core = null;

window.rowcap = {
  // Returns a promise of {status, console, output} of `rowcap name
  // lengthText [flagText]` (`rowcap --utf8 ...` with options.utf8 true,
  // `rowcap --width ...` with options.width true;
  // false, the default, counts bytes) run on `bytes` in a folder that holds only
  // that file, its console redirected to a file; output is null when no
  // file was made. It runs on the page's thread, through the same runner
  // as the form's worker; the form's files never wait for it.
  // It rejects with a TypeError a name that is no string and bytes that
  // are neither a Uint8Array nor an ArrayBuffer, and with a RangeError a
  // console past its limit (1 GiB as built) or an output the browser
  // cannot hold in one array.
  async convert(name, bytes, lengthText, flagText, options) {
    if (typeof name !== "string") throw new TypeError("rowcap.convert: the name must be a string");
    if (!(bytes instanceof Uint8Array) && !(bytes instanceof ArrayBuffer)) {
      throw new TypeError("rowcap.convert: the bytes must be a Uint8Array or an ArrayBuffer");
    }
    if (page_core === null) page_core = createRowcapCore({print: () => {}, printErr: () => {}});
    const core = await page_core;
    const job = {name, length: String(lengthText),
                 flag: flagText === undefined || flagText === null ? null : String(flagText),
                 bytes: bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes),
                 encoding: options && options.width === true ? "width" : options && options.utf8 === true ? "utf8" : "bytes",
                 reportLimit: console_limit};
    const {answer} = rowcap_runner.run_job(core, job, () => {});
    if (answer.tooLarge) {
      throw new RangeError("rowcap.convert: the console or the output is too large to keep whole");
    }
    return {status: answer.status, console: answer.console, output: answer.output};
  },
};

// --- what the program printed ---------------------------------------------

const cp866 = new TextDecoder("ibm866");
const utf8 = new TextDecoder("utf-8");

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
// readably: CP866, but the bytes of each name that went to the program
// as UTF-8 decoded as UTF-8, where `answer` says the run wrote them.
function readable_report(bytes, at, answer) {
  if (!answer.nameUtf8 || !answer.names) return readable(bytes);
  let text = "";
  let from = 0;
  for (const name of answer.names) {
    const start = Math.max(name.start - at, from);
    const end = Math.min(name.end - at, bytes.length);
    if (end <= start) continue;
    text += readable(bytes.subarray(from, start)) + readable(bytes.subarray(start, end), utf8);
    from = end;
  }
  return text + readable(bytes.subarray(from));
}

// Returns the lines of a report's first bytes `bytes`, as report_lines
// cuts them, each readably (as readable_report makes it) with where it
// begins: {text, at}.
function readable_lines(bytes, answer) {
  let at = 0;
  return report_lines(bytes).map((line) => {
    const text = readable_report(line, at, answer);
    const begins = at;
    at += line.length + 2;
    return {text, at: begins};
  });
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

// --- the view of the changes ----------------------------------------------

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

// --- the form -------------------------------------------------------------

const form = document.getElementById("form");
const files_input = document.getElementById("files");
const drop = document.getElementById("drop");
const progress = document.getElementById("progress");
const state = document.getElementById("state");
const results = document.getElementById("results");
const convert_button = document.getElementById("convert");
const cancel_button = document.getElementById("cancel");
const all = document.getElementById("all");
const zip_button = document.getElementById("make-zip");
const zip_link = document.getElementById("zip-link");
const zip_left_out = document.getElementById("zip-left-out");
const zip_folders = document.getElementById("zip-folders");
const announcer = document.getElementById("announce");
const zip_progress = document.getElementById("zip-progress");
const zip_cancel = document.getElementById("zip-cancel");

// The first parts shown, kept small enough to draw at once: the page must
// answer within a fraction of a second.
const view_bytes = 64 * 1024;  // of the output and the input, for the view
const report_bytes = 64 * 1024;  // of the report, for its view
const whole_read = 8 << 20;  // the largest file read whole by the page
// Returns true for a file too large to be read whole: a worker reads it
// in slices, and it runs alone.
const read_in_slices = (file) => file.size > whole_read;
// The most bytes of the files read whole and handed to the workers that
// the page holds at once, beyond the first.
const running_budget = 32 << 20;
// The waits, in milliseconds, before each new run of a file whose output
// or report the browser did not keep; their sum bounds how long a file
// that the browser truly cannot keep holds up the rest.
const keep_waits = [250, 500, 1000, 2000];
// The most bytes of a report that the page keeps; past it, a report is
// kept as its beginning and its summary. The build sets it.
const report_limit = Number(document.querySelector('meta[name="rowcap-report-limit"]').content);
// The most bytes of a console that convert returns whole; the build sets it.
const console_limit = Number(document.querySelector('meta[name="rowcap-console-limit"]').content);
let chosen_files = [];
const chosen_sizes = new WeakMap();  // file -> its size when it was chosen
let outputs = [];  // {name, blob} of each file converted in the last run
let left_out = [];  // names of the files whose runs failed after making an output
let cancelled = false;
let file_count = 0;

function show_chosen() {
  const chosen = document.getElementById("chosen");
  chosen.textContent = chosen_files.length ? say("chosen", chosen_files.length) + ": " +
      chosen_files.map((file) => file.name).join(", ") : "";
}

// Makes `files` the files to convert, each with its size as it is now.
function choose_files(files) {
  chosen_files = Array.from(files);
  for (const file of chosen_files) chosen_sizes.set(file, file.size);
  show_chosen();
}

files_input.addEventListener("change", () => choose_files(files_input.files));
document.getElementById("choose").addEventListener("click", () => files_input.click());
drop.addEventListener("dragover", (event) => {
  event.preventDefault();
  drop.classList.add("over");
});
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  choose_files(event.dataTransfer.files);
});
for (const button of document.querySelectorAll("[data-language]")) {
  button.addEventListener("click", () => choose_language(button.dataset.language));
}

// The blob: URLs of the results shown, each of which keeps its file in
// the browser's storage until it is revoked.
let result_urls = [];

// Returns a blob: URL of `blob` that lasts until the results are cleared.
function result_url(blob) {
  const url = URL.createObjectURL(blob);
  result_urls.push(url);
  return url;
}

// Clears the results shown, letting go of every file they kept.
let run_count = 0;  // runs begun in this page, so that a zip knows its own

function clear_results() {
  ++run_count;
  zip_cancelled = true;  // a zip under way is of the results that go
  for (const url of result_urls) URL.revokeObjectURL(url);
  result_urls = [];
  // Each result's texts, and the run's answer they hold with its Blobs,
  // go with it.
  for (const element of rendered.keys()) {
    if (results.contains(element)) rendered.delete(element);
  }
  results.replaceChildren();
  outputs = [];
  left_out = [];
  zip_left_out.hidden = true;
  zip_folders.hidden = true;
  zip_link.removeAttribute("href");
  zip_link.hidden = true;
  zip_button.disabled = false;
  zip_progress.hidden = true;
  zip_cancel.hidden = true;
  all.hidden = true;
}

window.addEventListener("pagehide", () => {
  for (const url of result_urls) URL.revokeObjectURL(url);
  result_urls = [];
});

// Returns a link that downloads `blob` as `name`, its text the page's
// text `key` with `values`.
function download_link(blob, name, id, key, ...values) {
  const link = worded(document.createElement("a"), key, ...values);
  link.href = result_url(blob);
  link.download = name;
  link.id = id;
  return link;
}

// Returns a line that the program wrote on standard error, "rowcap: NAME:
// CAUSE" or "rowcap: CAUSE", as the page tells it: the name and the cause
// in the page's language.
function cause_text(line) {
  const text = line.startsWith("rowcap: ") ? line.slice(8) : line;
  for (const cause of Object.keys(words.ru.causes_of)) {
    if (text === cause) return say("causes_of")[cause] || cause;
    if (text.endsWith(": " + cause)) {
      return say("cause_line", text.slice(0, -cause.length - 2), say("causes_of")[cause] || cause);
    }
  }
  return text;
}

// Returns why a file could not be read, in the page's language.
function read_why(code) {
  const why = say("read_why");
  return why[code] || why.other;
}

// Returns the changes that a run told, four numbers each (web/runner.js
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

// Fills the opened `box` of the result `id` with the report, readably,
// its lines of the changes in the view leading to their marks, and the
// view of the output's first part.
function build_report_and_view(box, id, answer, made_output) {
  const list = document.createElement("ol");
  list.className = "report";
  // The changes that lie in the view lead to their marks; the rest are
  // text, and a note says they lie beyond it.
  const changes = changes_of(answer.changes);
  const shown = made_output ? answer.outputHead.length : 0;
  const change_at = new Map(changes.map((change, index) => [change.console, index]));
  let beyond = 0;
  for (const {text, at} of readable_lines(answer.consoleHead, answer)) {
    const item = document.createElement("li");
    const index = change_at.get(at);
    if (index !== undefined && changes[index].output < shown) {
      const link = document.createElement("a");
      link.href = `#${id}-change-${index}`;
      link.dataset.change = String(index);
      link.textContent = text;
      item.append(link);
    } else {
      if (index !== undefined) ++beyond;
      item.textContent = text;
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
    const heading = worded(document.createElement("h3"), "view");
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

// Adds the result of one file to the page, of which `kept` tells what
// the browser kept; returns true when the file was converted and kept.
function show_result(file, answer, kept) {
  const id = `file-${file_count++}`;
  const section = document.createElement("section");
  section.className = "file";
  section.id = id;
  section.dataset.name = file.name;
  section.dataset.status = String(answer.status);
  const heading = document.createElement("h2");
  heading.textContent = file.name;
  section.append(heading);
  const made_output = answer.output !== null && kept.output;
  const whole = answer.status === 0 && made_output;
  if (!whole) section.classList.add("failed");
  if (answer.output !== null && !kept.output) section.dataset.status = "not kept";
  section.append(worded(document.createElement("p"), answer.output !== null && !kept.output ?
      "not_kept" : answer.status === 0 ? "converted" : made_output ? "failed_after" : "failed"));

  const counts = answer.results && answer.results.converted ? answer.results : null;
  if (counts && made_output) {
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
    section.append(line);
  }

  const links = document.createElement("p");
  links.className = "links";
  const counted = Boolean(answer.results && answer.results.utf8);
  links.dataset.utf8 = String(counted);
  if (answer.results && answer.results.converted) {
    const note = worded(document.createElement("span"), counted ? "counted_utf8" : "counted_bytes");
    note.className = "counted";
    links.append(note, " ");
  }
  if (made_output) {
    const name = "1" + file.name;
    links.append(download_link(answer.output, name, `${id}-output`,
                               whole ? "download_output" : "incomplete", name));
    if (whole) outputs.push({name, blob: answer.output});
    else left_out.push(file.name);
  }
  if (kept.report) {
    links.append(download_link(answer.console, file.name + ".report.txt", `${id}-report`,
                               "download_report"));
  }
  section.append(links);
  const warning = answer.results && answer.results.warning;
  if (warning) {
    const note = worded(document.createElement("p"), warning === "split" ? "warning_split" : "warning_not_utf8");
    note.className = "note utf8-warning";
    note.dataset.warning = warning;
    section.append(note);
  }
  if (!kept.report) section.append(worded(document.createElement("p"), "report_not_kept"));
  if (answer.consoleLeftOut > 0) {
    const note = worded(document.createElement("p"), "report_cut", answer.consoleLeftOut);
    note.className = "note report-cut";
    section.append(note);
  }

  if (!made_output || answer.status !== 0) {
    const message = document.createElement("pre");
    message.className = "message";
    // Standard error holds no bytes above 127 but the name's, which are
    // as the name went to the program.
    const causes = (answer.nameUtf8 ? utf8 : cp866).decode(answer.errors).trim();
    const told = readable_lines(answer.consoleHead.subarray(0, 4096), answer).map((line) => line.text).join("\n");
    render_words(message, (element) => {
      element.textContent = told +
          (causes ? "\n" + say("causes") + " " + causes.split("\n").map(cause_text).join("\n") : "") +
          (answer.readError ? "\n" + say("unreadable") + " " + read_why(answer.readError) : "");
    });
    section.append(message);
  }

  // The report and the view, in one box that is built when it is first
  // opened: until then a result is a short row with one Tab stop for it.
  const box = document.createElement("details");
  box.className = "more";
  box.append(worded(document.createElement("summary"), made_output ? "report_and_view" : "report"));
  box.addEventListener("toggle", () => {
    if (box.open && !box.dataset.built) {
      box.dataset.built = "true";
      build_report_and_view(box, id, answer, made_output);
    }
  });
  section.append(box);
  results.append(section);
  const word = section.dataset.status === "not kept" ? "not_kept_short" :
      answer.status === 0 ? "converted" : "failed_short";
  const counts_said = counts && made_output ? say("announce_counts", counts.breaks, counts.replacements) : "";
  announce(say("announce", file.name, say(word), counts_said));
  return whole;
}

// Tells a screen reader one short sentence.
function announce(text) {
  const line = document.createElement("p");
  line.textContent = text;
  announcer.append(line);
  // The region keeps the last few, which is all it needs to be heard.
  while (announcer.childElementCount > 3) announcer.firstElementChild.remove();
}

// Adds a file whose conversion the browser could not run to the page.
function show_broken(file, why) {
  const section = document.createElement("section");
  section.className = "file failed";
  section.dataset.name = file.name;
  section.dataset.status = "error";
  const heading = document.createElement("h2");
  heading.textContent = file.name;
  const message = document.createElement("pre");
  message.className = "message";
  message.textContent = why;
  section.append(heading, worded(document.createElement("p"), "broken"), message);
  results.append(section);
  announce(say("announce", file.name, say("failed_short"), ""));
}

form.addEventListener("submit", async (event) => {
  event.preventDefault();
  if (!chosen_files.length) {
    worded(state, "none");
    return;
  }
  const files = chosen_files.slice();
  const length = document.getElementById("length").value;
  const flag = document.getElementById("keep-form-feeds").checked ? "S" : null;
  const encoding = document.getElementById("encoding").value;
  clear_results();
  cancelled = false;
  convert_button.disabled = true;
  cancel_button.disabled = false;
  // The button pressed is disabled now: focus goes to the state line,
  // not to the page's body.
  state.focus();
  const total = files.reduce((sum, file) => sum + file.size, 0) || 1;
  // This run is over once cancelled or once another has begun.
  const this_run = run_count;
  const over = () => cancelled || this_run !== run_count;
  let failed = 0;
  progress.max = total;
  progress.value = 0;
  // The bytes of each file read so far, as its run tells them, and their
  // sum, which the progress bar shows.
  const read = files.map(() => 0);
  let read_sum = 0;
  const advance = (i, done) => {
    if (done <= read[i]) return;
    read_sum += done - read[i];
    read[i] = done;
    progress.value = read_sum;
  };
  // Runs files[i] in a worker, which reads back what the browser kept of
  // it, and again where the worker that held it failed on another file;
  // returns a promise of {answer, kept} or {error}.
  const run_once = async (i) => {
    const outcome = await start_once(i);
    return outcome.error && outcome.error.lost ? run_once(i) : outcome;
  };
  // Runs files[i] as run_once does, and again where the browser did not
  // keep what it made. A Blob that the browser refused when the worker
  // made it stays broken, and the browser refuses Blobs while its storage
  // for them is full, most often of the last runs' Blobs that nothing
  // holds any more but that it lets go of only some time later. So the
  // run is made again, after a wait, a few times before its file is told
  // as not kept: by then the storage is mostly free. Files wait so side
  // by side, each in its place among those under way.
  const start = async (i) => {
    let outcome = await run_once(i);
    for (const wait of keep_waits) {
      const {answer, kept} = outcome;
      if (over() || !answer || (kept.output || answer.output === null) && kept.report) break;
      outcome = {error: new Error("cancelled")};  // the broken Blobs go
      await new Promise((resolve) => setTimeout(resolve, wait));
      if (over()) break;
      outcome = await run_once(i);
    }
    return outcome;
  };
  const start_once = async (i) => {
    const file = files[i];
    // A small file is read here whole, while the workers run the files
    // before it, and handed over with no copy; a larger one a worker reads
    // in slices, alone, its first slice before the run.
    let unreadable = null;
    let bytes = null;
    const sliced = read_in_slices(file);
    try {
      const size = chosen_sizes.get(file);
      if (!sliced) {
        bytes = await file.arrayBuffer();
        if (bytes.byteLength !== size) unreadable = "changed_before";
      }
      if (file.size !== size) unreadable = "changed_before";
    } catch (error) {
      unreadable = error && error.name || "Error";
    }
    if (over()) return {error: new Error("cancelled")};
    const input = bytes !== null && unreadable === null ? {bytes} : {blob: file};
    try {
      const answer = await ask_worker(
          Object.assign({type: "run", name: file.name, length, flag, encoding, size: file.size, unreadable,
                         keep: Math.max(view_bytes, report_bytes), reportLimit: report_limit}, input),
          input.bytes ? [input.bytes] : [], (done) => advance(i, done), sliced);
      advance(i, file.size);
      return {answer, kept: answer.kept};
    } catch (error) {
      return {error};
    }
  };
  // Files are started in their order ahead of the one whose result is
  // shown next, so that no worker waits for the page: as many as keep
  // every worker busy with as many more read and ready, within a budget
  // of bytes read and not yet run. A file read in slices runs alone,
  // since its run holds slices and parts of its own.
  const runs = [];
  let next = 0;  // the next file to start
  let running = 0;
  let running_bytes = 0;
  let alone = false;
  const launch = (i) => {
    const sliced = read_in_slices(files[i]);
    ++running;
    running_bytes += files[i].size;
    alone = alone || sliced;
    return start(i).then((outcome) => {
      --running;
      running_bytes -= files[i].size;
      if (sliced) alone = false;
      start_more();
      return outcome;
    });
  };
  const start_more = () => {
    while (!over() && next < files.length) {
      const sliced = read_in_slices(files[next]);
      if (running > 0 && (alone || sliced || running >= worker_depth * pool_size ||
                          running_bytes + files[next].size > running_budget)) return;
      runs[next] = launch(next);
      ++next;
    }
  };
  start_more();
  for (let i = 0; i < files.length && !cancelled; ++i) {
    const file = files[i];
    worded(state, "working", file.name);
    const {answer, kept, error} = await runs[i];
    runs[i] = null;
    if (cancelled) break;
    if (answer) {
      if (!show_result(file, answer, kept)) ++failed;
    } else {
      // The worker itself failed (out of memory, say): this file is
      // told so, and the next ones go on, a new worker in its place.
      show_broken(file, String(error && error.message || error));
      ++failed;
    }
  }
  convert_button.disabled = false;
  cancel_button.disabled = true;
  if (cancelled) worded(state, "cancelled");
  else if (failed > 0) worded(state, "done_failed", failed, files.length);
  else worded(state, "done");
  all.hidden = outputs.length === 0;
  state.focus();
});

cancel_button.addEventListener("click", () => {
  cancelled = true;
  stop_workers();
});

let zip_cancelled = false;

// Returns the names the outputs take in the zip: each its own, but one
// that an earlier output took already (in any case of its letters, as a
// system that ignores case unpacks it) goes into a numbered folder, so
// that unpacking overwrites no output: 1A.TXT, 2/1A.TXT, 3/1A.TXT. No
// folder takes the name of an output beside it.
function zip_names(names) {
  const taken = new Set(names.map((name) => name.toLowerCase()));
  const firsts = new Set();
  return names.map((name) => {
    const key = name.toLowerCase();
    if (!firsts.has(key)) {
      firsts.add(key);
      return name;
    }
    let folder = 2;
    while (taken.has(String(folder)) || taken.has(`${folder}/${key}`)) ++folder;
    taken.add(`${folder}/${key}`);
    return `${folder}/${name}`;
  });
}

// Makes the zip of every output of the last run, streamed from their
// Blobs a slice at a time, with its progress and a Cancel; offers it once
// it reads back whole, and says what was left out.
zip_button.addEventListener("click", async () => {
  const run = run_count;
  worded(state, "zipping");
  zip_cancelled = false;
  zip_button.disabled = true;
  zip_progress.hidden = false;
  zip_progress.value = 0;
  zip_cancel.hidden = false;
  zip_cancel.disabled = false;
  if (zip_link.href.startsWith("blob:")) URL.revokeObjectURL(zip_link.href);
  zip_link.removeAttribute("href");
  zip_link.hidden = true;
  zip_left_out.hidden = true;
  zip_folders.hidden = true;
  const entry_names = zip_names(outputs.map((output) => output.name));
  let outcome = "done";
  let why = "";
  let zipped = null;
  // A zip that the browser did not keep is made again after each of the
  // waits, as a file's run is, before the page says so.
  for (const wait of [0].concat(keep_waits)) {
    if (wait > 0) {
      await new Promise((resolve) => setTimeout(resolve, wait));
      if (run !== run_count) return;
      if (zip_cancelled) {
        outcome = "zip_cancelled";
        break;
      }
    }
    const sink = rowcap_zip.blob_sink();
    outcome = "done";
    why = "";
    try {
      await rowcap_zip.write_zip(outputs.map((output, i) => rowcap_zip.blob_entry(entry_names[i], output.blob)), sink, {
        progress: (done, total) => {
          zip_progress.max = total || 1;
          zip_progress.value = done;
        },
        cancelled: () => zip_cancelled,
      });
    } catch (error) {
      outcome = error && error.cancelled ? "zip_cancelled" : "zip_failed";
      why = error && error.cancelled ? "" : read_why(error && error.name);
    }
    // A new run has cleared the results this zip was of: it is no more.
    if (run !== run_count) return;
    if (outcome !== "done") break;
    zipped = sink.result();
    const whole = await rowcap_runner.kept_whole(zipped, sink.size(), sink.tail());
    if (run !== run_count) return;
    if (whole) break;
    zipped = null;
    outcome = zip_cancelled ? "zip_cancelled" : "zip_not_kept";
    if (zip_cancelled) break;
  }
  zip_button.disabled = false;
  zip_progress.hidden = true;
  zip_cancel.hidden = true;
  if (outcome !== "done") {
    worded(state, outcome, why);
    zip_button.focus();
    return;
  }
  zip_link.href = result_url(zipped);
  zip_link.hidden = false;
  if (left_out.length) {
    worded(zip_left_out, "left_out", left_out.join(", "));
    zip_left_out.hidden = false;
  }
  const in_folders = entry_names.filter((name, i) => name !== outputs[i].name);
  if (in_folders.length) {
    worded(zip_folders, "same_names", in_folders.join(", "));
    zip_folders.hidden = false;
  }
  zip_link.focus();
  worded(state, "done");
});

zip_cancel.addEventListener("click", () => {
  zip_cancelled = true;
  zip_cancel.disabled = true;
});


choose_language(navigator.language && navigator.language.startsWith("ru") ? "ru" : "en");
