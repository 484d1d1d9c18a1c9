// The blob: URLs of what the page offers for download, each of which
// keeps its file in the browser's storage until it is revoked: all of
// them when the results are cleared or the page is left.

let result_urls = [];

// Returns a blob: URL of `blob` that lasts until the results are cleared.
export function result_url(blob) {
  const url = URL.createObjectURL(blob);
  result_urls.push(url);
  return url;
}

// Revokes `url` at once, before the results are cleared.
export function let_go(url) {
  URL.revokeObjectURL(url);
  result_urls = result_urls.filter((other) => other !== url);
}

// Revokes every URL given, letting go of the files they kept.
export function let_go_of_all() {
  for (const url of result_urls) URL.revokeObjectURL(url);
  result_urls = [];
}

window.addEventListener("pagehide", let_go_of_all);
