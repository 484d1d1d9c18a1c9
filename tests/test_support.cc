/*
 * Gives the tests scratch folders, whole-file reads and writes, and expected text with changed
 * line ends. A folder lasts as long as its object, and paths built with its `/` feed the file
 * helpers. A failed write fails the running test, while a file that cannot be opened reads as
 * nullopt.
 */
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

namespace test {

std::string dos(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Each byte but a line feed gets a CR after it: "ab\n" becomes "a\rb\r\r\n".
std::string with_carriage_returns(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
      out += '\r';
    }
  }
  return out;
}

scratch_dir::scratch_dir() {
  namespace fs = std::filesystem;
  static std::mt19937_64 random(std::random_device{}());
  for (;;) {
    const fs::path candidate =
        fs::temp_directory_path() / ("rowcap-test-" + std::to_string(random() % 1000000000));
    std::error_code error;
    // A folder that already exists gives false without an error, so the loop draws another number
    // and never shares a folder.
    if (fs::create_directory(candidate, error)) {
      path = candidate.string();
      return;
    }
    if (error) {
      ADD_FAILURE() << "cannot make a scratch folder: " << error.message();
      std::abort();
    }
  }
}

scratch_dir::~scratch_dir() {
  std::error_code error;
  // A test may have taken away rights to the folder, which would stop the removal.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path, error);
}

std::string errors_file(const std::string& dir) { return dir + ".stderr"; }

std::string scratch_dir::operator/(std::string_view name) const {
  return path + "/" + std::string(name);
}

namespace {

// Returns the UTF-8 name `path` as the file system's own path.
std::filesystem::path file_path(const std::string& path) {
  // Going through u8string makes the bytes count as UTF-8 whatever the platform's narrow encoding.
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream file(file_path(path), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) ADD_FAILURE() << "cannot write " << path;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream file(file_path(path), std::ios::binary);
  // An empty file still gives an empty string, not nullopt.
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

run_result run_program(const char* binary, const std::string& dir,
                       const std::vector<std::string>& args, console_kind console) {
  run_setup setup;
  setup.console = console;
  return run_program(binary, dir, args, setup);
}

}  // namespace test
