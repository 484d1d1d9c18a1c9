// The whole run in this process, where the system's answers can be
// changed: threads that cannot be started.
#include "cli/driver.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fault_plan.h"
#include "memory_streams.h"
#include "system/system.h"
#include "test_support.h"

namespace {

// What one run left: the status, the console's bytes and the output's.
struct run_outcome {
  int status = -1;
  std::string console;
  std::string output;
  unsigned thread_attempts = 0;  // how many threads the run tried to start
  unsigned reads = 0;            // how many reads of the input it made, where a fault was planned
};

// Runs `rowcap A.TXT 5` on `input` in a scratch folder, the thread starts
// whose bits are set in `refused` failing as on a system out of threads,
// and the use of a system call that `fault` plans failing as it says.
struct planned_fault {
  seam_call call = seam_call::read;  // the call that fails
  unsigned use = 0;                  // at which use; 0 for none
  int system_error = 0;              // with the system's own error
};
run_outcome run_refusing(const std::string& input, std::uint32_t refused, bool threads = true,
                         planned_fault fault = {}) {
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", input);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  run_outcome outcome;
  console_stream console = test::memory_console(&outcome.console);
  const char* argv[] = {"rowcap", "A.TXT", "5", nullptr};
  test::clear_failures();
  if (refused != 0) test::plan_failures(seam_call::thread_start, refused, EAGAIN);
  if (fault.use != 0) test::plan_failure(fault.call, fault.use, fault.system_error);
  outcome.status = run_command(parse_command_line(3, argv, false), console, threads).status;
  outcome.thread_attempts = test::uses_of(seam_call::thread_start);
  outcome.reads = test::uses_of(seam_call::read);
  test::clear_failures();
  close_writer(console.out);
  std::filesystem::current_path(before);
  outcome.output = test::read_file(dir / "1A.TXT").value_or("missing");
  return outcome;
}

TEST(ThreadsThatCannotStart, TheRunGoesOnWithoutThemByteForByte) {
  // Large enough for the read-ahead, the output's and the console's
  // threads: whole blocks of input, and more report than one block.
  std::string input;
  for (int i = 0; i < 40000; ++i) input += "abcdefghijklmnopqrstuvwxyz0123\r\n";
  const run_outcome alone = run_refusing(input, 0, false);
  ASSERT_EQ(alone.status, 0);
  EXPECT_EQ(alone.thread_attempts, 0u);
  const run_outcome threaded = run_refusing(input, 0);
  ASSERT_EQ(threaded.thread_attempts, 3u) << "the input no longer starts every thread";
  EXPECT_EQ(threaded.status, 0);
  EXPECT_TRUE(threaded.console == alone.console && threaded.output == alone.output);

  // Each thread alone, each pair and all three refused, in the order the
  // run starts them.
  for (std::uint32_t refused = 1; refused < 8; ++refused) {
    const run_outcome run = run_refusing(input, refused);
    EXPECT_EQ(run.status, 0) << "refused " << refused;
    EXPECT_EQ(run.thread_attempts, 3u) << "refused " << refused;
    EXPECT_TRUE(run.console == alone.console) << "refused " << refused;
    EXPECT_TRUE(run.output == alone.output) << "refused " << refused;
  }
}

// Returns a console text as the program writes it: CP866, CR LF.
std::string say(const std::string& utf8) { return test::dos(test::cp866(utf8)); }

TEST(RunWithFailingSystem, AFailedReadOrWriteIsToldAfterTheSummary) {
  // The system's own error of a disk, on this system: through the back
  // end's mapping, to the message after the summary and status 1.
  const int disk = test::system_errors().front().system_error;
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "abc\n";  // more than one block
  const std::string summary_of_first_block =
      say("\nСделано 0 переносов и 0 замен.\nМаксимальная длина строки 4 символов.\n");
  struct failing_run {
    const char* name;
    planned_fault fault;
    std::string told;  // the console's last text
  };
  const failing_run runs[] = {
      {"the second read", {seam_call::read, 2, disk}, say("Ошибка чтения файла A.TXT !\n")},
      {"the output's first write", {seam_call::write, 1, disk}, say("Ошибка записи файла 1A.TXT !\n")},
      {"the output's close", {seam_call::close, 2, disk}, say("Ошибка записи файла 1A.TXT !\n")},
  };
  for (const failing_run& run : runs) {
    const run_outcome outcome = run_refusing(input, 0, false, run.fault);
    EXPECT_EQ(outcome.status, 1) << run.name;
    EXPECT_TRUE(outcome.console.ends_with(run.told)) << run.name << ": " << outcome.console;
    if (run.fault.call == seam_call::read) {
      EXPECT_TRUE(outcome.console.ends_with(summary_of_first_block + run.told)) << run.name;
    }
  }
}

TEST(RunWithFailingSystem, AFailedWriteOfTheOutputStopsTheReading) {
  // Forty blocks of input whose output fails at its first write, or at
  // its close: once a write has failed the run reads no more, and tells
  // the summary of what it took, then E3. A failure only at the close
  // comes after the whole input was read.
  const int disk = test::system_errors().front().system_error;
  std::string input;
  while (input.size() < 40 * reader_block_size) input += "abcdefghijklmnopqrstuvwxyz\a\r\n";
  const unsigned all_reads = static_cast<unsigned>(input.size() / reader_block_size) + 2;
  struct stopping_run {
    const char* name;
    planned_fault fault;
    bool threads;
    unsigned most_reads;  // the reads the run may make at most
  };
  const stopping_run runs[] = {
      {"the first write, on one thread", {seam_call::write, 1, disk}, false, 3},
      {"the first write, with threads", {seam_call::write, 1, disk}, true, all_reads / 2},
      {"the close, on one thread", {seam_call::close, 2, disk}, false, all_reads},
  };
  const std::string told = say("Ошибка записи файла 1A.TXT !\n");
  for (const stopping_run& run : runs) {
    const run_outcome outcome = run_refusing(input, 0, run.threads, run.fault);
    EXPECT_EQ(outcome.status, 1) << run.name;
    EXPECT_LE(outcome.reads, run.most_reads) << run.name;
    if (run.fault.call == seam_call::close) {
      EXPECT_GE(outcome.reads, all_reads - 1) << run.name << ": the whole input is read";
    }
    // The summary counts the replacements the report tells, and E3 ends it.
    const std::size_t summary = outcome.console.rfind(say("\nСделано "));
    ASSERT_NE(summary, std::string::npos) << run.name;
    const std::string head = outcome.console.substr(0, summary);
    long long told_replacements = 0;
    for (std::size_t at = head.find(say("Замена")); at != std::string::npos;
         at = head.find(say("Замена"), at + 1)) {
      ++told_replacements;
    }
    const std::string counts = " переносов и " + std::to_string(told_replacements) + " замен.";
    EXPECT_NE(outcome.console.find(say(counts), summary), std::string::npos) << run.name;
    EXPECT_TRUE(outcome.console.ends_with(told)) << run.name;
  }
}

TEST(RunResults, HoldTheStatusTheTotalsAndTheLimitTheRunUsed) {
  struct results_case {
    const char* name;
    std::vector<const char*> args;  // after the program's name
    int status;
    bool converted;
    filter_totals totals;
    std::int16_t limit;
    std::vector<told_cause> causes;  // the lines on standard error, by their parts
  };
  using enum cause_subject;
  const results_case cases[] = {
      {"a conversion", {"A.TXT", "3"}, 0, true, {2, 1, 8}, 3, {}},
      {"a length that wraps", {"A.TXT", "65539"}, 0, true, {2, 1, 8}, 3, {}},
      {"a negative length", {"A.TXT", "-2"}, 0, true, {8, 1, 8}, -2, {}},
      {"a bad length", {"A.TXT", "0"}, 1, false, {}, 0, {{length, run_cause::length_is_zero, 0}}},
      {"a length without digits", {"A.TXT", "x"}, 1, false, {}, 0,
       {{length, run_cause::length_has_no_digits, 0}}},
      {"a missing file", {"NONE.TXT", "3"}, 1, false, {}, 0, {{input, run_cause::system_error, ENOENT}}},
      {"an output in a folder that is not there", {"D/A.TXT", "3"}, 1, false, {}, 0,
       {{output, run_cause::output_folder_missing, ENOENT}}},
      {"a split character", {"U.TXT", "3"}, 0, true, {5, 0, 18}, 3,
       {{input, run_cause::split_in_plain_run, 0}}},
      {"no UTF-8 counted as characters", {"--utf8", "C.TXT", "80"}, 0, true, {0, 0, 2}, 80,
       {{input, run_cause::not_utf8_text, 0}}},
      {"the help asked for", {"--help"}, 0, false, {}, 0, {}},
      {"too few arguments", {"A.TXT"}, 1, false, {}, 0, {}},
  };
  for (const results_case& c : cases) {
    test::scratch_dir dir;
    test::write_file(dir / "A.TXT", "abcd\aef\r\n");
    // A UTF-8 text of eight two-byte letters, a break inside the first;
    // a byte that no UTF-8 has.
    test::write_file(dir / "U.TXT", "a\xd0\x90\xd0\x91\xd0\x92\xd0\x93\xd0\x94\xd0\x95\xd0\x96\xd0\x97\n");
    test::write_file(dir / "C.TXT", "\xff\n");
    std::filesystem::create_directory(dir / "D");
    test::write_file(dir / "D/A.TXT", "x\n");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    std::string text;
    console_stream console = test::memory_console(&text);
    std::vector<const char*> argv = {"rowcap"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back(nullptr);
    const run_results got =
        run_command(parse_command_line(static_cast<int>(argv.size() - 1), argv.data(), false), console);
    close_writer(console.out);
    std::filesystem::current_path(before);
    EXPECT_EQ(got.status, c.status) << c.name;
    EXPECT_EQ(got.converted, c.converted) << c.name;
    EXPECT_EQ(got.totals.break_count, c.totals.break_count) << c.name;
    EXPECT_EQ(got.totals.replace_count, c.totals.replace_count) << c.name;
    EXPECT_EQ(got.totals.longest_line, c.totals.longest_line) << c.name;
    EXPECT_EQ(got.line_limit, c.limit) << c.name;
    ASSERT_EQ(got.cause_count, c.causes.size()) << c.name;
    for (std::size_t i = 0; i < c.causes.size(); ++i) {
      EXPECT_EQ(got.causes[i].subject, c.causes[i].subject) << c.name << ", line " << i;
      EXPECT_EQ(got.causes[i].cause, c.causes[i].cause) << c.name << ", line " << i;
      EXPECT_EQ(got.causes[i].error, c.causes[i].error) << c.name << ", line " << i;
    }
  }
}

}  // namespace
