#include "textio/text_reader.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "system/system.h"

static_assert(scan_padding >= readable_from_run_end,
              "the reader's padding holds what its face promises the scans");

namespace {

// Returns a block of `size` bytes and the padding behind it, the padding
// cleared so that a scan past a block's end reads defined bytes; null
// when there is no memory for it.
byte_block new_block(std::size_t size) {
  byte_block block = allocate_bytes(size + scan_padding);
  if (block != nullptr) std::memset(block.get() + size, 0, scan_padding);
  return block;
}

// Makes the `size` bytes at `bytes` the bytes to deliver, with the end
// mark behind them.
void deliver(text_reader& reader, unsigned char* bytes, std::size_t size) {
  bytes[size] = 0;
  if (reader.watch.look != nullptr) reader.watch.look(reader.watch.context, bytes, size);
  reader.next = bytes;
  reader.limit = bytes + size;
}

// Ends the reader's data: after a failed read when `error` is not 0.
void end_data(text_reader& reader, int error) {
  if (error != 0) {
    reader.failed = true;
    reader.error = error;
  }
  reader.at_end = true;
  reader.next = reader.limit = nullptr;
}

}  // namespace

bool open_reader(text_reader& reader, const char* name, const file_identity& console,
                 file_identity& identity) {
  reader = text_reader{};
  identity = file_identity{};
  // The block first: without it there is nothing to read into.
  text_reader ready = attach_reader(-1);
  if (ready.block == nullptr) {
    reader.error = ENOMEM;
    return false;
  }
  // Standard input is looked at where the shell opened it, and stays
  // open for whoever started the program.
  int fd = standard_input;
  if (name == nullptr && closed_at_start(standard_input)) {
    // A standard input closed before the start has no text to give: its
    // null device would pass for an empty one.
    reader.error = EBADF;
    return false;
  }
  if (name == nullptr) {
    identity = identity_of_descriptor(standard_input);
  } else if (const int error = open_input_file(name, fd, identity, reader.refused); error != 0) {
    // A file not opened is no file the run could write into.
    identity = file_identity{};
    reader.error = error;
    return false;
  }
  ready.file = descriptor(fd, name != nullptr);
  if (same_file(identity, console)) {
    // The console appends to this very file: the run would read its own
    // report back and never reach the end.
    reader.error = EEXIST;
    reader.refused = refusal::console_file;
    return false;
  }
  ready.regular = identity.regular;
  ready.pipe = identity.pipe;
  reader = std::move(ready);
  return true;
}

text_reader attach_reader(int fd) {
  text_reader reader;
  reader.file = descriptor(fd, true);
  reader.block = new_block(reader_block_size);
  return reader;
}

bool close_reader(text_reader& reader) {
  reader.ahead.reset();
  reader.file.close();
  reader.at_end = true;
  reader.next = reader.limit = nullptr;
  return !reader.failed;
}

bool refill_reader(text_reader& reader) {
  if (reader.at_end || reader.file.fd < 0) {
    reader.at_end = true;
    return false;
  }
  // The next block from the thread that reads ahead, or read here.
  unsigned char* bytes = reader.block.get();
  std::size_t got = 0;
  int error = 0;
  if (reader.ahead != nullptr) {
    const read_block block = next_read_block(*reader.ahead);
    bytes = block.bytes;
    got = block.size;
    if (got == 0) error = block.error;
  } else {
    error = read_file_bytes(reader.file.fd, bytes, reader_block_size, got);
  }
  if (error != 0 || got == 0) {
    end_data(reader, error);
    return false;
  }
  deliver(reader, bytes, got);
  // A file that fills whole blocks is likely to fill more: from here on a
  // thread reads them while this one is filtered. A regular file is read
  // ahead, since a read of one never waits for a writer, and so is a
  // pipe, whose thread waits for its writer in short spells and so stops
  // soon once the reader wants no more; never a terminal, which a
  // person types into.
  if (reader.ahead == nullptr && reader.may_read_ahead && (reader.regular || reader.pipe) &&
      got == reader_block_size) {
    reader.ahead =
        start_read_ahead(reader.file.fd, read_ahead_block_size, scan_padding, reader.pipe);
    // No thread to be had: read on this one from now on.
    if (reader.ahead == nullptr) reader.may_read_ahead = false;
  }
  return true;
}
