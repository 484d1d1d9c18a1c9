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
// - c1_controls_shown: a name on a terminal whose character set makes
//   80h to 9Fh control codes shows them as code points; the DOS screen
//   shows CP866 letters there.
// - findings_recorded: a check's findings, a million on a large text,
//   are handed to their writer as records of a fixed size, and their
//   lines composed as the writer writes them out, by the thread that
//   writes it behind where there is one; without, each line is composed
//   on the stack as a failure line, on the filter's thread.
// - discarded_spans_skipped: the spans of text are spared their copy into
//   a writer that discards them (a check's).
// - filter_pipes_widened: a filter asks the pipes it reads and writes to
//   hold more; DOS runs the programs of a pipe one after the other,
//   through a file.
// - line_steps_in_place: the printer steps a report's line number in
//   place: a step in its last digit where the line is printed, without a
//   call, and a step of any size carried through its digits; without,
//   only a step of one digit is carried in place, in a call, and any
//   other number is written anew.
// - errors_redirectable: standard error may go elsewhere than the screen.
//   A check whose lines there could not all be written fails, and says
//   why, and lines that go where the report goes are written through the
//   report's own stream; without, a check's status tells its findings
//   alone, and each line is written after the report is flushed.
//   COMMAND.COM cannot send standard error anywhere but the screen, so
//   the small program leaves both out for room.
// - tabs_in_bulk: the filter's bulk walk over plain bytes takes tabs as it
//   goes; without, each tab ends the walk and is taken one byte at a time,
//   with the same result.
#pragma once

#ifdef ROWCAP_SMALL_MEMORY
inline constexpr bool characters_in_bulk = false;
inline constexpr bool names_watchable = false;
inline constexpr bool causes_noted = false;
inline constexpr bool clusters_known = false;
inline constexpr bool c1_controls_shown = false;
inline constexpr bool findings_recorded = false;
inline constexpr bool discarded_spans_skipped = false;
inline constexpr bool filter_pipes_widened = false;
inline constexpr bool tabs_in_bulk = false;
inline constexpr bool errors_redirectable = false;
inline constexpr bool line_steps_in_place = false;
#else
inline constexpr bool characters_in_bulk = true;
inline constexpr bool names_watchable = true;
inline constexpr bool causes_noted = true;
inline constexpr bool clusters_known = true;
inline constexpr bool c1_controls_shown = true;
inline constexpr bool findings_recorded = true;
inline constexpr bool discarded_spans_skipped = true;
inline constexpr bool filter_pipes_widened = true;
inline constexpr bool tabs_in_bulk = true;
inline constexpr bool errors_redirectable = true;
inline constexpr bool line_steps_in_place = true;
#endif
