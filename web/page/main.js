// The page of rowcap: each chosen file goes to a worker, which runs the
// program on it, and the page shows what came of it: the converted file
// and the console report to download, the counts, the report readably,
// and a view of the converted text with every inserted break and
// replaced byte marked. This script makes the parts work together: the
// languages (language.js), the run form (form.js) with its pool and
// results, the zip form (zip_form.js) and window.rowcap.convert
// (convert.js).

import {choose_language} from "./language.js";
import {offer_convert} from "./convert.js";
import {start_form} from "./form.js";
import {start_zip_form} from "./zip_form.js";

for (const button of document.querySelectorAll("[data-language]")) {
  button.addEventListener("click", () => choose_language(button.dataset.language));
}
offer_convert();
start_form();
start_zip_form();
choose_language(navigator.language && navigator.language.startsWith("ru") ? "ru" : "en");
