// Where a writer's bytes go when they do not go to its file.
#pragma once

#include <cstddef>

// Where a writer's bytes go other than its file: a function that takes
// all `size` bytes and returns 0, or the error that stopped it.
struct byte_sink {
  int (*write)(void* context, const unsigned char* bytes, std::size_t size) = nullptr;  // null: the writer's file
  void* context = nullptr;  // handed to `write`
};

// Returns 0 when the `size` bytes at `from` reached `sink`, or the file
// `fd` where there is no sink, or the error that stopped them. Called
// once a block, so it stays out of line, beside the system's call.
int write_destination(const byte_sink& sink, int fd, const unsigned char* from, std::size_t size);
