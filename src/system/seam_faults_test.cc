// The streams when the system's calls fail, through the tests' plan of
// failures: each system's errors take the back end's own way, and become
// the errnos the program reports.
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fault_plan.h"
#include "stream_test_support.h"
#include "test_support.h"
#include "system/system.h"
#include "textio/text_streams.h"
#include "threads/thread_start.h"

namespace {

// Each case runs twice, once against the input's open and once against the output's, so a system
// error whose errno differs between the two paths is caught.
TEST(SeamFaults, EverySystemErrorOfAnOpenBecomesItsErrno) {
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", "abc\n");
  for (const test::system_error_case& c : test::system_errors()) {
    {
      test::planned_failure failing(seam_call::open_input, 1, c.system_error);
      text_reader reader;
      EXPECT_FALSE(open_test_reader(reader, dir / "A.TXT")) << c.system_error;
      EXPECT_EQ(reader.error, c.error) << c.system_error;
      // A refusal names only the program's own guards. The back end sets it to none before it asks
      // for the injected failure, so the errno alone must carry the cause.
      EXPECT_EQ(reader.refused, refusal::none) << c.system_error;
    }
    {
      text_reader input;
      file_identity input_identity;
      ASSERT_TRUE(open_test_reader(input, dir / "A.TXT", &input_identity));
      // The plan comes after the input is open, because create_writer needs the identity which
      // that open fills in.
      test::planned_failure failing(seam_call::open_output, 1, c.system_error);
      text_writer writer;
      EXPECT_FALSE(create_writer(writer, (dir / "1A.TXT").c_str(), input_identity, {})) << c.system_error;
      EXPECT_EQ(writer.error, c.error) << c.system_error;
      // The failure is answered before the system is asked to create anything, so no file may be
      // left behind, not even an empty one.
      EXPECT_FALSE(test::read_file(dir / "1A.TXT").has_value()) << c.system_error;
    }
  }
}

TEST(SeamFaults, AnOutputRefusedOnceOpenIsRemovedWhereTheRunMadeIt) {
  // A failure after the output was opened, before a byte of it changed:
  // a file the run created is removed, one that was there is kept.
  const test::system_error_case disk = test::system_errors().front();
  for (const bool existed : {false, true}) {
    test::scratch_dir dir;
    test::write_file(dir / "A.TXT", "abc\n");
    if (existed) test::write_file(dir / "1A.TXT", "old");
    text_reader input;
    file_identity input_identity;
    ASSERT_TRUE(open_test_reader(input, dir / "A.TXT", &input_identity));
    // The open itself is let through and only the look at the file fails. Where the back end looks
    // before it opens, as on DOS, there is nothing to remove and the same result must hold.
    test::planned_failure failing(seam_call::output_checks, 1, disk.system_error);
    text_writer writer;
    EXPECT_FALSE(create_writer(writer, (dir / "1A.TXT").c_str(), input_identity, {})) << existed;
    EXPECT_EQ(writer.error, disk.error) << existed;
    // A missing file reads as nullopt, so an empty leftover would fail the first round, and an
    // emptied "old" the second.
    EXPECT_EQ(test::read_file(dir / "1A.TXT"),
              existed ? std::optional<std::string>("old") : std::nullopt) << existed;
  }
}

TEST(SeamFaults, AFailedReadEndsTheDataAfterTheBlocksBeforeIt) {
  test::scratch_dir dir;
  // Two full blocks and 100 bytes put the failing second read in the middle: one block comes
  // before it, and data that must not arrive comes after.
  const std::string text(reader_block_size * 2 + 100, 'x');
  test::write_file(dir / "A.TXT", text);
  const test::system_error_case disk = test::system_errors().front();
  text_reader reader;
  ASSERT_TRUE(open_test_reader(reader, dir / "A.TXT"));
  test::planned_failure failing(seam_call::read, 2, disk.system_error);
  EXPECT_EQ(drain(reader), text.substr(0, reader_block_size));
  // Exactly two uses show that the reader does not try again once a read has failed.
  EXPECT_EQ(test::uses_of(seam_call::read), 2u);
  EXPECT_FALSE(close_reader(reader));
  EXPECT_EQ(reader.error, disk.error);
}

TEST(SeamFaults, AFailedWriteOrCloseFailsTheWriter) {
  const test::system_error_case disk = test::system_errors().front();
  for (const seam_call call : {seam_call::write, seam_call::close}) {
    test::scratch_dir dir;
    test::write_file(dir / "A.TXT", "abc\n");
    text_reader input;
    file_identity input_identity;
    ASSERT_TRUE(open_test_reader(input, dir / "A.TXT", &input_identity));
    text_writer writer;
    ASSERT_TRUE(create_writer(writer, (dir / "1A.TXT").c_str(), input_identity, {}));
    // Planned only now, so that opening the two files is over before any failure can strike.
    test::planned_failure failing(call, 1, disk.system_error);
    write_all(writer, "abc\n");
    EXPECT_FALSE(close_writer(writer)) << static_cast<int>(call);
    EXPECT_EQ(writer.error, disk.error) << static_cast<int>(call);
    // A failed call is not repeated through the seam. On DOS close_file does close the handle a
    // second time, but without asking the hook, so the count stays 1.
    EXPECT_EQ(test::uses_of(call), 1u) << static_cast<int>(call);
  }
}

TEST(SeamFaults, AConsoleWriteThatFailsFailsTheConsole) {
  test::scratch_dir dir;
  test::write_file(dir / "LOG", "");
  text_reader log;
  ASSERT_TRUE(open_test_reader(log, dir / "LOG"));
  const test::system_error_case disk = test::system_errors().front();
  // A descriptor opened for reading will do as the console, since the injected error is returned
  // before any byte is written to it.
  console_stream console = open_console(log.file.fd);
  test::planned_failure failing(seam_call::console_write, 1, disk.system_error);
  print_message(console, to_message("abc\n"));
  EXPECT_FALSE(flush_writer(console.out));
  EXPECT_TRUE(console_failed(console));
  EXPECT_EQ(console.out.error, disk.error);
}

// Every call of the seam asks the hook once for itself, and for no other
// call: a console write is not a file write too, and an output's open is
// the open and its look at the file.
TEST(SeamFaults, EachCallAsksTheHookOnceForItselfAlone) {
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", "abc\n");
  const std::string input_name = dir / "A.TXT";
  const std::string output_name = dir / "1A.TXT";
  int input = -1;
  int output = -1;
  struct call_case {
    const char* name;                        // what is done
    std::function<void()> act;               // does it once
    std::vector<seam_call> asked;            // the calls it asks for, once each
  };
  // The order matters: the cases share `input` and `output`, so the opens come first and the close
  // follows both writes.
  const std::vector<call_case> cases = {
      {"open an input",
       [&] {
         file_identity identity;
         refusal why = refusal::none;
         // A failed ASSERT leaves only this lambda, so the loop still goes on to the next case.
         ASSERT_EQ(open_input_file(input_name.c_str(), input, identity, why), 0);
       },
       {seam_call::open_input}},
      {"open an output",
       [&] {
         refusal why = refusal::none;
         // Empty identities are not known, so same_file matches neither and no guard refuses the
         // output.
         ASSERT_EQ(open_output_file(output_name.c_str(), {}, {}, output, why), 0);
       },
       {seam_call::open_output, seam_call::output_checks}},
      {"read",
       [&] {
         unsigned char bytes[8];
         std::size_t got = 0;
         ASSERT_EQ(read_file_bytes(input, bytes, sizeof bytes, got), 0);
         EXPECT_EQ(got, 4u);
       },
       {seam_call::read}},
      {"write",
       [&] {
         const unsigned char bytes[] = {'x', 'y'};
         ASSERT_EQ(write_file_bytes(output, bytes, sizeof bytes), 0);
       },
       {seam_call::write}},
      {"write to the console",
       [&] {
         console_device device = console_device_on(output, true);
         const unsigned char bytes[] = {'z'};
         ASSERT_EQ(write_console(device, bytes, sizeof bytes), 0);
       },
       {seam_call::console_write}},
      {"close", [&] { ASSERT_EQ(close_file(output), 0); }, {seam_call::close}},
      {"start a thread",
       [&] {
         std::thread thread;
         ASSERT_TRUE(start_thread(thread, [](void*) {}, nullptr));
         // Joined here because destroying a std::thread that is still joinable ends the process.
         thread.join();
       },
       {seam_call::thread_start}},
  };
  // Counted from the last enumerator, 7 + 1 = 8, so a call added after console_write would go
  // unchecked.
  constexpr int calls = static_cast<int>(seam_call::console_write) + 1;
  for (const call_case& c : cases) {
    test::clear_failures();
    c.act();
    for (int call = 0; call < calls; ++call) {
      bool expected = false;
      // For "open an output" this is true for calls 1 and 2, and the other six must show no use.
      for (const seam_call asked : c.asked) expected |= static_cast<int>(asked) == call;
      EXPECT_EQ(test::uses_of(static_cast<seam_call>(call)), expected ? 1u : 0u)
          << c.name << ", call " << call;
    }
  }
  close_file(input);
  // "xy" came from the file write and "z" from the console write, which continued at the same
  // descriptor's position.
  EXPECT_EQ(test::read_file(dir / "1A.TXT"), "xyz");
}

}  // namespace
