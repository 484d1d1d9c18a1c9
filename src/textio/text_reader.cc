#include "textio/text_reader.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "textio/control_scan.h"

text_reader::text_reader(text_reader&& other) noexcept
    : fd(std::exchange(other.fd, -1)),
      source(other.source),
      block(std::move(other.block)),
      next(std::exchange(other.next, nullptr)),
      limit(std::exchange(other.limit, nullptr)),
      at_end(other.at_end),
      failed(other.failed),
      error(other.error),
      refused(other.refused),
      identity(other.identity),
      may_read_ahead(other.may_read_ahead),
      ahead(std::move(other.ahead)) {}

text_reader& text_reader::operator=(text_reader&& other) noexcept {
  // Closed first, then made anew from `other` as the move above makes it.
  if (this != &other) {
    this->~text_reader();
    new (this) text_reader(std::move(other));
  }
  return *this;
}

text_reader::~text_reader() { close_reader(*this); }

namespace {

// Returns a block of `size` bytes and the padding behind it, the padding
// cleared so that a scan past a block's end reads defined bytes; null
// when there is no memory for it.
byte_block new_block(std::size_t size) {
  byte_block block = allocate_bytes(size + scan_padding);
  if (block != nullptr) std::memset(block.get() + size, 0, scan_padding);
  return block;
}

// Makes the `size` bytes at the start of the reader's block the bytes to
// deliver, with the end mark behind them.
void deliver_block(text_reader& reader, std::size_t size) {
  reader.block[size] = 0;
  reader.next = reader.block.get();
  reader.limit = reader.next + size;
}

}  // namespace

bool open_reader(text_reader& reader, const char* name, const file_identity& console) {
  reader = text_reader{};
  // The block first: without it there is nothing to read into.
  text_reader ready = attach_reader(-1);
  if (ready.block == nullptr) {
    reader.error = ENOMEM;
    return false;
  }
  file_identity identity;
  int error = 0;
  refusal why = refusal::none;
  const int fd = open_input_file(name, identity, error, why);
  if (fd < 0) {
    reader.error = error;
    reader.refused = why;
    return false;
  }
  if (same_file(identity, console)) {
    // The console appends to this very file: the run would read its own
    // report back and never reach the end.
    close_file(fd);
    reader.error = EEXIST;
    reader.refused = refusal::console_file;
    return false;
  }
  ready.fd = fd;
  ready.identity = identity;
  reader = std::move(ready);
  return true;
}

text_reader attach_reader(int fd) {
  text_reader reader;
  reader.fd = fd;
  reader.block = new_block(reader_block_size);
  return reader;
}

text_reader reader_from(byte_source source) {
  text_reader reader = attach_reader(-1);
  reader.source = source;
  return reader;
}

bool close_reader(text_reader& reader) {
  reader.ahead.reset();
  if (reader.fd >= 0) close_file(reader.fd);
  reader.fd = -1;
  reader.source = byte_source{};
  reader.at_end = true;
  reader.next = reader.limit = nullptr;
  return !reader.failed;
}

bool refill_reader(text_reader& reader) {
  if (reader.at_end || (reader.fd < 0 && reader.source.read == nullptr)) {
    reader.at_end = true;
    return false;
  }
  if (reader.ahead != nullptr) return refill_from_ahead(reader);
  int error = 0;
  unsigned char* into = reader.block.get();
  const std::ptrdiff_t got =
      reader.source.read != nullptr
          ? reader.source.read(reader.source.context, into, reader_block_size, error)
          : read_file_bytes(reader.fd, into, reader_block_size, error);
  if (got <= 0) {
    if (got < 0) {
      reader.failed = true;
      reader.error = error;
    }
    reader.at_end = true;
    reader.next = reader.limit = nullptr;
    return false;
  }
  deliver_block(reader, static_cast<std::size_t>(got));
  // A file that fills whole blocks is likely to fill more: from here on a
  // thread reads them while this one is filtered. Only a regular file is
  // read ahead, since a read of one never waits for a writer.
  if (reader.may_read_ahead && reader.identity.regular &&
      static_cast<std::size_t>(got) == reader_block_size && !start_read_ahead(reader)) {
    reader.may_read_ahead = false;  // no thread to be had: read on this one from now on
  }
  return true;
}
