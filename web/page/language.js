// The page's language: the words shown in it, and every text of the page
// shown anew when it changes.

import {words} from "./words.js";

let language = "en";

// Texts made of several of the page's words, each with what writes it.
const rendered = new Map();  // element -> function that fills it
// What else shows words of its own, told when the language changes.
const listeners = [];

// Returns the page's text `key` in the chosen language, given `values`.
export function say(key, ...values) {
  const text = words[language][key];
  return typeof text === "function" ? text(...values) : text;
}

// Returns the page's text `key` of the table `table` (such as "causes")
// in the chosen language, given `values`; undefined where it has none.
export function say_of(table, key, ...values) {
  const text = words[language][table][key];
  return typeof text === "function" ? text(...values) : text;
}

// Returns why the browser could not read a file (or the zip's entry),
// by the code of its reason, in the chosen language.
export function read_why(code) {
  const why = say("read_why");
  return why[code] || why.other;
}

// Gives `element` the page's text `key` with `values`, and marks it, so
// that a change of language shows it anew.
export function worded(element, key, ...values) {
  rendered.delete(element);
  element.dataset.words = key;
  if (values.length) element.dataset.values = JSON.stringify(values);
  else delete element.dataset.values;
  element.textContent = say(key, ...values);
  return element;
}

// Fills `element` by `render` now and whenever the language changes.
export function render_words(element, render) {
  delete element.dataset.words;
  delete element.dataset.values;
  rendered.set(element, render);
  render(element);
  return element;
}

// Forgets what renders the elements inside `within`, which go.
export function forget_words_within(within) {
  for (const element of rendered.keys()) {
    if (within.contains(element)) rendered.delete(element);
  }
}

// Has `listener()` called whenever the language changes.
export function on_language_change(listener) {
  listeners.push(listener);
}

// Shows every marked text of the page in `chosen`.
export function choose_language(chosen) {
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
  for (const listener of listeners) listener();
}
