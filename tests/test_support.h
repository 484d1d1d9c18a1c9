// Helpers shared by the tests: an independent CP866 encoder, scratch
// folders, whole-file reads and writes, files of special kinds, and
// running the program. What differs between systems is built once for
// each, in test_support_posix.cc and test_support_windows.cc.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct terminal_charset;

namespace test {

// True in a build with a sanitizer: its runtime serves malloc itself, so
// a preloaded malloc would take it apart, and it reserves far more
// address space than any small limit leaves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
inline constexpr bool sanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
inline constexpr bool sanitized = false;
#endif

// What a test may need that not every system has.
enum class feature {
  symbolic_links,   // links by name that the program follows
  hard_links,       // a second name of one file
  mode_bits,        // permission bits that the program honours even for root
  full_device,      // /dev/full, where every write fails
  proc_files,       // /proc files, one of which fails every read
  named_pipes,      // FIFOs in the file system
  non_blocking,     // pipes that a parent set not to block
  file_size_limit,  // RLIMIT_FSIZE
  any_name,         // every byte but / and NUL may stand in a file name, C:\\A.TXT too
  address_space_limit,  // RLIMIT_AS, in a build whose runtime does not reserve terabytes
  device_names,     // NUL, CON, AUX, COM1 and the like name devices in every folder
  drive_letters,    // Z:A.TXT names A.TXT in the current folder of drive Z
  utf16_names,      // names are UTF-16, where an unpaired surrogate is no valid Unicode
  preloading,       // a library preloaded into the program stands in for the C library's calls
  slash_help,       // programs take `/?` alone as a request for their help
  processor_affinity,  // a child started on fewer processors than the test has
  time_limit,       // a child that runs too long is ended (run_setup::time_limit)
};

// Returns why this system lacks `wanted`, or nothing when it has it.
std::string lacks(feature wanted);

// One error of the system, and the errno the program tells it as.
struct system_error_case {
  int system_error;  // as the system gives it: an errno, or a Windows error code
  int error;         // the errno the program tells it as
};

// Returns the system's errors that the back end tells apart, each with
// the errno it becomes; the first is a failure of the disk.
std::vector<system_error_case> system_errors();

// Makes `name` a symbolic link to `target`; returns false on failure.
bool make_symbolic_link(const std::string& target, const std::string& name);

// Makes `name` a second name of `existing`; returns false on failure.
bool make_hard_link(const std::string& existing, const std::string& name);

// Makes the file `path` refuse writing: mode 0444, or the read-only attribute.
bool make_read_only(const std::string& path);

// Makes the file `path` grant nobody reading (mode 0).
bool make_unreadable(const std::string& path);

// Returns a table that shows CP866 as UTF-8, as on a UTF-8 terminal.
std::unique_ptr<terminal_charset> utf8_terminal_table();

// Returns `utf8` in CP866, converted by the C library's iconv, so that the
// program's own compile-time converter is checked against another one.
std::string cp866(std::string_view utf8);

// Returns `utf8` in the character set `charset`, converted by iconv.
std::string convert(std::string_view utf8, const char* charset);

// Returns `text` with every line feed turned into CR LF.
std::string dos(std::string_view text);

// Returns `text` with a CR in front of every line feed and a lone CR
// after every other byte, which text mode must make all vanish, also in
// the middle of a code point and between the code points of a cluster.
std::string with_carriage_returns(std::string_view text);

// A fresh folder under the system's temporary folder, removed with all
// it holds when the value goes away.
struct scratch_dir {
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  // Returns the full path of `name` inside the folder.
  std::string operator/(std::string_view name) const;

  std::string path;  // the folder's absolute path
};

// Writes `bytes` to the file `path`, replacing it.
void write_file(const std::string& path, std::string_view bytes);

// Returns the bytes of the file `path`, or nothing when it cannot be read.
std::optional<std::string> read_file(const std::string& path);

// How a program run by run_program has its standard output connected.
enum class console_kind {
  pipe,          // a pipe that the test reads to the end
  closed,        // no descriptors 0, 1 and 2 at all
  closed_output, // no descriptor 1, as `>&-` leaves it; standard error as set up
  broken_pipe,   // a pipe whose reading end is already closed
  slow_pipe,     // a pipe set not to block, read only after a pause
  file,          // the file `console_file`, emptied first, as `> FILE` does
  append_file,   // the file `console_file`, appended to, as `>> FILE` does
  read_write_file,  // the file `console_file`, open for reading and writing at its start, not emptied, as `1<> FILE` does
  full_device,   // /dev/full: every write fails
};

// How run_program starts the program.
struct run_setup {
  console_kind console = console_kind::pipe;  // where standard output goes
  std::string console_file;                   // for file and append_file, relative to the folder
  long long file_size_limit = -1;             // the child's RLIMIT_FSIZE in bytes; -1: unchanged
  long long address_space_limit = -1;         // the child's RLIMIT_AS in bytes; -1: unchanged
  std::string locale;                         // the child's LC_ALL; empty: inherited
  std::vector<std::string> environment;       // NAME=VALUE settings added to the child's environment
  bool errors_with_console = false;           // standard error goes where standard output goes, as `2>&1` does
  std::string errors_appended_to;             // standard error appended to this file in the folder, as `2>> FILE` does; empty: the file beside it, read into `errors`
  int time_limit = 0;                         // seconds after which the program is killed (POSIX); 0: none
  std::string input_file;                     // standard input read from this file in the folder, as `< FILE` does; empty: none given
  bool input_through_pipe = false;            // the input file's bytes (at most 1 MiB) come through a pipe instead, as `cat FILE |` gives them
  bool input_closed = false;                  // no descriptor 0, as `<&-` leaves it; `input_file` then unused
  bool input_kept_open = false;               // with input_through_pipe (POSIX): the pipe's writing end stays open in the program, as a writer that says no more and never closes leaves it
  int processors = 0;                         // the child runs on the first this many of the test's processors (feature::processor_affinity); 0: on all
};

// What one run of a program left.
struct run_result {
  int status = -1;      // exit status, or -1 when it did not exit normally
  std::string console;  // everything written to standard output
  std::string errors;   // everything written to standard error
};

// Returns the file beside the folder `dir`, not in it, that a program run
// there gets as its standard error.
std::string errors_file(const std::string& dir);

// Returns the result of running `binary` with `args` in the folder `dir`.
// Where names are UTF-16, the arguments are made UTF-16 exactly, the
// three UTF-8-like bytes of an unpaired surrogate (ED A0 80 to ED BF BF)
// included, so that a test can hand the program any command line.
run_result run_program(const char* binary, const std::string& dir,
                       const std::vector<std::string>& args, const run_setup& setup);

// The same with only the console chosen.
run_result run_program(const char* binary, const std::string& dir,
                       const std::vector<std::string>& args,
                       console_kind console = console_kind::pipe);

}  // namespace test
