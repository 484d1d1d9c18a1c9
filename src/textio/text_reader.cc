#include "textio/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

bool open_reader(text_reader& reader, const char* name) {
  reader = text_reader{};
  const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    reader.error = errno;
    return false;
  }
  struct stat info {};
  int refusal = 0;
  if (fstat(fd, &info) != 0) {
    refusal = errno;
  } else if (S_ISDIR(info.st_mode)) {
    refusal = EISDIR;
  } else if ((info.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) == 0) {
    // Root may read anything; the owner's word that nobody should is kept.
    refusal = EACCES;
  }
  if (refusal != 0) {
    close(fd);
    reader.error = refusal;
    return false;
  }
  reader = attach_reader(fd);
  reader.device = info.st_dev;
  reader.inode = info.st_ino;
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
  if (reader.fd >= 0) close(reader.fd);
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
  ssize_t got;
  do {
    got = read(reader.fd, reader.block.get(), reader_block_size);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    if (got < 0) {
      reader.failed = true;
      reader.error = errno;
    }
    reader.at_end = true;
    reader.next = reader.limit = nullptr;
    return false;
  }
  reader.next = reader.block.get();
  reader.limit = reader.next + got;
  return true;
}
