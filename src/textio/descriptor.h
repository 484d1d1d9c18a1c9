// A descriptor that a stream holds, and closes where it owns it.
#pragma once

#include <utility>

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
  // held afterwards either way. Out of line, beside the system's call:
  // a stream closes its file once.
  int close();
};
