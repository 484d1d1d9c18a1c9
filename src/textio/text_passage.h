// The reader's face for bytes that text mode leaves as they are: runs of
// plain bytes (32 and above) in the reader's block, taken in bulk and
// copied to a writer in whole spans. Line ends are taken here too, so
// that the one who walks the runs never learns how a line end is spelt
// in the input or in the output: an input CR LF stays in the span that is
// copied, a bare line feed gets its CR on the way out.
#pragma once

#include <string_view>

#include "scans/scans.h"
// The switches of the small program that the filter's walks read:
// characters_in_bulk, discarded_spans_skipped and tabs_in_bulk.
#include "system/small_program.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

// A walk through the plain bytes of one reader's block. Kept in the
// walker's own locals, so that a byte stored into the writer's buffer
// (which could alias anything) makes no pointer of the walk be read
// again.
struct text_passage {
  const unsigned char* at = nullptr;        // next byte of the block not yet taken
  const unsigned char* end = nullptr;       // end of the block's valid bytes
  const unsigned char* uncopied = nullptr;  // first byte taken and not yet copied to the writer
};

// Returns the walk through the reader's next bytes, reading a further
// block when the current one is used up; `at == end` when the data has
// ended. The run of plain bytes from `at` ends at the first byte below 32,
// which always stands in the block or is its end mark, with the block's
// padding behind it.
inline text_passage begin_passage(text_reader& reader) {
  if (reader.next == reader.limit && !refill_reader(reader)) return {};
  return {reader.next, reader.limit, reader.next};
}

// Returns the first byte below 32 at or after `at`: the end of the run of
// plain bytes there. At the block's end it is the end mark.
inline const unsigned char* plain_run_end(const unsigned char* at) {
  return find_control_byte(at);
}

// Copies the bytes taken and not yet copied to `writer`, unless it
// discards them.
inline void copy_taken(text_passage& passage, text_writer& writer) {
  if (!(discarded_spans_skipped && writer.discards)) {
    write_raw_bytes(writer, std::string_view(reinterpret_cast<const char*>(passage.uncopied),
                                             static_cast<std::size_t>(passage.at - passage.uncopied)));
  }
  passage.uncopied = passage.at;
}

// Returns true when no line end stands at `passage.at`, where a byte
// below 32 stands: neither a line feed nor the CR of a CR LF.
inline bool no_line_end_at(const text_passage& passage) {
  const unsigned char* const at = passage.at;
  return *at != '\n' && !(*at == '\r' && at[1] == '\n');
}

// Takes the bare line feed at `passage.at`, which goes out with its CR
// before it: the bytes before it are copied first.
inline void take_line_feed(text_passage& passage, text_writer& writer) {
  copy_taken(passage, writer);
  write_byte(writer, '\n');
  passage.uncopied = ++passage.at;
}

// Takes the input's line end at `passage.at` when one stands there, with
// the same line end going out, and returns true; returns false, taking
// nothing, before any other byte below 32 and at the block's end. The
// block's end mark, a 0 byte, is no line feed: a CR that ends the block
// and the end itself need no test of their own. A bare line feed is
// taken by a function of its own, so that the step a walk makes at a DOS
// line end stays a few instructions.
inline bool take_line_end(text_passage& passage, text_writer& writer) {
  const unsigned char* const at = passage.at;
  if (*at == '\r' && at[1] == '\n') {
    passage.at = at + 2;  // copied with the span as it stands
    return true;
  }
  if (*at != '\n') return false;
  take_line_feed(passage, writer);
  return true;
}

// Ends the walk: copies what was taken and hands the reader back where
// the walk stopped.
inline void end_passage(text_passage& passage, text_reader& reader, text_writer& writer) {
  if (passage.end == nullptr) return;
  copy_taken(passage, writer);
  reader.next = passage.at;
}
