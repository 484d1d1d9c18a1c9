// The names of files as the page shows them. A bidirectional control in
// a name turns the text around it ("report\u202Etxt.exe" reads as
// "reportexe.txt"), so each is shown as a visible mark such as <U+202E>;
// and each name stands in a <bdi> of its own, so that neither a control
// nor a right-to-left letter in it moves the words beside it. What is
// downloaded keeps the name's own characters: only what is shown changes.

import {render_words, say} from "./language.js";

// The bidirectional controls: the marks, the embeddings and overrides
// with their pop, and the isolates with theirs.
const controls = /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/g;

// Returns `name` with each bidirectional control shown as <U+XXXX>.
export function visible_name(name) {
  return name.replace(controls, (c) => `<U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}>`);
}

// Returns a <bdi> that shows `name` as visible_name gives it.
export function name_element(name) {
  const element = document.createElement("bdi");
  element.textContent = visible_name(name);
  return element;
}

// Returns the names `names`, each as name_element gives it, between commas.
export function name_list(names) {
  const list = document.createDocumentFragment();
  names.forEach((name, i) => list.append(...(i ? [", "] : []), name_element(name)));
  return list;
}

// Returns the page's text `key` with `values` as nodes, where a value
// {name} stands as name_element gives it, a value {names} as name_list
// does, and any other as it is.
export function named_text(key, ...values) {
  // Each name is said first as a character that no text of the page
  // holds, where its element then goes.
  const stand_in = (i) => String.fromCodePoint(0xE000 + i);
  const said = say(key, ...values.map((value, i) =>
      value !== null && typeof value === "object" ? stand_in(i) : value));
  const nodes = document.createDocumentFragment();
  let from = 0;
  for (let at = 0; at < said.length; ++at) {
    const i = said.codePointAt(at) - 0xE000;
    if (i < 0 || i >= values.length || values[i] === null || typeof values[i] !== "object") continue;
    nodes.append(said.slice(from, at));
    nodes.append(values[i].names ? name_list(values[i].names) : name_element(values[i].name));
    from = at + 1;
  }
  nodes.append(said.slice(from));
  return nodes;
}

// Gives `element` the page's text `key` with `values` as named_text makes
// it, now and whenever the language changes.
export function named_words(element, key, ...values) {
  return render_words(element, (target) => target.replaceChildren(named_text(key, ...values)));
}
