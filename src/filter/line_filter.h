// The one pass over the input: lines limited, tabs expanded, control
// bytes replaced, every change reported on the console. The front door
// of the filter's folder, which hands on too the judgment of whether a
// text's start is UTF-8, and the version of Unicode its clusters and
// cells follow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filter/unicode_traits.h"
#include "filter/utf8_start.h"
#include "textio/text_streams.h"

// A change the run makes, told to a watcher as it is made: where the
// output and the console stand are the bytes their writers have collected
// and not yet written out, which the watcher adds to what it has taken.
enum class change_kind : unsigned char {
  line_break,   // a line end inserted; it starts at the output's position
  replacement,  // the output's byte at its position is a space instead of `was`
};
struct change_event {
  change_kind kind = change_kind::line_break;
  unsigned char was = 0;             // the byte replaced
  std::int64_t line_number = 0;      // the input line the change is made in, counted from 1
  std::size_t output_collected = 0;  // the output's collected bytes, before the change
  std::size_t console_collected = 0; // the console's, before the change's report line
};
// Hears of a change, with the context it was given; returns false to
// hear of no more in this run, which then goes on as fast as without a
// watcher.
using change_watcher = bool (*)(void* context, const change_event&);

// Who hears of each change of a run: a watcher and what it is handed.
struct change_watch {
  change_watcher tell = nullptr;  // null: nobody hears
  void* context = nullptr;        // handed to `tell`
};

// What the run is asked to do.
struct filter_settings {
  std::int16_t line_limit = 0;   // the break rule's bound; never 0, may be negative
  bool keep_form_feeds = false;  // form feeds pass unchanged instead of being replaced
  bool count_characters = false; // bytes 80h to BFh, which continue a UTF-8 character, take no column
  bool count_cells = false;      // with count_characters: a character takes the cells a screen gives it
  change_watch watch;            // who hears of each change as it is made; none, as the program has it
};

// Whether the text and the way of counting fit, as the line that ends a
// run on standard error says where they do not.
enum class text_fit : unsigned char {
  fits,                // nothing to say
  split_in_plain_run,  // counted bytes, and a break fell inside a character of a UTF-8 text
  not_utf8_text,       // counted characters of a start that breaks the rules of UTF-8
};

// What the run did.
struct filter_totals {
  std::int64_t break_count = 0;    // line feeds inserted
  std::int64_t replace_count = 0;  // control bytes replaced by a space
  std::int64_t longest_line = 0;   // most columns in one input line, its line feed included
  bool split_character = false;    // a break was inserted inside a UTF-8 character whose first bytes stand before it
  bool start_is_utf8 = false;      // the start of the input is UTF-8 text (utf8_start_is_text)
  bool start_is_valid_utf8 = false; // the start of the input breaks no rule of UTF-8 (utf8_start_is_valid)
  text_fit fit = text_fit::fits;    // whether the text and the way of counting fit
};

// Returns the totals after copying all of `input` to `output` under
// `settings`, reporting each break and each replacement on `console`.
// Once a write of `output` has failed, it stops reading and returns the
// totals so far.
filter_totals run_filter(text_reader& input, text_writer& output,
                         const filter_settings& settings, console_stream& console);
