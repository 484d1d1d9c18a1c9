// Where a stream's bytes come from and where they go: a descriptor, which
// the stream may own, or a function of the caller's.
#pragma once

#include <cstddef>
#include <utility>

#include "textio/system.h"

// A descriptor held by a stream, closed when it goes away where the stream
// owns it. A move hands it on and leaves none behind.
struct descriptor {
  int fd = -1;         // the descriptor; -1 for none
  bool owned = false;  // closed with the stream (not so standard output)

  descriptor() = default;
  descriptor(int number, bool owns) : fd(number), owned(owns) {}
  descriptor(descriptor&& other) noexcept
      : fd(std::exchange(other.fd, -1)), owned(other.owned) {}
  descriptor& operator=(descriptor&& other) noexcept {
    if (this != &other) {
      close();
      fd = std::exchange(other.fd, -1);
      owned = other.owned;
    }
    return *this;
  }
  ~descriptor() { close(); }

  // Returns 0, or the error of closing an owned descriptor; there is none
  // held afterwards either way.
  int close() {
    const int error = fd >= 0 && owned ? close_file(fd) : 0;
    fd = -1;
    return error;
  }
};

// Where a reader's bytes come from other than its file: a function that
// puts at most `size` bytes into `into` and returns 0 with their count in
// `got` (0 at the end), or an errno, as read_file_bytes does.
struct byte_source {
  int (*read)(void* context, unsigned char* into, std::size_t size, std::size_t& got) =
      nullptr;              // null: the reader's file
  void* context = nullptr;  // handed to `read`
};

// Where a writer's bytes go other than its file: a function that takes
// all `size` bytes and returns 0, or the error that stopped it.
struct byte_sink {
  int (*write)(void* context, const unsigned char* bytes, std::size_t size) = nullptr;  // null: the writer's file
  void* context = nullptr;  // handed to `write`
};

// Reads from `source`, or the file `fd` where there is none, as
// read_file_bytes does.
inline int read_origin(const byte_source& source, int fd, unsigned char* into, std::size_t size,
                       std::size_t& got) {
  return source.read != nullptr ? source.read(source.context, into, size, got)
                                : read_file_bytes(fd, into, size, got);
}

// Returns 0 when the `size` bytes at `from` reached `sink`, or the file
// `fd` where there is no sink, or the error that stopped them.
inline int write_destination(const byte_sink& sink, int fd, const unsigned char* from,
                             std::size_t size) {
  return sink.write != nullptr ? sink.write(sink.context, from, size)
                               : write_file_bytes(fd, from, size);
}
