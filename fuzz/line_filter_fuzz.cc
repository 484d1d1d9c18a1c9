// Checks the filter against a plain byte-at-a-time model of the rules, on
// any input, limit and flag, with the input arriving in blocks of any size
// and the output collected in buffers of any size, written out on this
// thread or by write-behind threads: the bulk copy of plain runs must
// never change an output byte, a console byte or a total.
//
// Input layout: two bytes of line limit (little endian), one byte of flags
// (bit 0: keep form feeds; bits 1 and 2: 0 for no write-behind threads,
// or threads for the output and the console with blocks of 1 to 3 buffers;
// bit 3: count characters, as --utf8 asks; bit 4: count their cells, as
// --width asks), one byte
// choosing the block size, one the buffer size; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "filter_model.h"
#include "memory_run.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  auto limit = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[0] | data[1] << 8));
  if (limit == 0) limit = 1;  // the driver never lets 0 through
  const bool keep_form_feeds = (data[2] & 1) != 0;
  const std::size_t block = data[3] == 0 ? 0 : 1 + data[3] % 97;
  const std::size_t buffer = 1 + data[4] % 131;
  const std::size_t thread_block = buffer * ((data[2] >> 1) & 3);
  const bool count_cells = (data[2] & 16) != 0;
  const bool count_characters = (data[2] & 8) != 0 || count_cells;
  const std::string_view file(reinterpret_cast<const char*>(data + 5), size - 5);

  const test::filter_run expected = test::model(file, limit, keep_form_feeds, count_characters, count_cells);
  const test::filter_run actual =
      test::run_in_memory(file, limit, keep_form_feeds, block, buffer, thread_block,
                          count_characters, count_cells);
  if (actual.output != expected.output || actual.console != expected.console ||
      actual.totals.break_count != expected.totals.break_count ||
      actual.totals.replace_count != expected.totals.replace_count ||
      actual.totals.longest_line != expected.totals.longest_line ||
      actual.totals.split_character != expected.totals.split_character) {
    std::abort();
  }
  return 0;
}
