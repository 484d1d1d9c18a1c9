// Runs the filter on streams in memory, for the tests and the fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "filter/line_filter.h"
#include "memory_streams.h"

namespace test {

// What one run of the filter produced.
struct filter_run {
  std::string output;     // bytes of the output file
  std::string console;    // bytes on the console
  filter_totals totals;   // the returned totals
};

// Returns the result of filtering `input` under the given settings, the
// input arriving in blocks of `block` bytes (0: all at once) and the
// output and console collected `buffer` bytes at a time; with a
// `thread_block`, write-behind threads take blocks of that size from the
// first full buffer on; `count_characters` as --utf8 asks, with
// `count_cells` as --width does.
inline filter_run run_in_memory(std::string_view input, std::int16_t limit, bool keep_form_feeds,
                                std::size_t block = 0, std::size_t buffer = writer_block_size,
                                std::size_t thread_block = 0, bool count_characters = false,
                                bool count_cells = false) {
  filter_run result;
  memory_input source{input, block};
  text_reader reader = memory_reader(source);
  text_writer output = memory_writer(&result.output, buffer);
  console_stream console = memory_console(&result.console, buffer);
  allow_write_behind(output, thread_block);
  allow_write_behind(console.out, thread_block);
  result.totals = run_filter(reader, output, {limit, keep_form_feeds, count_characters || count_cells, count_cells, {}}, console);
  close_writer(output);
  close_writer(console.out);
  return result;
}

}  // namespace test
