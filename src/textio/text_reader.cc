#include "textio/text_reader.h"

#include <algorithm>
#include <cerrno>

bool open_reader(text_reader& reader, const char* name, const file_identity& console) {
  reader = text_reader{};
  file_identity identity;
  int error = 0;
  const int fd = open_input_file(name, identity, error);
  if (fd < 0) {
    reader.error = error;
    return false;
  }
  if (same_file(identity, console)) {
    // The console appends to this very file: the run would read its own
    // report back and never reach the end.
    close_file(fd);
    reader.error = EEXIST;
    return false;
  }
  reader = attach_reader(fd);
  reader.identity = identity;
  return true;
}

text_reader attach_reader(int fd) {
  text_reader reader;
  reader.fd = fd;
  reader.block = std::make_unique_for_overwrite<unsigned char[]>(reader_block_size);
  return reader;
}

text_reader memory_reader(std::string_view data, std::size_t block) {
  text_reader reader;
  reader.memory = reinterpret_cast<const unsigned char*>(data.data());
  reader.memory_left = data.size();
  reader.memory_block = block == 0 ? data.size() : block;
  return reader;
}

bool close_reader(text_reader& reader) {
  if (reader.fd >= 0) close_file(reader.fd);
  reader.fd = -1;
  reader.at_end = true;
  reader.next = reader.limit = nullptr;
  return !reader.failed;
}

bool refill_reader(text_reader& reader) {
  if (!reader.at_end && reader.fd < 0 && reader.memory_left > 0) {
    const std::size_t size = std::min(reader.memory_left, reader.memory_block);
    reader.next = reader.memory;
    reader.limit = reader.memory + size;
    reader.memory += size;
    reader.memory_left -= size;
    return true;
  }
  if (reader.at_end || reader.fd < 0) {
    reader.at_end = true;
    return false;
  }
  int error = 0;
  const std::ptrdiff_t got = read_file_bytes(reader.fd, reader.block.get(), reader_block_size, error);
  if (got <= 0) {
    if (got < 0) {
      reader.failed = true;
      reader.error = error;
    }
    reader.at_end = true;
    reader.next = reader.limit = nullptr;
    return false;
  }
  reader.next = reader.block.get();
  reader.limit = reader.next + got;
  return true;
}
