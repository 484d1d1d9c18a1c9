// What the small DOS program leaves out or keeps smaller, so that its
// code, data, buffers and stack fit its one 64 KiB segment: each switch is
// named for what it changes, and the core reads them as constants, so
// that every build compiles both sides of each. The small program's build
// defines ROWCAP_SMALL_MEMORY; only this file and the block sizes beside
// it (block_sizes.h) look at that.
//
// - characters_in_bulk: where characters are counted (--utf8), the filter
//   walks plain bytes in bulk too, with the wide column scans; without,
//   it takes such text one byte at a time, with the same result.
// - names_watchable: the printer can tell a watcher where each name
//   stands among the console's bytes, as the page's entry asks; nothing
//   watches the small program.
// - causes_noted: a run notes each line it writes on standard error in its
//   results, by what it is about and its cause, as the page's entry asks;
//   nothing asks the small program.
// - clusters_known: the Unicode tables that tell where a user-perceived
//   character (a grapheme cluster) ends and how many cells it takes are
//   in the program; without, --utf8 counts code points and --width is
//   refused.
// - help_option_as_message: the line that --help adds on the option is a
//   message like every other, printed through the printer's fast path;
//   without, it is kept in no more bytes than it has and printed through
//   the slow path alone, as it holds no placeholder.
#pragma once

#ifdef ROWCAP_SMALL_MEMORY
inline constexpr bool characters_in_bulk = false;
inline constexpr bool names_watchable = false;
inline constexpr bool causes_noted = false;
inline constexpr bool clusters_known = false;
inline constexpr bool help_option_as_message = false;
#else
inline constexpr bool characters_in_bulk = true;
inline constexpr bool names_watchable = true;
inline constexpr bool causes_noted = true;
inline constexpr bool clusters_known = true;
inline constexpr bool help_option_as_message = true;
#endif
