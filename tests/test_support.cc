#include "test_support.h"

#include <ftw.h>
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace test {

std::string cp866(std::string_view utf8) { return convert(utf8, "CP866"); }

std::string convert(std::string_view utf8, const char* charset) {
  iconv_t converter = iconv_open(charset, "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv cannot convert UTF-8 to " << charset;
    return {};
  }
  std::string in(utf8);
  std::string out(in.size() * 4, '\0');
  char* from = in.data();
  std::size_t from_left = in.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  if (iconv(converter, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) {
    ADD_FAILURE() << "iconv failed on: " << utf8;
  }
  iconv_close(converter);
  out.resize(out.size() - to_left);
  return out;
}

std::string dos(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

scratch_dir::scratch_dir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/rowcap-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    perror("mkdtemp");
    abort();
  }
  path = pattern;
}

scratch_dir::~scratch_dir() {
  nftw(
      path.c_str(),
      [](const char* name, const struct stat*, int, struct FTW*) { return remove(name); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

std::string scratch_dir::operator/(std::string_view name) const {
  return path + "/" + std::string(name);
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) ADD_FAILURE() << "cannot write " << path;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

run_result run_program(const char* binary, const std::string& dir,
                       const std::vector<std::string>& args, console_kind console) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  if (console == console_kind::broken_pipe) close(ends[0]);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (console == console_kind::closed) {
      close(STDIN_FILENO);
      close(STDOUT_FILENO);
      close(STDERR_FILENO);
    } else {
      dup2(ends[1], STDOUT_FILENO);
    }
    if (console != console_kind::broken_pipe) close(ends[0]);
    close(ends[1]);
    std::vector<char*> argv{const_cast<char*>("rowcap")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary, argv.data());
    _exit(127);
  }
  close(ends[1]);
  run_result result;
  if (console != console_kind::broken_pipe) {
    char chunk[65536];
    for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) {
      result.console.append(chunk, static_cast<std::size_t>(got));
    }
    close(ends[0]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace test
