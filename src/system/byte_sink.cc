/*
 * Hands each block to the sink's function or the system's file write.
 */
#include "system/byte_sink.h"

#include "system/system.h"

int write_destination(const byte_sink& sink, int fd, const unsigned char* from,
                      std::size_t size) {
  // `fd` is ignored when `write` is set.
  return sink.write != nullptr ? sink.write(sink.context, from, size)
                               : write_file_bytes(fd, from, size);
}
