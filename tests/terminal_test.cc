// Runs the built program on a real pseudo-terminal and checks what the
// terminal receives: texts in the locale's character set, control bytes
// in caret notation, each message as soon as it is complete.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// What the program left on the terminal.
struct terminal_run {
  int status = -1;     // exit status, or -1 when it did not exit normally
  std::string screen;  // every byte the terminal received
};

// A program started on a fresh pseudo-terminal in raw mode, so that the
// bytes it writes arrive unchanged.
struct terminal_program {
  pid_t child = -1;  // the program's process
  int master = -1;   // the terminal's other side, read by the test
};

// Returns the program started with `args` in `dir`, with `environment` as
// its whole environment; with a `console_file`, its standard output goes
// into that file in `dir` and only standard error is on the terminal.
terminal_program start(const std::string& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment,
                       const char* console_file = nullptr) {
  terminal_program program;
  program.child = forkpty(&program.master, nullptr, nullptr, nullptr);
  if (program.child == 0) {
    termios mode{};
    tcgetattr(STDIN_FILENO, &mode);
    cfmakeraw(&mode);
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (console_file != nullptr) {
      const int fd = open(console_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) != STDOUT_FILENO) _exit(127);
      close(fd);
    }
    std::vector<char*> argv{const_cast<char*>("rowcap")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(ROWCAP_BINARY, argv.data(), envp.data());
    _exit(127);
  }
  return program;
}

// Returns up to `wanted` bytes, or what comes within `seconds`, from the
// terminal; an empty result means the program closed it.
std::string read_screen(int master, std::size_t wanted, int seconds) {
  std::string got;
  while (got.size() < wanted) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, seconds * 1000) <= 0) break;
    char chunk[4096];
    const ssize_t size = read(master, chunk, sizeof chunk);
    if (size <= 0) break;
    got.append(chunk, static_cast<std::size_t>(size));
  }
  return got;
}

// Returns everything the program still writes, and its exit status.
terminal_run finish(terminal_program& program, std::string screen) {
  terminal_run run;
  run.screen = std::move(screen) + read_screen(program.master, SIZE_MAX, 10);
  close(program.master);
  int status = 0;
  waitpid(program.child, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

// Returns the result of a whole run on a terminal.
terminal_run run_on_terminal(const std::string& dir, const std::vector<std::string>& args,
                             const std::vector<std::string>& environment,
                             const char* console_file = nullptr) {
  terminal_program program = start(dir, args, environment, console_file);
  return finish(program, "");
}

// Returns the environment of the Russian locale (or of `language`) in
// the character set `charset`, built into `dir`, or nothing where localedef cannot build it
// here.
std::vector<std::string> russian_locale(const test::scratch_dir& dir, const std::string& charset,
                                        const std::string& language = "ru_RU") {
  const std::string locales = dir / "locales";
  mkdir(locales.c_str(), 0755);
  const std::string locale = language + "." + charset;
  const std::string make = "localedef -i " + language + " -f " + charset + " " + locales + "/" +
                           locale + " >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) return {};
  return {"LOCPATH=" + locales, "LC_ALL=" + locale};
}

// Returns the environment of a locale in the KOI8-R character set, or
// nothing where localedef cannot build it here.
std::vector<std::string> koi8_locale(const test::scratch_dir& dir) {
  return russian_locale(dir, "KOI8-R");
}


const std::string banner = "rowcap 1.0: ограничение длины строк и удаление управляющих символов\n";

// The input of the cases below, and its console report in UTF-8 with the
// replaced bytes in caret notation: BEL, ESC, NUL and unit separator.
const std::string input("ab\a\x1b\0\x1f\n", 7);
std::string report(const std::string& name) {
  return banner + "Обработка файла " + name + "\nДлина стоки =3\n" +
         "Перенос строки 1\nЗамена в строке 1 символа ^G\n" +
         "Замена в строке 1 символа ^[\nЗамена в строке 1 символа ^@\n" +
         "Перенос строки 1\nЗамена в строке 1 символа ^_\n" +
         "\nСделано 2 переносов и 4 замен.\nМаксимальная длина строки 7 символов.\n";
}

TEST(Terminal, ShowsUtf8TextAndCaretsInAUtf8Locale) {
  for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C", "LC_ALL=POSIX"}) {
    test::scratch_dir dir;
    test::write_file(dir / "A.TXT", input);
    const terminal_run run = run_on_terminal(dir.path, {"A.TXT", "3"}, {locale});
    EXPECT_EQ(run.status, 0) << locale;
    EXPECT_EQ(run.screen, test::dos(report("A.TXT"))) << locale;
    EXPECT_EQ(test::read_file(dir / "1A.TXT"), test::dos("ab\n   \n \n")) << locale;
  }
}

TEST(Terminal, ShowsTheLocalesOwnCharacterSetAndNamesAsGiven) {
  test::scratch_dir dir;
  const std::vector<std::string> koi8 = koi8_locale(dir);
  if (koi8.empty()) GTEST_SKIP() << "localedef cannot build ru_RU.KOI8-R here";
  const std::string name = "файл.txt";  // a UTF-8 name: printed as given
  test::write_file(dir / name, input);
  const terminal_run run = run_on_terminal(dir.path, {name, "3"}, koi8);
  EXPECT_EQ(run.status, 0);
  const std::string before = report("").substr(0, report("").find("\nДлина"));
  const std::string after = report("").substr(before.size());
  EXPECT_EQ(run.screen,
            test::dos(test::convert(before, "KOI8-R") + name + test::convert(after, "KOI8-R")));
}

TEST(Terminal, ShowsControlBytesOfANameInCaretNotation) {
  // A name that would set the window title and clear the screen.
  const std::string name = "e\x1b]0;x\a\x1b[2J.txt";
  test::scratch_dir dir;
  test::write_file(dir / name, input);
  const terminal_run run = run_on_terminal(dir.path, {name, "3"}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, test::dos(report("e^[]0;x^G^[[2J.txt")));
  EXPECT_EQ(run.screen.find_first_of(std::string("\x1b\a", 2)), std::string::npos);
  EXPECT_TRUE(test::read_file(dir / (std::string("1") + name)).has_value());

  // Into a pipe the name goes as it is.
  const test::run_result piped = test::run_program(ROWCAP_BINARY, dir.path, {name, "3"});
  EXPECT_NE(piped.console.find(name), std::string::npos);
}

// Returns true when `screen` holds a byte from 80h to 9Fh, which an 8-bit
// terminal takes for a control code, or a UTF-8 character U+0080 to U+009F.
bool holds_c1_controls(const std::string& screen, bool utf8) {
  for (std::size_t at = 0; at < screen.size(); ++at) {
    const auto c = static_cast<unsigned char>(screen[at]);
    if (utf8 ? c == 0xC2 && at + 1 < screen.size() &&
                   static_cast<unsigned char>(screen[at + 1]) >= 0x80 &&
                   static_cast<unsigned char>(screen[at + 1]) <= 0x9F
             : c >= 0x80 && c <= 0x9F) {
      return true;
    }
  }
  return false;
}

// On a terminal whose character set has the C1 control codes, a name's
// codes show as their code points, in the report, on standard error and
// in a check's lines: 9Bh alone would start an escape sequence.
TEST(Terminal, ShowsC1ControlsOfANameAsCodePoints) {
  struct c1_case {
    const char* locale;          // the locale, or the set of one that localedef builds
    const char* built;           // the language localedef builds it from; null: the locale is there
    std::string name;            // the name as given
    std::string shown;           // as the terminal shows it
    bool utf8;                   // the terminal's set is UTF-8
  };
  const c1_case cases[] = {
      {"LC_ALL=C.UTF-8", nullptr, "a\xC2\x9B" "2J\xC2\x85.txt", "a<U+009B>2J<U+0085>.txt", true},
      {"LC_ALL=C.UTF-8", nullptr, "\xC2\x80\xC2\x9F\xC2\xA0.txt", "<U+0080><U+009F>\xC2\xA0.txt", true},
      {"ISO-8859-1", "en_US", "b\x9B" "2J\x80\xE9.txt", "b<U+009B>2J<U+0080>\xE9.txt", false},
      {"ISO-8859-5", "ru_RU", "c\x9B\xB0.txt", "c<U+009B>\xB0.txt", false},
  };
  for (const c1_case& c : cases) {
    test::scratch_dir dir;
    std::vector<std::string> environment = {c.locale};
    if (c.built != nullptr) {
      environment = russian_locale(dir, c.locale, c.built);
      if (environment.empty()) {
        std::cout << "localedef cannot build " << c.built << "." << c.locale << " here: skipped\n";
        continue;
      }
    }
    test::write_file(dir / c.name, input);
    // The report and a check's lines on the terminal.
    const terminal_run checked = run_on_terminal(dir.path, {"--check", c.name, "3"}, environment);
    EXPECT_EQ(checked.status, 2) << c.locale;
    EXPECT_FALSE(holds_c1_controls(checked.screen, c.utf8)) << c.locale << ": " << checked.screen;
    EXPECT_NE(checked.screen.find(c.shown + "\r\n"), std::string::npos) << c.locale;
    EXPECT_NE(checked.screen.find(c.shown + ":1: control byte ^G\n"), std::string::npos) << c.locale;
    // Standard error alone on the terminal, for a file that is missing.
    const std::string missing_name = "no" + c.name;
    const terminal_run missing = run_on_terminal(dir.path, {missing_name, "3"}, environment, "out.log");
    EXPECT_EQ(missing.status, 1) << c.locale;
    EXPECT_EQ(missing.screen, "rowcap: no" + c.shown + ": " + std::strerror(ENOENT) + "\n") << c.locale;
    // A pipe gets the name as it is.
    const test::run_result piped = test::run_program(ROWCAP_BINARY, dir.path, {c.name, "3"});
    EXPECT_NE(piped.console.find(c.name), std::string::npos) << c.locale;
  }
}

TEST(Terminal, TheCauseOfAFailureFollowsTheConsoleOnALineOfItsOwn) {
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", input);
  // The bad length's message has no line end: the cause starts a new line.
  const terminal_run bad = run_on_terminal(dir.path, {"A.TXT", "abc"}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.screen, test::dos(banner + "Неверно задана длина строки !") +
                            "\nrowcap: the line length abc has no digits\n");
  // A length with control bytes shows them in caret notation inside the sentence.
  const terminal_run bad_escape =
      run_on_terminal(dir.path, {"A.TXT", "\x1b[2J"}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(bad_escape.status, 1);
  EXPECT_EQ(bad_escape.screen, test::dos(banner + "Неверно задана длина строки !") +
                                   "\nrowcap: the line length ^[[2J has no digits\n");
  // A name with control bytes shows in caret notation there too.
  const std::string name = "no\x1b[2J.txt";
  const terminal_run missing = run_on_terminal(dir.path, {name, "3"}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.screen, test::dos(banner + "Ошибка открытия файла no^[[2J.txt !\n") +
                                "rowcap: no^[[2J.txt: " + std::strerror(ENOENT) + "\n");
}

TEST(Terminal, ShowsEachMessageAsSoonAsItIsComplete) {
  // The input is a named pipe nobody writes yet, so the program waits in
  // opening it, right after the banner.
  test::scratch_dir dir;
  ASSERT_EQ(mkfifo((dir / "A.TXT").c_str(), 0600), 0);
  terminal_program program = start(dir.path, {"A.TXT", "3"}, {"LC_ALL=C.UTF-8"});
  const std::string shown_banner = test::dos(banner);
  const std::string early = read_screen(program.master, shown_banner.size(), 10);
  EXPECT_EQ(early, shown_banner) << "the banner must show while the program waits";

  const int feed = open((dir / "A.TXT").c_str(), O_WRONLY);
  ASSERT_GE(feed, 0);
  ASSERT_EQ(write(feed, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(feed);
  const terminal_run run = finish(program, early);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, test::dos(report("A.TXT")));
}

TEST(Terminal, APipeStillGetsCp866AndRawBytesInAUtf8Locale) {
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", input);
  const char* previous = std::getenv("LC_ALL");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("LC_ALL", "C.UTF-8", 1);
  const test::run_result run = test::run_program(ROWCAP_BINARY, dir.path, {"A.TXT", "3"});
  if (previous != nullptr) {
    setenv("LC_ALL", saved.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  std::string raw = report("A.TXT");
  for (const auto& [caret, byte] : {std::pair{"^G", '\a'}, std::pair{"^[", '\x1b'},
                                    std::pair{"^@", '\0'}, std::pair{"^_", '\x1f'}}) {
    raw.replace(raw.find(caret), 2, 1, byte);
  }
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, test::dos(test::cp866(raw)));
}

// One run under a terminal whose requests for memory fail in turn.
struct memory_case {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> environment;
  const char* console_file = nullptr;  // standard output into this file, not the terminal
};

// Fails each request for memory of the run `c` in `dir`, one after
// another, from the start of main: the run is never ended by a signal. It
// converts the file byte for byte, or fails with status 1 and a cause on
// standard error.
void fail_each_request(const test::scratch_dir& dir, const memory_case& c) {
  const std::string expected_output = test::dos("ab\n   \n \n");
  const std::string mark = dir / "FAILED";
  const bool converts = c.args[0] == "A.TXT" && c.args[1] != "0";
  unsigned long request = 1;
  for (;; ++request) {
    unlink(mark.c_str());
    unlink((dir / "1A.TXT").c_str());
    std::vector<std::string> environment = c.environment;
    environment.push_back("LD_PRELOAD=" ROWCAP_FAIL_MALLOC_LIBRARY);
    environment.push_back("ROWCAP_TEST_FAIL_MALLOC=" + std::to_string(request));
    environment.push_back("ROWCAP_TEST_FAILED_MARK=" + mark);
    const terminal_run run = run_on_terminal(dir.path, c.args, environment, c.console_file);
    if (access(mark.c_str(), F_OK) != 0) break;  // past the program's last request
    ASSERT_NE(run.status, -1) << c.name << ": request " << request << " ended it by a signal";
    if (converts && run.status == 0) {
      EXPECT_EQ(test::read_file(dir / "1A.TXT"), expected_output)
          << c.name << ": request " << request;
    } else if (converts) {
      // Only memory can have failed, and no file is its cause: the last
      // line is "rowcap: CAUSE", with no name.
      EXPECT_EQ(run.status, 1) << c.name << ": request " << request;
      const std::size_t line = run.screen.rfind('\n', run.screen.size() - 2) + 1;
      const std::string last = run.screen.substr(line);
      EXPECT_TRUE(last.starts_with("rowcap: ") && last.find(": ", 8) == std::string::npos &&
                  last.ends_with("\n"))
          << c.name << ": request " << request << ": " << last;
    } else {
      EXPECT_EQ(run.status, 1) << c.name << ": request " << request;
      EXPECT_NE(run.screen.find("rowcap: "), std::string::npos)
          << c.name << ": request " << request << ": no cause on the terminal";
    }
    ASSERT_LT(request, 5000u) << c.name << ": no end to the requests";
  }
  std::cout << c.name << ": " << request - 1 << " requests failed in turn\n";
  EXPECT_GT(request, 2u) << c.name << ": the program asked for no memory at all";
}

TEST(Terminal, AFailedRequestForMemoryNeverAbortsTheRun) {
  // On a terminal in a UTF-8 locale, and with only standard error on the
  // terminal during a failure.
  if (test::sanitized) GTEST_SKIP() << "a sanitizer's runtime serves malloc itself";
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", input);
  for (const memory_case& c :
       {memory_case{"a run in C.UTF-8", {"A.TXT", "3"}, {"LC_ALL=C.UTF-8"}},
        memory_case{"a missing input, standard error alone on the terminal", {"NO.TXT", "3"},
                    {"LC_ALL=C.UTF-8"}, "LOG"}}) {
    fail_each_request(dir, c);
  }
}

TEST(Terminal, AFailedRequestForMemoryNeverAbortsTheRunInKoi8) {
  // The same in a KOI8-R locale, whose table is made from iconv's.
  if (test::sanitized) GTEST_SKIP() << "a sanitizer's runtime serves malloc itself";
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", input);
  const std::vector<std::string> koi8 = koi8_locale(dir);
  if (koi8.empty()) GTEST_SKIP() << "localedef cannot build ru_RU.KOI8-R here";
  for (const memory_case& c :
       {memory_case{"a run in ru_RU.KOI8-R", {"A.TXT", "3"}, koi8},
        memory_case{"a bad length in ru_RU.KOI8-R, standard error alone on the terminal",
                    {"A.TXT", "0"}, koi8, "LOG"}}) {
    fail_each_request(dir, c);
  }
}

TEST(Terminal, AFailedRequestForMemoryNeverAbortsTheRunInRussianUtf8) {
  // Where the C library has Russian texts for its errors, a translation
  // would load them, and a failed request on the way could end the run.
  if (test::sanitized) GTEST_SKIP() << "a sanitizer's runtime serves malloc itself";
  test::scratch_dir dir;
  const std::vector<std::string> russian = russian_locale(dir, "UTF-8");
  if (russian.empty()) GTEST_SKIP() << "localedef cannot build ru_RU.UTF-8 here";
  for (const memory_case& c :
       {memory_case{"a missing input in ru_RU.UTF-8", {"NO.TXT", "3"}, russian},
        memory_case{"a missing input in ru_RU.UTF-8, standard error alone on the terminal",
                    {"NO.TXT", "3"}, russian, "LOG"}}) {
    fail_each_request(dir, c);
  }
}

TEST(Terminal, TheSystemsCausesAreEnglishInARussianLocale) {
  // As the program's own causes are English, so are the system's, on a
  // terminal and in a file, whatever language the locale speaks.
  test::scratch_dir dir;
  const std::vector<std::string> russian = russian_locale(dir, "UTF-8");
  if (russian.empty()) GTEST_SKIP() << "localedef cannot build ru_RU.UTF-8 here";
  // The test itself never sets a locale: its texts are the C locale's.
  const std::string cause = std::string("rowcap: NO.TXT: ") + std::strerror(ENOENT) + "\n";
  const terminal_run on_terminal = run_on_terminal(dir.path, {"NO.TXT", "3"}, russian, "LOG");
  EXPECT_EQ(on_terminal.status, 1);
  EXPECT_EQ(on_terminal.screen, cause);
  test::run_setup setup;
  setup.environment = russian;
  const test::run_result in_file = test::run_program(ROWCAP_BINARY, dir.path, {"NO.TXT", "3"}, setup);
  EXPECT_EQ(in_file.status, 1);
  EXPECT_EQ(in_file.errors, cause);
}

TEST(ConsoleFifo, AFifoThatIsTheConsoleIsRefusedAsTheInput) {
  // `rowcap F 40 1<>F`, F a FIFO, once with a length and once without
  // one: the run would read its own report back from F and, as standard
  // output keeps a writer open, wait for ever. It is refused at once, not
  // a byte of the console reaches F, and no output is made.
  test::scratch_dir dir;
  ASSERT_EQ(mkfifo((dir / "F").c_str(), 0600), 0);
  // Held open by the test, so that what the program leaves in F stays.
  const int held = open((dir / "F").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  for (const char* length : {"40", "abc"}) {
    test::run_setup setup;
    setup.console = test::console_kind::read_write_file;
    setup.console_file = "F";
    setup.locale = "C";
    setup.time_limit = 10;
    const test::run_result run = test::run_program(ROWCAP_BINARY, dir.path, {"F", length}, setup);
    EXPECT_EQ(run.status, 1) << length;
    EXPECT_EQ(run.errors, "rowcap: F: is the file the console is written to\n") << length;
    char left[64];
    EXPECT_EQ(read(held, left, sizeof left), -1) << length << ": bytes were written into F";
    EXPECT_EQ(access((dir / "1F").c_str(), F_OK), -1) << length << ": an output was made";
  }
  close(held);
}

TEST(Terminal, ACharacterSetThatCannotBeHadIsToldOnce) {
  // A locale that is not there leaves the one the program started in,
  // whose texts show as UTF-8: standard error says so once, after the
  // banner, and the run goes on.
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", input);
  const terminal_run run =
      run_on_terminal(dir.path, {"A.TXT", "3"}, {"LC_ALL=xx_NO.KOI8-R"});
  EXPECT_EQ(run.status, 0);
  const std::string notice =
      "rowcap: the locale that the environment names cannot be set, so the texts are shown in "
      "UTF-8\n";
  const std::string shown = test::dos(report("A.TXT"));
  const std::string shown_banner = test::dos(banner);
  EXPECT_EQ(run.screen, shown_banner + notice + shown.substr(shown_banner.size()));
}

}  // namespace
