// Memory that the streams and their rings own, taken from the C library:
// there a lack of memory is a null pointer, never an exception, which
// the C++ runtime could not even raise once memory is that short.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

// Gives back a block of bytes that allocate_bytes took.
struct free_bytes {
  void operator()(unsigned char* bytes) const { std::free(bytes); }
};

// A block of bytes owned by one stream or ring.
using byte_block = std::unique_ptr<unsigned char[], free_bytes>;

// Returns a block of `size` bytes, or null when there is no memory for it.
inline byte_block allocate_bytes(std::size_t size) {
  return byte_block(static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size)));
}

// Ends and gives back an object that make_owned made.
template <typename T>
struct free_object {
  void operator()(T* object) const {
    object->~T();
    std::free(object);
  }
};

// An object owned by one stream, such as the record of its thread.
template <typename T>
using owned = std::unique_ptr<T, free_object<T>>;

// Returns a new T, or null when there is no memory for it.
template <typename T>
owned<T> make_owned() {
  static_assert(alignof(T) <= alignof(std::max_align_t));
  void* memory = std::malloc(sizeof(T));
  return owned<T>(memory != nullptr ? new (memory) T : nullptr);
}
