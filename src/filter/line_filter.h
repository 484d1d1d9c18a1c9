// The one pass over the input: lines limited, tabs expanded, control
// bytes replaced, every change reported on the console.
#pragma once

#include <cstdint>

#include "textio/text_streams.h"

// What the run is asked to do.
struct filter_settings {
  std::int16_t line_limit = 0;   // the break rule's bound; never 0, may be negative
  bool keep_form_feeds = false;  // form feeds pass unchanged instead of being replaced
  bool count_characters = false; // bytes 80h to BFh, which continue a UTF-8 character, take no column
};

// What the run did.
struct filter_totals {
  std::int64_t break_count = 0;    // line feeds inserted
  std::int64_t replace_count = 0;  // control bytes replaced by a space
  std::int64_t longest_line = 0;   // most columns' bytes in one input line, its line feed included
  bool split_character = false;    // a break was inserted before a byte from 80h to BFh
  bool start_is_utf8 = false;      // the start of the input is UTF-8 text (utf8_start_is_text)
  bool start_is_valid_utf8 = false; // the start of the input breaks no rule of UTF-8 (utf8_start_is_valid)
};

// Returns the totals after copying all of `input` to `output` under
// `settings`, reporting each break and each replacement on `console`.
// Once a write of `output` has failed, it stops reading and returns the
// totals so far.
filter_totals run_filter(text_reader& input, text_writer& output,
                         const filter_settings& settings, console_stream& console);
