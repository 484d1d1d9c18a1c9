// Streams over memory, for the tests, the fuzz target and the benchmark:
// a reader of bytes held in memory, and writers and a console that append
// to a string.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "fault_plan.h"
#include "system/system.h"
#include "textio/console_devices.h"
#include "textio/text_streams.h"

namespace test {

// Returns a console whose report goes into `out`, such as a console in
// memory: no descriptor, no terminal and no file, with standard error
// beside it; without memory for its devices, a console that has none.
inline console_stream console_writing_to(text_writer out) {
  void* const memory = std::malloc(sizeof(console_devices));
  if (memory == nullptr) return console_stream{};
  owned_console_devices devices(new (memory) console_devices{
      .report = {}, .error = console_device_on(standard_error, false), .input = {}});
  return console_stream{.out = std::move(out), .shown_at_once = false, .devices = std::move(devices)};
}

// The descriptor that the stand-in answers a memory reader's reads of,
// given up when it goes. It is never copied or moved: a copy would give
// the number up while the reader still reads it, and the next memory
// reader would be handed the same number.
struct answered_descriptor {
  int fd = -1;  // the number answer_reads gave; -1 until a reader has one

  answered_descriptor() = default;
  answered_descriptor(const answered_descriptor&) = delete;
  answered_descriptor& operator=(const answered_descriptor&) = delete;
  ~answered_descriptor() {
    if (fd >= 0) stop_answering(fd);
  }
};

// Bytes for a memory reader, handed out `block` at a time (as many as a
// read asks when 0), as a file would come. Must outlive the reader; it
// can be neither copied nor moved.
struct memory_input {
  std::string_view rest;           // the bytes not yet read
  std::size_t block = 0;           // how many one read takes at most
  answered_descriptor answered{};  // the descriptor its reader reads, once it has one
};

// Returns a reader that delivers the bytes of `input`, its reads answered
// by the tests' stand-in for the system; its `block` is null when there
// is no memory for it.
inline text_reader memory_reader(memory_input& input) {
  read_answerer answerer;
  answerer.context = &input;
  answerer.read = [](void* context, unsigned char* into, std::size_t size, std::size_t& got) {
    memory_input& in = *static_cast<memory_input*>(context);
    std::size_t take = std::min(in.rest.size(), size);
    if (in.block != 0) take = std::min(take, in.block);
    std::memcpy(into, in.rest.data(), take);
    in.rest.remove_prefix(take);
    got = take;
    return 0;
  };
  int& fd = input.answered.fd;
  if (fd < 0) fd = answer_reads(answerer);
  if (fd < 0) std::abort();  // more memory readers at once than the stand-in answers
  text_reader reader = attach_reader(-1);
  reader.file = descriptor(fd, false);
  return reader;
}

// Returns a writer that appends every byte to `*sink`, collecting
// `buffer_size` bytes before each append.
inline text_writer memory_writer(std::string* sink, std::size_t buffer_size = writer_block_size) {
  byte_sink to;
  to.context = sink;
  to.write = [](void* context, const unsigned char* bytes, std::size_t size) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), size);
    return 0;
  };
  return writer_to(to, buffer_size);
}

// Returns a console, no terminal and no file, that appends to `*sink`.
inline console_stream memory_console(std::string* sink,
                                     std::size_t buffer_size = writer_block_size) {
  return console_writing_to(memory_writer(sink, buffer_size));
}

}  // namespace test
