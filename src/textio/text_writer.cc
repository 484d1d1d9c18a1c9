#include "textio/text_writer.h"

#include <clocale>
#include <cstring>
#include <iterator>

namespace {

// Returns a writer on `fd` with an empty buffer of `capacity` bytes.
text_writer writer_on(int fd, std::size_t capacity = writer_block_size) {
  text_writer writer;
  writer.fd = fd;
  writer.buffer = std::make_unique_for_overwrite<unsigned char[]>(capacity);
  writer.capacity = capacity;
  return writer;
}

}  // namespace

bool create_writer(text_writer& writer, const char* name, const text_reader& source,
                   const text_writer& console) {
  writer = text_writer{};
  const file_identity guarded[] = {source.identity, console.identity};
  int error = 0;
  const int fd = open_output_file(name, guarded, std::size(guarded), error);
  if (fd < 0) {
    writer.error = error;
    return false;
  }
  writer = writer_on(fd);
  return true;
}

text_writer console_writer(int fd) {
  text_writer writer = writer_on(fd);
  const console_facts facts = console_facts_of(fd);
  writer.identity = facts.identity;
  if (facts.terminal) {
    // Only a terminal needs the locale, for its character set; a pipe or
    // a file gets CP866 as it is, without the cost of loading one.
    std::setlocale(LC_CTYPE, "");
    writer.flush_each_message = true;
    writer.terminal = charset_table(locale_charset().c_str());
  }
  return writer;
}

text_writer memory_writer(std::string* sink, std::size_t buffer_size) {
  text_writer writer = writer_on(-1, buffer_size == 0 ? 1 : buffer_size);
  writer.sink = sink;
  return writer;
}

void write_raw_overflow(text_writer& writer, std::string_view bytes) {
  while (!bytes.empty()) {
    if (writer.used == writer.capacity) flush_writer(writer);
    const std::size_t room = writer.capacity - writer.used;
    const std::size_t size = bytes.size() < room ? bytes.size() : room;
    std::memcpy(writer.buffer.get() + writer.used, bytes.data(), size);
    writer.used += size;
    bytes.remove_prefix(size);
  }
}

bool flush_writer(text_writer& writer) {
  const unsigned char* from = writer.buffer.get();
  std::size_t left = writer.used;
  writer.used = 0;
  if (writer.failed) return false;
  if (writer.sink != nullptr) {
    writer.sink->append(reinterpret_cast<const char*>(from), left);
    return true;
  }
  if (const int error = write_file_bytes(writer.fd, from, left); error != 0) {
    writer.failed = true;
    writer.error = error;
    return false;
  }
  return true;
}

bool close_writer(text_writer& writer) {
  flush_writer(writer);
  if (writer.fd >= 0) {
    const int error = close_file(writer.fd);
    if (error != 0 && !writer.failed) {
      writer.failed = true;
      writer.error = error;
    }
  }
  writer.fd = -1;
  return !writer.failed;
}

bool console_failed(const text_writer& console) {
  return console.failed && !reader_went_away(console.error);
}
