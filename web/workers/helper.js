// The start of a worker of the form's worker's own, from the text of its
// script as the build bundles it: a page opened from disk can load no
// worker file.

// Returns a worker made of the script `source`, or null where the browser
// makes none.
export function start_helper(source) {
  try {
    const url = URL.createObjectURL(new Blob([source], {type: "text/javascript"}));
    const helper = new Worker(url);
    URL.revokeObjectURL(url);
    return helper;
  } catch (error) {
    return null;
  }
}
