#include "textio/text_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace {

// Returns a writer on `fd` with an empty buffer of `capacity` bytes.
text_writer writer_on(int fd, std::size_t capacity = writer_block_size) {
  text_writer writer;
  writer.fd = fd;
  writer.buffer = std::make_unique_for_overwrite<unsigned char[]>(capacity);
  writer.capacity = capacity;
  return writer;
}

// Returns a descriptor open for writing on `name`, or -1; `created` tells
// whether the file came into being just now.
int open_for_writing(const char* name, bool& created) {
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  created = true;
  int fd = open(name, flags | O_CREAT | O_EXCL, 0666);
  if (fd >= 0 || errno != EEXIST) return fd;
  created = false;
  fd = open(name, flags);
  if (fd < 0 && errno == ENOENT) {
    // A symbolic link to a file that does not exist yet: create its target.
    created = true;
    fd = open(name, flags | O_CREAT, 0666);
  }
  return fd;
}

// Returns 0 when the open file `fd` may be truncated and written, or the
// errno that explains why not.
int refusal_of(int fd, bool created, const text_reader& source) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return errno;
  if (source.fd >= 0 && info.st_dev == source.device && info.st_ino == source.inode) {
    // The output would overwrite the input while it is being read.
    return EEXIST;
  }
  if (!created && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    // Root may write anything; the owner's word that nobody should is kept.
    return EACCES;
  }
  if (S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0) return errno;
  return 0;
}

}  // namespace

bool create_writer(text_writer& writer, const char* name, const text_reader& source) {
  writer = text_writer{};
  bool created = false;
  const int fd = open_for_writing(name, created);
  if (fd < 0) {
    writer.error = errno;
    return false;
  }
  if (const int refusal = refusal_of(fd, created, source); refusal != 0) {
    close(fd);
    writer.error = refusal;
    return false;
  }
  writer = writer_on(fd);
  return true;
}

text_writer console_writer(int fd) {
  text_writer writer = writer_on(fd);
  if (isatty(fd) == 1) {
    // Only a terminal needs the locale, for its character set; a pipe or
    // a file gets CP866 as it is, without the cost of loading one.
    std::setlocale(LC_CTYPE, "");
    writer.flush_each_message = true;
    writer.terminal = charset_table(locale_charset().c_str());
  }
  return writer;
}

text_writer memory_writer(std::string* sink, std::size_t buffer_size) {
  text_writer writer = writer_on(-1, buffer_size == 0 ? 1 : buffer_size);
  writer.sink = sink;
  return writer;
}

void write_raw_overflow(text_writer& writer, std::string_view bytes) {
  while (!bytes.empty()) {
    if (writer.used == writer.capacity) flush_writer(writer);
    const std::size_t room = writer.capacity - writer.used;
    const std::size_t size = bytes.size() < room ? bytes.size() : room;
    std::memcpy(writer.buffer.get() + writer.used, bytes.data(), size);
    writer.used += size;
    bytes.remove_prefix(size);
  }
}

bool flush_writer(text_writer& writer) {
  const unsigned char* from = writer.buffer.get();
  std::size_t left = writer.used;
  writer.used = 0;
  if (writer.failed) return false;
  if (writer.sink != nullptr) {
    writer.sink->append(reinterpret_cast<const char*>(from), left);
    return true;
  }
  while (left > 0) {
    const ssize_t done = write(writer.fd, from, left);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      writer.failed = true;
      writer.error = done < 0 ? errno : EIO;
      return false;
    }
    from += done;
    left -= static_cast<std::size_t>(done);
  }
  return true;
}

bool close_writer(text_writer& writer) {
  flush_writer(writer);
  if (writer.fd >= 0 && close(writer.fd) != 0 && !writer.failed) {
    writer.failed = true;
    writer.error = errno;
  }
  writer.fd = -1;
  return !writer.failed;
}
