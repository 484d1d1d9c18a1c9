// Runs the built program in a scratch folder and checks, byte for byte,
// what it prints, which files it leaves and the exit status.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "filter_model.h"
#include "test_support.h"
#include "system/block_sizes.h"

namespace {

// Returns a console text as the program writes it: CP866, CR LF.
std::string say(const std::string& utf8) { return test::dos(test::cp866(utf8)); }

const std::string banner =
    say("rowcap 1.0: ограничение длины строк и удаление управляющих символов\n");

const std::string help =
    say("Программа предназначена для ограничения длины строки \n"
        "в текстовом  файле  и  удаления управляющих символов.\n"
        "Формат : <rowcap> <file> <len> [<S>]\n"
        "<rowcap> = имя программы;\n"
        "<file> = имя файла-источника;\n"
        "<len>  = длина строки;\n"
        "<S>    = сохранять разделители страниц ( CHR(12) ).\n"
        "Преобразование в файл \"1\"+<file>\n");

const std::string bad_length = say("Неверно задана длина строки !");

// The lines that --help adds to the help on the options.
const std::string help_options = say(
    "--utf8 перед <file>: длина в символах UTF-8, а не в байтах.\n"
    "--check перед <file>: только проверка, файл не пишется; код 2, если есть что менять.\n"
    "- вместо <file>: из стандартного ввода в стандартный вывод, отчет в поток ошибок.\n"
    "-- перед <file>: конец параметров, дальше всегда имя файла.\n") +
    say("--width перед <file>: длина в клетках экрана (иероглиф - две клетки).\n");

// Returns the line on standard error of an option after the file's name.
std::string misplaced(const std::string& option) {
  return "rowcap: " + option + ": options come before the file's name; it was not used\n";
}

// A UTF-8 text whose start holds enough characters of two bytes to be
// taken for one, and the same words in CP866.
const std::string russian_utf8 = "Привет мир, как дела\n";
const std::string russian_cp866 = test::cp866(russian_utf8);

// Returns `name` as a report in a file or a pipe shows it: byte for byte
// where names are bytes; where they are Unicode, in CP866, with each
// character that CP866 lacks as <U+XXXX> (here those that the tables'
// names hold).
std::string in_report(const std::string& name) {
  if (!test::lacks(test::feature::utf16_names).empty()) return name;
  std::string shown = name;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\u00B9", "<U+00B9>"},
                                 {"\u00B3", "<U+00B3>"},
                                 {"\xED\xA0\x80", "<U+D800>"}}) {
    for (std::size_t at = shown.find(from); at != std::string::npos; at = shown.find(from, at)) {
      shown.replace(at, from.size(), to);
    }
  }
  return test::cp866(shown);
}

// Returns the message for a file that cannot be opened; the name is
// printed as the report shows it.
std::string open_failed(const std::string& name) {
  return say("Ошибка открытия файла ") + in_report(name) + say(" !\n");
}

std::string write_failed(const std::string& name) {
  return say("Ошибка записи файла ") + in_report(name) + say(" !\n");
}

std::string read_failed(const std::string& name) {
  return say("Ошибка чтения файла ") + in_report(name) + say(" !\n");
}

// Returns the two start-report lines.
std::string start(const std::string& name, const std::string& limit) {
  return say("Обработка файла ") + in_report(name) + say("\nДлина стоки =" + limit + "\n");
}

// Returns the two summary lines.
std::string summary(long breaks, long replacements, long longest) {
  return say("\nСделано " + std::to_string(breaks) + " переносов и " +
             std::to_string(replacements) + " замен.\nМаксимальная длина строки " +
             std::to_string(longest) + " символов.\n");
}

std::string broke(long line) { return say("Перенос строки " + std::to_string(line) + "\n"); }

std::string replaced(long line, char c) {
  return say("Замена в строке " + std::to_string(line) + " символа ") + c + "\r\n";
}

// Returns the result of running the program with `args` in `dir`.
test::run_result run_rowcap(const std::string& dir, const std::vector<std::string>& args,
                            test::console_kind console = test::console_kind::pipe) {
  return test::run_program(ROWCAP_BINARY, dir, args, console);
}

// Returns the names in `dir`, links included, in UTF-8.
std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::u8string name = entry.path().filename().u8string();
    names.insert(std::string(name.begin(), name.end()));
  }
  return names;
}

// Makes the folder `path`, removing a file of that name first.
void make_folder(const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
}

using file_list = std::vector<std::pair<std::string, std::string>>;

// Returns the drive letter of the scratch folders, where names have drives.
std::string scratch_drive() {
  return std::filesystem::temp_directory_path().string().substr(0, 1);
}

struct run_case {
  const char* name;                                   // what the case shows
  file_list files;                                    // files made before the run
  std::vector<std::string> args;                      // arguments after the program name
  std::string console;                                // expected standard output
  int status;                                         // expected exit status
  file_list after;                                    // files expected after the run
  std::function<void(const test::scratch_dir&)> prepare = nullptr;  // further set-up
  test::run_setup setup = {};                         // where the console goes, limits
  std::vector<test::feature> needs = {};              // what the system must have for the case
  std::string errors = {};                            // standard error whole, in the C locale; empty: one "rowcap: " line on a failure, none otherwise
};

// Stands for the system's own cause at the end of `errors`, where systems
// differ in it: only what comes before is compared.
const std::string any_cause = "(the system's)\n";

// The system's texts for its errors, in the C locale.
const std::string missing = std::strerror(ENOENT);
const std::string full = std::strerror(ENOSPC);
const std::string not_a_length = " is 0 once taken modulo 65536\n";
const std::string length_is_called = "rowcap: the line length ";
// The cause of an output in a folder that is not there.
const std::string whole_path =
    "its folder does not exist: the output's name puts 1 before the whole path\n";

// Returns a set-up with the console sent to the file `name`, emptied
// first, or appended to when `append`.
test::run_setup console_to(const char* name, bool append = false) {
  test::run_setup setup;
  setup.console = append ? test::console_kind::append_file : test::console_kind::file;
  setup.console_file = name;
  return setup;
}

// Returns a set-up with standard output on /dev/full.
test::run_setup from_full_device() {
  test::run_setup setup;
  setup.console = test::console_kind::full_device;
  return setup;
}

// Returns a set-up that lets the program write files of `bytes` at most.
test::run_setup file_size_limit(long long bytes) {
  test::run_setup setup;
  setup.file_size_limit = bytes;
  return setup;
}

// An input of 300 short lines, and what the first `bytes` of its output are.
const std::string ten_letters = [] {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "abcdefghij\n";
  return text;
}();
std::string ten_letters_out(std::size_t bytes) { return test::dos(ten_letters).substr(0, bytes); }

// The input of the main-path cases and what it becomes with limit 5.
const std::string sample = "abcdefg\r\n\tX\r\nq\aw\fz\r\n";
const std::string sample_out_kept = test::dos("abcd\nefg\n        \nX\nq w\f\nz\n");
const std::string sample_out_replaced = test::dos("abcd\nefg\n        \nX\nq w \nz\n");

// Returns names that open a Windows device in every folder: each device,
// in other cases, with extensions, dots and blanks behind it, and in a
// folder, whether that folder exists or not.
std::vector<std::string> device_names() {
  return {"NUL", "nul", "NUL.TXT", "NUL ", "x\\NUL", "AUX", "COM1", "PRN", "LPT1", "CON",
          "CONIN$", "conout$", "COM0", "COM9", "LPT0", "lpt9", "COM\u00B9", "LPT\u00B3",
          "con.txt", "AUX.", "NUL . ", "PRN.DOC ", "COM2 .TXT", "sub\\AUX.DOC",
          "no\\such\\folder\\CON.TXT"};
}

// Returns names in the namespace of devices, which reach disks, volumes,
// pipes and ports rather than files, in either separator and any case.
std::vector<std::string> namespace_names() {
  return {R"(\\.\PhysicalDrive0)", R"(\\.\C:)", R"(\\.\pipe\x)", R"(\\.\COM10)",
          R"(\\.\GLOBALROOT\Device\Null)", "//./physicaldrive0", R"(\\?\GLOBALROOT\Device\Null)",
          "//?/globalroot/device/null", R"(\\?\PhysicalDrive0)", R"(\??\GLOBALROOT\Device\Null)"};
}

std::vector<run_case> cases() {
  const std::string tail = summary(0, 0, 0);
  const std::string drive = scratch_drive();
  std::vector<run_case> all = {
      {"no_arguments", {}, {}, banner + help, 1, {}},
      {"asked_for_help", {}, {"--help"}, banner + help + help_options, 0, {}},
      {"asked_for_the_version", {}, {"--version"},
       say("rowcap " ROWCAP_VERSION "\n") +
           say("Unicode 15.0: --utf8 counts grapheme clusters, --width their cells\n"),
       0, {}},
      {"utf8_asked_for_the_version", {}, {"--utf8", "--version"},
       say("rowcap " ROWCAP_VERSION "\n") +
           say("Unicode 15.0: --utf8 counts grapheme clusters, --width their cells\n"),
       0, {}},
      {"one_other_argument", {}, {"-h"}, banner + help, 1, {}},
      // Where programs take /? for their help this one does too; elsewhere
      // it is one argument, too few.
      {"slash_question_alone", {}, {"/?"},
       banner + help + (test::lacks(test::feature::slash_help).empty() ? help_options : ""),
       test::lacks(test::feature::slash_help).empty() ? 0 : 1, {}},
      // --utf8 goes first, and what follows it reads as without it.
      {"utf8_asked_for_help", {}, {"--utf8", "--help"}, banner + help + help_options, 0, {}},
      {"utf8_alone_is_too_few", {}, {"--utf8"}, banner + help, 1, {}},
      {"utf8_and_one_argument", {{"A.TXT", "x\n"}}, {"--utf8", "A.TXT"}, banner + help, 1,
       {{"A.TXT", "x\n"}}},
      {"utf8_missing_input_before_bad_length", {}, {"--utf8", "NO.TXT", "abc"},
       banner + open_failed("NO.TXT"), 1, {}},
      {"utf8_length_zero", {{"A.TXT", "x\n"}}, {"--utf8", "A.TXT", "0"}, banner + bad_length, 1,
       {{"A.TXT", "x\n"}}},
      {"utf8_after_the_file_is_the_length", {{"A.TXT", "x\n"}}, {"A.TXT", "--utf8"},
       banner + bad_length, 1, {{"A.TXT", "x\n"}}, nullptr, {}, {},
       misplaced("--utf8") + "rowcap: the line length --utf8 has no digits\n"},
      {"utf8_after_double_dash_is_a_file_named_so", {}, {"--utf8", "--", "--utf8", "5"},
       banner + open_failed("--utf8"), 1, {}},
      {"utf8_counts_characters_with_the_flag", {{"U.TXT", "Привет\fмир\n"}},
       {"--utf8", "U.TXT", "4", "S"},
       banner + start("U.TXT", "4") + broke(1) + broke(1) + summary(2, 0, 11), 0,
       {{"1U.TXT", "При\r\nвет\f\r\nмир\r\n"}}},
      {"utf8_flag_only_as_the_last_of_three", {{"U.TXT", "я\fя\n"}},
       {"--utf8", "U.TXT", "9", "S", "x"},
       banner + start("U.TXT", "9") + replaced(1, '\f') + summary(0, 1, 4), 0,
       {{"1U.TXT", "я я\r\n"}}},
      // The warnings at the end of a run whose text and counting differ.
      {"plain_run_that_split_utf8_says_so", {{"U.TXT", russian_utf8}}, {"U.TXT", "4"},
       banner + start("U.TXT", "4") + broke(1) + broke(1) + broke(1) + broke(1) + broke(1) +
           broke(1) + broke(1) + broke(1) + broke(1) + summary(9, 0, 37),
       0,
       {{"1U.TXT",
         "\xD0\x9F\xD1\r\n\x80\xD0\xB8\xD0\r\n\xB2\xD0\xB5\xD1\r\n\x82 \xD0\xBC\r\n\xD0\xB8"
         "\xD1\x80\r\n, \xD0\xBA\r\n\xD0\xB0\xD0\xBA\r\n \xD0\xB4\xD0\r\n\xB5\xD0\xBB\xD0\r\n"
         "\xB0\r\n"}},
       nullptr, {}, {},
       "rowcap: U.TXT: a line break fell inside a UTF-8 character; --utf8 counts characters\n"},
      {"plain_run_on_unsplit_utf8_is_silent", {{"U.TXT", russian_utf8}}, {"U.TXT", "80"},
       banner + start("U.TXT", "80") + summary(0, 0, 37), 0, {{"1U.TXT", test::dos(russian_utf8)}}},
      {"plain_run_on_split_cp866_is_silent", {{"C.TXT", russian_cp866}}, {"C.TXT", "4"},
       banner + start("C.TXT", "4") + broke(1) + broke(1) + broke(1) + broke(1) + broke(1) +
           summary(5, 0, 21),
       0,
       {{"1C.TXT",
         "\x8F\xE0\xA8\r\n\xA2\xA5\xE2 \r\n\xAC\xA8\xE0,\r\n \xAA\xA0\xAA\r\n \xA4\xA5\xAB\r\n"
         "\xA0\r\n"}}},
      {"utf8_run_on_cp866_says_so", {{"C.TXT", russian_cp866}}, {"--utf8", "C.TXT", "80"},
       // Its letters from 80h to BFh took no column: 8 are left on the line.
       banner + start("C.TXT", "80") + summary(0, 0, 8), 0, {{"1C.TXT", test::dos(russian_cp866)}},
       nullptr, {}, {},
       "rowcap: C.TXT: not UTF-8 text; --utf8 counted bytes 80h to BFh as no column\n"},
      // A character is what a reader sees: an accent stays with its
      // letter, and --width counts the cells of a wide one.
      {"utf8_keeps_an_accent_with_its_letter", {{"COMB.TXT", "e\u0301e\u0301e\u0301e\u0301\n"}},
       {"--utf8", "COMB.TXT", "3"}, banner + start("COMB.TXT", "3") + broke(1) + summary(1, 0, 5), 0,
       {{"1COMB.TXT", "e\u0301e\u0301\r\ne\u0301e\u0301\r\n"}}},
      {"width_counts_cells", {{"CJK.TXT", "日本語日本語日本語\n"}}, {"--width", "CJK.TXT", "5"},
       banner + start("CJK.TXT", "5") + broke(1) + broke(1) + broke(1) + broke(1) +
           summary(4, 0, 19),
       0, {{"1CJK.TXT", "日本\r\n語日\r\n本語\r\n日本\r\n語\r\n"}}},
      {"width_with_the_flag", {{"W.TXT", "日\f本\a\n"}}, {"--width", "W.TXT", "3", "S"},
       banner + start("W.TXT", "3") + broke(1) + broke(1) + replaced(1, '\a') + summary(2, 1, 7), 0,
       {{"1W.TXT", "日\r\n\f本\r\n \r\n"}}},
      {"width_asked_for_help", {}, {"--width", "--help"}, banner + help + help_options, 0, {}},
      {"width_alone_is_too_few", {}, {"--width"}, banner + help, 1, {}},
      {"width_after_utf8_is_an_option_too", {}, {"--utf8", "--width", "5"}, banner + help, 1, {}},
      {"width_run_on_cp866_says_so", {{"C.TXT", russian_cp866}}, {"--width", "C.TXT", "80"},
       banner + start("C.TXT", "80") + summary(0, 0, 8), 0, {{"1C.TXT", test::dos(russian_cp866)}},
       nullptr, {}, {},
       "rowcap: C.TXT: not UTF-8 text; --utf8 counted bytes 80h to BFh as no column\n"},
      {"utf8_run_on_ascii_is_silent", {{"A.TXT", "plain words\n"}}, {"--utf8", "A.TXT", "80"},
       banner + start("A.TXT", "80") + summary(0, 0, 12), 0, {{"1A.TXT", "plain words\r\n"}}},
      {"help_flag_as_a_file_name", {}, {"--", "--help", "5"}, banner + open_failed("--help"), 1, {}},
      {"one_argument", {{"A.TXT", "x\n"}}, {"A.TXT"}, banner + help, 1, {{"A.TXT", "x\n"}}},
      {"missing_input", {}, {"NO.TXT", "10"}, banner + open_failed("NO.TXT"), 1, {}, nullptr, {}, {},
       "rowcap: NO.TXT: " + missing + "\n"},
      {"missing_input_before_bad_length", {}, {"NO.TXT", "abc"}, banner + open_failed("NO.TXT"),
       1, {}},
      {"empty_input_name", {}, {"", "10"}, banner + open_failed(""), 1, {}, nullptr, {}, {},
       "rowcap: \"\": " + missing + "\n"},
      {"length_zero", {{"A.TXT", "x\n"}}, {"A.TXT", "0"}, banner + bad_length, 1,
       {{"A.TXT", "x\n"}}},
      {"length_no_digits", {{"A.TXT", "x\n"}}, {"A.TXT", "abc"}, banner + bad_length, 1,
       {{"A.TXT", "x\n"}}},
      {"length_empty", {{"A.TXT", "x\n"}}, {"A.TXT", ""}, banner + bad_length, 1,
       {{"A.TXT", "x\n"}}, nullptr, {}, {}, "rowcap: the line length \"\" has no digits\n"},
      {"length_without_digits", {{"A.TXT", "x\n"}}, {"A.TXT", "-x5"}, banner + bad_length, 1,
       {{"A.TXT", "x\n"}}, nullptr, {}, {}, "rowcap: the line length -x5 has no digits\n"},
      {"length_zero_with_text", {{"A.TXT", "x\n"}}, {"A.TXT", " 0x"}, banner + bad_length, 1,
       {{"A.TXT", "x\n"}}, nullptr, {}, {}, length_is_called + " 0x" + not_a_length},
      {"length_65536_keeps_old_output",
       {{"A.TXT", "x\n"}, {"1A.TXT", "old"}},
       {"A.TXT", "65536"},
       banner + bad_length,
       1,
       {{"A.TXT", "x\n"}, {"1A.TXT", "old"}},
       nullptr,
       {},
       {},
       length_is_called + "65536" + not_a_length},
      {"main_path_with_flag",
       {{"A.TXT", sample}},
       {"A.TXT", "5", "S"},
       banner + start("A.TXT", "5") + broke(1) + broke(2) + replaced(3, '\a') + broke(3) +
           summary(3, 1, 8),
       0,
       {{"A.TXT", sample}, {"1A.TXT", sample_out_kept}}},
      {"main_path_without_flag",
       {{"A.TXT", sample}},
       {"A.TXT", "5"},
       banner + start("A.TXT", "5") + broke(1) + broke(2) + replaced(3, '\a') +
           replaced(3, '\f') + broke(3) + summary(3, 2, 8),
       0,
       {{"A.TXT", sample}, {"1A.TXT", sample_out_replaced}}},
      {"flag_lower_case", {{"A.TXT", "a\fb\n"}}, {"A.TXT", "10", "s"},
       banner + start("A.TXT", "10") + summary(0, 0, 4), 0, {{"1A.TXT", "a\fb\r\n"}}},
      {"flag_word", {{"A.TXT", "a\fb\n"}}, {"A.TXT", "10", "save"},
       banner + start("A.TXT", "10") + summary(0, 0, 4), 0, {{"1A.TXT", "a\fb\r\n"}}},
      {"flag_other_letter", {{"A.TXT", "a\fb\n"}}, {"A.TXT", "10", "X"},
       banner + start("A.TXT", "10") + replaced(1, '\f') + summary(0, 1, 4), 0,
       {{"1A.TXT", "a b\r\n"}}},
      {"flag_not_last_of_three", {{"A.TXT", "a\fb\n"}}, {"A.TXT", "10", "S", "more"},
       banner + start("A.TXT", "10") + replaced(1, '\f') + summary(0, 1, 4), 0,
       {{"1A.TXT", "a b\r\n"}}},
      {"flag_empty", {{"A.TXT", "a\fb\n"}}, {"A.TXT", "10", ""},
       banner + start("A.TXT", "10") + replaced(1, '\f') + summary(0, 1, 4), 0,
       {{"1A.TXT", "a b\r\n"}}},
      {"length_with_trailing_text", {{"A.TXT", "abcdefghijklmn\n"}}, {"A.TXT", "12abc"},
       banner + start("A.TXT", "12") + broke(1) + summary(1, 0, 15), 0,
       {{"1A.TXT", "abcdefghijk\r\nlmn\r\n"}}},
      {"length_with_plus", {{"A.TXT", "abc\n"}}, {"A.TXT", " +12"},
       banner + start("A.TXT", "12") + summary(0, 0, 4), 0,
       {{"1A.TXT", "abc\r\n"}}},
      {"length_negative", {{"A.TXT", "ab\n"}}, {"A.TXT", "-5"},
       banner + start("A.TXT", "-5") + broke(1) + broke(1) + broke(2) + summary(3, 0, 3), 0,
       {{"1A.TXT", "\r\na\r\nb\r\n\r\n"}}},
      {"length_wraps_at_65536", {{"A.TXT", "abc\n"}}, {"A.TXT", "65539"},
       banner + start("A.TXT", "3") + broke(1) + summary(1, 0, 4), 0,
       {{"1A.TXT", "ab\r\nc\r\n"}}},
      {"length_wraps_to_negative", {{"A.TXT", ""}}, {"A.TXT", "40000"},
       banner + start("A.TXT", "-25536") + tail, 0, {{"1A.TXT", ""}}},
      {"existing_output_overwritten", {{"A.TXT", "new\n"}, {"1A.TXT", std::string(2000, 'o')}},
       {"A.TXT", "10"}, banner + start("A.TXT", "10") + summary(0, 0, 4), 0,
       {{"1A.TXT", "new\r\n"}}},
      {"empty_input", {{"A.TXT", ""}}, {"A.TXT", "10"}, banner + start("A.TXT", "10") + tail, 0,
       {{"1A.TXT", ""}}},
      {"ctrl_z_ends_data", {{"A.TXT", "ab\r\n\x1a" "cd\r\n"}}, {"A.TXT", "10"},
       banner + start("A.TXT", "10") + summary(0, 0, 3), 0, {{"1A.TXT", "ab\r\n"}}},
      {"bare_line_feeds_and_lone_cr", {{"A.TXT", "a\rb\nc\r\r\n"}}, {"A.TXT", "10"},
       banner + start("A.TXT", "10") + summary(0, 0, 3), 0, {{"1A.TXT", "ab\r\nc\r\n"}}},
      {"cp866_text_passes", {{"A.TXT", test::cp866("Привет, мир!\n")}}, {"A.TXT", "80"},
       banner + start("A.TXT", "80") + summary(0, 0, 13), 0,
       {{"1A.TXT", test::dos(test::cp866("Привет, мир!\n"))}}},
      {"directory_input", {}, {".", "10"}, banner + open_failed("."), 1, {}, nullptr, {}, {},
       "rowcap: .: is a directory\n"},
      {"unreadable_input", {{"A.TXT", "x\n"}}, {"A.TXT", "10"}, banner + open_failed("A.TXT"), 1,
       {{"A.TXT", "x\n"}},
       [](const test::scratch_dir& dir) { test::make_unreadable(dir / "A.TXT"); }, {},
       {test::feature::mode_bits}, "rowcap: A.TXT: grants nobody read permission\n"},
      {"read_only_output_kept", {{"A.TXT", "x\n"}, {"1A.TXT", "keep"}}, {"A.TXT", "10"},
       banner + open_failed("1A.TXT"), 1, {{"1A.TXT", "keep"}},
       [](const test::scratch_dir& dir) { test::make_read_only(dir / "1A.TXT"); }, {}, {},
       "rowcap: 1A.TXT: is read-only\n"},
      {"hard_link_to_input_refused", {{"A.TXT", "x\n"}}, {"A.TXT", "10"},
       banner + open_failed("1A.TXT"), 1, {{"A.TXT", "x\n"}, {"1A.TXT", "x\n"}},
       [](const test::scratch_dir& dir) { test::make_hard_link(dir / "A.TXT", dir / "1A.TXT"); },
       {}, {test::feature::hard_links}, "rowcap: 1A.TXT: is the input file\n"},
      {"symbolic_link_to_input_refused", {{"A.TXT", "x\n"}}, {"A.TXT", "10"},
       banner + open_failed("1A.TXT"), 1, {{"A.TXT", "x\n"}, {"1A.TXT", "x\n"}},
       [](const test::scratch_dir& dir) { test::make_symbolic_link("A.TXT", dir / "1A.TXT"); },
       {}, {test::feature::symbolic_links}},
      {"full_disk_reported_after_summary", {{"A.TXT", "abc\a\n"}}, {"A.TXT", "3"},
       banner + start("A.TXT", "3") + broke(1) + replaced(1, '\a') + summary(1, 1, 5) +
           write_failed("1A.TXT"),
       1, {},
       [](const test::scratch_dir& dir) { test::make_symbolic_link("/dev/full", dir / "1A.TXT"); },
       {}, {test::feature::symbolic_links, test::feature::full_device},
       "rowcap: 1A.TXT: " + full + "\n"},
      {"read_error_reported_after_summary", {}, {"MEM", "10"},
       banner + start("MEM", "10") + summary(0, 0, 0) + read_failed("MEM"), 1, {{"1MEM", ""}},
       [](const test::scratch_dir& dir) { test::make_symbolic_link("/proc/self/mem", dir / "MEM"); },
       {}, {test::feature::symbolic_links, test::feature::proc_files},
       "rowcap: MEM: " + std::string(std::strerror(EIO)) + "\n"},
      {"name_with_space_and_cyrillic", {{"мой файл.txt", "x\n"}}, {"мой файл.txt", "10"},
       banner + start("мой файл.txt", "10") + summary(0, 0, 2), 0,
       {{"1мой файл.txt", "x\r\n"}}},
      {"one_goes_before_a_drive", {{"C:\\A.TXT", "x\n"}}, {"C:\\A.TXT", "10"},
       banner + start("C:\\A.TXT", "10") + summary(0, 0, 2), 0, {{"1C:\\A.TXT", "x\r\n"}},
       nullptr, {}, {test::feature::any_name}},
      {"one_goes_before_a_directory", {{"DOCS", ""}}, {"DOCS/A.TXT", "10"},
       banner + start("DOCS/A.TXT", "10") + summary(0, 0, 2), 0, {},
       [](const test::scratch_dir& dir) {
         make_folder(dir / "DOCS");
         make_folder(dir / "1DOCS");
         test::write_file(dir / "DOCS/A.TXT", "x\n");
       }},
      {"missing_directory_of_output", {{"DOCS", ""}}, {"DOCS/A.TXT", "10"},
       banner + open_failed("1DOCS/A.TXT"), 1, {},
       [](const test::scratch_dir& dir) {
         make_folder(dir / "DOCS");
         test::write_file(dir / "DOCS/A.TXT", "x\n");
       },
       {}, {}, "rowcap: 1DOCS/A.TXT: " + whole_path},
      {"missing_deeper_directory_of_output", {{"DOCS", ""}}, {"DOCS/IN/A.TXT", "10"},
       banner + open_failed("1DOCS/IN/A.TXT"), 1, {},
       [](const test::scratch_dir& dir) {
         make_folder(dir / "DOCS");
         make_folder(dir / "DOCS/IN");
         make_folder(dir / "1DOCS");
         test::write_file(dir / "DOCS/IN/A.TXT", "x\n");
       },
       {}, {}, "rowcap: 1DOCS/IN/A.TXT: " + whole_path},
      {"long_name_is_not_cut", {{std::string(200, 'n'), "x\n"}}, {std::string(200, 'n'), "10"},
       banner + start(std::string(200, 'n'), "10") + summary(0, 0, 2), 0,
       {{std::string("1").append(200, 'n'), "x\r\n"}}},
      {"console_redirected_into_the_output", {{"A.TXT", "abcdefg\n"}}, {"A.TXT", "5"}, "", 1,
       {{"A.TXT", "abcdefg\n"}, {"1A.TXT", banner + open_failed("1A.TXT")}}, nullptr,
       console_to("1A.TXT"), {}, "rowcap: 1A.TXT: is the file the console is written to\n"},
      {"console_appended_to_the_input", {{"A.TXT", "x\n"}}, {"A.TXT", "1"}, "", 1,
       {{"A.TXT", "x\n"}}, nullptr, console_to("A.TXT", true), {},
       "rowcap: A.TXT: is the file the console is written to\n"},
      {"console_appended_to_the_input_before_bad_length", {{"A.TXT", "x\n"}}, {"A.TXT", "abc"},
       "", 1, {{"A.TXT", "x\n"}}, nullptr, console_to("A.TXT", true)},
      {"console_in_another_file", {{"A.TXT", "x\n"}, {"LOG", "old\n"}}, {"A.TXT", "10"}, "", 0,
       {{"1A.TXT", "x\r\n"}, {"LOG", "old\n" + banner + start("A.TXT", "10") + summary(0, 0, 2)}},
       nullptr, console_to("LOG", true)},
      {"file_size_limit_reported_after_summary", {{"A.TXT", ten_letters}}, {"A.TXT", "20"},
       banner + start("A.TXT", "20") + summary(0, 0, 11) + write_failed("1A.TXT"), 1,
       {{"A.TXT", ten_letters}, {"1A.TXT", ten_letters_out(1024)}}, nullptr,
       file_size_limit(1024), {test::feature::file_size_limit}},
      {"output_name_too_long", {{std::string(255, 'n'), "x\n"}}, {std::string(255, 'n'), "10"},
       banner + open_failed(std::string("1").append(255, 'n')), 1, {}, nullptr, {}, {},
       "rowcap: 1" + std::string(255, 'n') + ": " + any_cause},
      // A console that no write takes: the run goes on, and standard error
      // tells why its status is 1.
      {"failing_console", {{"A.TXT", "abc\n"}}, {"A.TXT", "5"}, "", 1, {{"1A.TXT", "abc\r\n"}},
       nullptr,
       [] {
         test::run_setup setup;
         setup.console = test::console_kind::full_device;
         return setup;
       }(),
       {test::feature::full_device}, "rowcap: standard output: " + full + "\n"},
      // The scratch folder is the current folder of its drive, so D:A.TXT
      // opens its A.TXT, and 1D:A.TXT would be the stream A.TXT of a file 1D.
      {"drive_relative_output_would_be_a_hidden_stream", {{"A.TXT", "x\n"}},
       {drive + ":A.TXT", "5"}, banner + open_failed("1" + drive + ":A.TXT"), 1,
       {{"A.TXT", "x\n"}}, nullptr, {}, {test::feature::drive_letters},
       "rowcap: 1" + drive + ":A.TXT: holds a colon, which would name a hidden stream of another file\n"},
      {"drive_relative_input_with_bad_length", {{"A.TXT", "x\n"}},
       {drive + ":A.TXT", "abc"}, banner + bad_length, 1, {{"A.TXT", "x\n"}}, nullptr, {},
       {test::feature::drive_letters}},

      // --check: the report of a plain run, no file made or changed, and
      // on standard error one line for each line broken and each byte
      // replaced, in the order of the text; status 2 when there are any.
      {"check_passes", {{"A.TXT", "abc\r\nde\n"}}, {"--check", "A.TXT", "80"},
       banner + start("A.TXT", "80") + summary(0, 0, 4), 0, {{"A.TXT", "abc\r\nde\n"}}},
      {"check_breaks_only", {{"A.TXT", "abcdefg\nxy\nabcdefghijk\n"}}, {"--check", "A.TXT", "5"},
       banner + start("A.TXT", "5") + broke(1) + broke(3) + broke(3) + summary(3, 0, 12), 2,
       {{"A.TXT", "abcdefg\nxy\nabcdefghijk\n"}}, nullptr, {}, {},
       "A.TXT:1: line longer than 5\nA.TXT:3: line longer than 5\n"},
      {"check_replacements_only", {{"A.TXT", "a\ab\x1b" "c\n\x01\n"}}, {"--check", "A.TXT", "80"},
       banner + start("A.TXT", "80") + replaced(1, '\a') + replaced(1, '\x1b') +
           replaced(2, '\x01') + summary(0, 3, 6),
       2, {}, nullptr, {}, {},
       "A.TXT:1: control byte ^G\nA.TXT:1: control byte ^[\nA.TXT:2: control byte ^A\n"},
      {"check_tabs_only_pass", {{"A.TXT", "\tx\n\t\t\n"}}, {"--check", "A.TXT", "80"},
       banner + start("A.TXT", "80") + summary(0, 0, 3), 0, {}},
      {"check_tabs_that_make_a_line_long", {{"A.TXT", "ab\n\t\tx\n"}}, {"--check", "A.TXT", "10"},
       banner + start("A.TXT", "10") + broke(2) + summary(1, 0, 4), 2, {}, nullptr, {}, {},
       "A.TXT:2: line longer than 10\n"},
      {"check_line_ends_only_pass", {{"A.TXT", "a\r\nb\nc\r\r\n"}}, {"--check", "A.TXT", "2"},
       banner + start("A.TXT", "2") + summary(0, 0, 2), 0, {}},
      {"check_form_feed_kept_passes", {{"A.TXT", "a\fb\n"}}, {"--check", "A.TXT", "10", "S"},
       banner + start("A.TXT", "10") + summary(0, 0, 4), 0, {}},
      {"check_form_feed_replaced_fails", {{"A.TXT", "a\fb\n"}}, {"--check", "A.TXT", "10"},
       banner + start("A.TXT", "10") + replaced(1, '\f') + summary(0, 1, 4), 2, {}, nullptr, {}, {},
       "A.TXT:1: control byte ^L\n"},
      {"check_in_the_order_of_the_text", {{"A.TXT", "ab\acdefgh\n\x1b\n"}}, {"--check", "A.TXT", "4"},
       banner + start("A.TXT", "4") + replaced(1, '\a') + broke(1) + broke(1) + replaced(2, '\x1b') +
           summary(2, 2, 10),
       2, {}, nullptr, {}, {},
       "A.TXT:1: control byte ^G\nA.TXT:1: line longer than 4\nA.TXT:2: control byte ^[\n"},
      {"check_keeps_an_existing_output", {{"A.TXT", "abcdef\n"}, {"1A.TXT", "old"}},
       {"--check", "A.TXT", "3"}, banner + start("A.TXT", "3") + broke(1) + broke(1) + summary(2, 0, 7),
       2, {{"1A.TXT", "old"}}, nullptr, {}, {}, "A.TXT:1: line longer than 3\n"},
      {"check_negative_length_as_the_console_shows_it", {{"A.TXT", "ab\n"}}, {"--check", "A.TXT", "-1"},
       banner + start("A.TXT", "-1") + broke(1) + broke(1) + broke(2) + summary(3, 0, 3), 2, {},
       nullptr, {}, {}, "A.TXT:1: line longer than -1\nA.TXT:2: line longer than -1\n"},
      {"check_wrapped_length_as_the_console_shows_it", {{"A.TXT", "abc\n"}}, {"--check", "A.TXT", "65539"},
       banner + start("A.TXT", "3") + broke(1) + summary(1, 0, 4), 2, {}, nullptr, {}, {},
       "A.TXT:1: line longer than 3\n"},
      {"check_counts_characters_under_utf8", {{"U.TXT", "Привет\nмир\n"}}, {"--utf8", "--check", "U.TXT", "4"},
       banner + start("U.TXT", "4") + broke(1) + summary(1, 0, 7), 2, {}, nullptr, {}, {},
       "U.TXT:1: line longer than 4\n"},
      {"check_utf8_text_that_passes", {{"U.TXT", "Привет\n"}}, {"--check", "--utf8", "U.TXT", "7"},
       banner + start("U.TXT", "7") + summary(0, 0, 7), 0, {}},
      {"check_missing_input", {}, {"--check", "NO.TXT", "10"}, banner + open_failed("NO.TXT"), 1, {},
       nullptr, {}, {}, "rowcap: NO.TXT: " + missing + "\n"},
      {"check_bad_length", {{"A.TXT", "x\n"}}, {"--check", "A.TXT", "abc"}, banner + bad_length, 1,
       {}, nullptr, {}, {}, "rowcap: the line length abc has no digits\n"},
      {"check_names_a_path_as_given", {{"A.TXT", "x\ay\n"}}, {"--check", "./A.TXT", "10"},
       banner + start("./A.TXT", "10") + replaced(1, '\a') + summary(0, 1, 4), 2, {}, nullptr, {}, {},
       "./A.TXT:1: control byte ^G\n"},

      // Options in their place or not, and --.
      {"check_after_the_file_is_not_used", {{"A.TXT", "abcdef\n"}}, {"A.TXT", "3", "--check"},
       banner + start("A.TXT", "3") + broke(1) + broke(1) + summary(2, 0, 7), 0,
       {{"1A.TXT", "ab\r\ncde\r\nf\r\n"}}, nullptr, {}, {}, misplaced("--check")},
      {"options_after_the_file_each_named", {{"A.TXT", "a\fb\n"}}, {"A.TXT", "5", "--utf8", "--check"},
       banner + start("A.TXT", "5") + replaced(1, '\f') + summary(0, 1, 4), 0,
       {{"1A.TXT", "a b\r\n"}}, nullptr, {}, {}, misplaced("--utf8") + misplaced("--check")},
      {"unknown_option_opens_nothing", {{"A.TXT", "abc\n"}}, {"--chek", "A.TXT", "2"}, banner, 1, {},
       nullptr, {}, {}, "rowcap: --chek: no such option\n"},
      {"unknown_option_after_an_option", {{"A.TXT", "abc\n"}}, {"--utf8", "--width=3", "A.TXT", "2"},
       banner, 1, {}, nullptr, {}, {}, "rowcap: --width=3: no such option\n"},
      {"unknown_option_named_as_a_file_after_double_dash", {{"--chek", "abcdef\n"}},
       {"--", "--chek", "3"}, banner + start("--chek", "3") + broke(1) + broke(1) + summary(2, 0, 7), 0,
       {{"1--chek", "ab\r\ncde\r\nf\r\n"}}},
      {"double_dash_names_the_file_double_dash", {{"--", "ab\n"}}, {"--", "--", "80"},
       banner + start("--", "80") + summary(0, 0, 3), 0, {{"1--", "ab\r\n"}}},
      {"double_dash_names_the_file_dash", {{"-", "ab\n"}}, {"--check", "--", "-", "80"},
       banner + start("-", "80") + summary(0, 0, 3), 0, {}},
  };
  // -: standard input to standard output, from a file or a pipe, the
  // report on standard error, which is all of it; with --check standard
  // output gets nothing and standard error the lines of the check too,
  // each after the report before it.
  for (const bool pipe : {false, true}) {
    test::run_setup from_input;
    from_input.input_file = "A.TXT";
    from_input.input_through_pipe = pipe;
    const std::string report = banner + start("-", "5") + broke(1) + replaced(2, '\a') + summary(1, 1, 8);
    all.push_back({pipe ? "filter_from_a_pipe" : "filter_from_a_file", {{"A.TXT", "abcdefg\nx\ay\n"}},
                   {"-", "5"}, "abcd\r\nefg\r\nx y\r\n", 0, {{"A.TXT", "abcdefg\nx\ay\n"}}, nullptr,
                   from_input, {}, report});
    all.push_back({pipe ? "filter_check_from_a_pipe" : "filter_check_from_a_file",
                   {{"A.TXT", "abcdefg\nx\ay\n"}}, {"--check", "-", "5"}, "", 2, {}, nullptr, from_input, {},
                   banner + start("-", "5") + "-:1: line longer than 5\n" + broke(1) +
                       "-:2: control byte ^G\n" + replaced(2, '\a') + summary(1, 1, 8)});
    // Standard input and output in binary, as files are: a lone CR is
    // dropped, a Ctrl-Z ends the data, and a line feed goes out as CR LF.
    all.push_back({pipe ? "filter_in_binary_from_a_pipe" : "filter_in_binary_from_a_file",
                   {{"A.TXT", "ab\r\nc\rd\n\x1a" "ef\n"}}, {"-", "80"}, "ab\r\ncd\r\n", 0, {}, nullptr,
                   from_input, {}, banner + start("-", "80") + summary(0, 0, 3)});
    all.push_back({pipe ? "filter_check_passes_from_a_pipe" : "filter_check_passes_from_a_file",
                   {{"A.TXT", "abc\n"}}, {"--check", "-", "5"}, "", 0, {}, nullptr, from_input, {},
                   banner + start("-", "5") + summary(0, 0, 4)});
  }
  {
    // Standard output that is standard input is refused before a byte is
    // written, as `rowcap - 80 <A.TXT 1<>A.TXT`.
    test::run_setup into_itself = console_to("A.TXT");
    into_itself.console = test::console_kind::read_write_file;
    into_itself.input_file = "A.TXT";
    all.push_back({"filter_into_its_own_input", {{"A.TXT", "abcdefg\n"}}, {"-", "5"}, "", 1,
                   {{"A.TXT", "abcdefg\n"}}, nullptr, into_itself, {},
                   banner + open_failed("standard output") + "rowcap: standard output: is the input file\n"});
    // A failed write of standard output gives its cause and status 1.
    test::run_setup into_full = from_full_device();
    into_full.input_file = "A.TXT";
    all.push_back({"filter_into_a_full_device", {{"A.TXT", "abc\n"}}, {"-", "5"}, "", 1, {}, nullptr,
                   into_full, {test::feature::full_device},
                   banner + start("-", "5") + summary(0, 0, 4) + write_failed("standard output") +
                       "rowcap: standard output: " + full + "\n"});
    // A filter's standard output or input closed before the start, as
    // `>&-` or `<&-` leave it, is a stream that cannot be opened: the text
    // is never dropped, nor an empty one taken, with status 0.
    test::run_setup output_closed;
    output_closed.console = test::console_kind::closed_output;
    output_closed.input_file = "A.TXT";
    const std::string bad_descriptor = std::strerror(EBADF);
    all.push_back({"filter_with_standard_output_closed", {{"A.TXT", "abcdefg\n"}}, {"-", "5"}, "", 1,
                   {{"A.TXT", "abcdefg\n"}}, nullptr, output_closed, {},
                   banner + open_failed("standard output") + "rowcap: standard output: " +
                       bad_descriptor + "\n"});
    test::run_setup input_closed;
    input_closed.input_closed = true;
    for (const char* check : {"", "--check"}) {
      std::vector<std::string> args = {"-", "5"};
      if (*check != '\0') args.insert(args.begin(), check);
      all.push_back({*check != '\0' ? "filter_check_with_standard_input_closed"
                                     : "filter_with_standard_input_closed",
                     {}, args, "", 1, {}, nullptr, input_closed, {},
                     banner + open_failed("-") + "rowcap: -: " + bad_descriptor + "\n"});
    }
    // A check writes nothing to standard output, so a closed one is no
    // failure of it.
    all.push_back({"filter_check_with_standard_output_closed", {{"A.TXT", "abcdefg\n"}},
                   {"--check", "-", "5"}, "", 2, {}, nullptr, output_closed, {},
                   banner + start("-", "5") + "-:1: line longer than 5\n" + broke(1) +
                       summary(1, 0, 8)});
    // A bad length's message, which has no line end, and the line that
    // says why, on the one standard error: each on a line of its own.
    test::run_setup bad_length_setup;
    bad_length_setup.input_file = "A.TXT";
    all.push_back({"filter_bad_length", {{"A.TXT", "abc\n"}}, {"-", "x"}, "", 1, {}, nullptr,
                   bad_length_setup, {},
                   banner + bad_length + "\nrowcap: the line length x has no digits\n"});
    // The file named - after -- is read, and 1- made.
    all.push_back({"file_named_dash_after_double_dash", {{"-", "abcdefg\n"}}, {"--", "-", "5"},
                   banner + start("-", "5") + broke(1) + summary(1, 0, 8), 0,
                   {{"1-", "abcd\r\nefg\r\n"}}});
  }
  // A device is never read as an input, nor its 1-name created as an output.
  for (const std::string& device : device_names()) {
    all.push_back({"device", {}, {device, "5"}, banner + open_failed(device), 1, {}, nullptr, {},
                   {test::feature::device_names},
                   "rowcap: " + in_report(device) + ": is a device, not a file\n"});
  }
  for (const std::string& device : namespace_names()) {
    all.push_back({"device_namespace", {}, {device, "5"}, banner + open_failed(device), 1, {},
                   nullptr, {}, {test::feature::device_names},
                   "rowcap: " + device + ": is a device, not a file\n"});
  }
  // A name that is not valid Unicode (an unpaired surrogate, here in the
  // bytes that stand for it) is refused, and not read as the name whose
  // surrogate became U+FFFD.
  all.push_back({"unpaired_surrogate", {{"A\xEF\xBF\xBD.TXT", "x\n"}}, {"A\xED\xA0\x80.TXT", "5"},
                 banner + open_failed("A\xED\xA0\x80.TXT"), 1, {{"A\xEF\xBF\xBD.TXT", "x\n"}}, nullptr,
                 {}, {test::feature::utf16_names},
                 "rowcap: " + in_report("A\xED\xA0\x80.TXT") + ": is not valid Unicode\n"});
  return all;
}

// Names the case in test output instead of dumping its bytes.
void PrintTo(const run_case& c, std::ostream* out) { *out << c.name; }

class program_run : public ::testing::TestWithParam<run_case> {};

// Returns a test name made of the case's name and, for a table of alike
// cases, the letters and digits of its first argument.
std::string case_name(const run_case& c) {
  std::string name = c.name;
  if (name != "device" && name != "device_namespace") return name;
  name += '_';
  for (const char letter : c.args[0]) {
    if (std::isalnum(static_cast<unsigned char>(letter))) name += letter;
    if (letter == ' ' || letter == '\\' || letter == '.') name += '_';
    if (letter == '/' || letter == '?') name += 'x';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, program_run, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return case_name(info.param); });

// Returns the case name `name` as a test's name: its letters and digits,
// every run of other characters one underscore.
std::string test_name(const char* name) {
  std::string made;
  for (const char* at = name; *at != '\0'; ++at) {
    if (std::isalnum(static_cast<unsigned char>(*at))) {
      made += *at;
    } else if (!made.empty() && made.back() != '_') {
      made += '_';
    }
  }
  return made;
}

// Skips the test, as GoogleTest skips, when the system lacks one of `needs`.
#define SKIP_UNLESS_HAS(needs)                                                              \
  for (const test::feature wanted : (needs)) {                                              \
    if (const std::string why = test::lacks(wanted); !why.empty()) GTEST_SKIP() << why;     \
  }

TEST_P(program_run, PrintsWritesAndExitsAsExpected) {
  const run_case& c = GetParam();
  SKIP_UNLESS_HAS(c.needs);
  test::scratch_dir dir;
  for (const auto& [name, bytes] : c.files) test::write_file(dir / name, bytes);
  if (c.prepare) c.prepare(dir);
  std::set<std::string> expected_names = names_in(dir.path);
  for (const auto& file : c.after) expected_names.insert(file.first);

  test::run_setup setup = c.setup;
  // Standard error in the system's own words, where a case holds them.
  if (!c.errors.empty() && setup.locale.empty()) setup.locale = "C";
  const test::run_result result = test::run_program(ROWCAP_BINARY, dir.path, c.args, setup);

  EXPECT_EQ(result.console, c.console);
  EXPECT_EQ(result.status, c.status);
  for (const auto& [name, bytes] : c.after) EXPECT_EQ(test::read_file(dir / name), bytes) << name;
  EXPECT_EQ(names_in(dir.path), expected_names) << "files created or removed";
  // Every failure but the help text says its cause on standard error, one
  // line each: the cause of a failed read and of a failed write both.
  if (c.errors.ends_with(any_cause)) {
    const std::string name_part = c.errors.substr(0, c.errors.size() - any_cause.size());
    EXPECT_EQ(result.errors.rfind(name_part, 0), 0u) << result.errors;
    EXPECT_GT(result.errors.size(), name_part.size() + 1) << result.errors;
  } else if (!c.errors.empty()) {
    EXPECT_EQ(result.errors, c.errors);
  } else if (c.status == 0 || c.console == banner + help) {
    EXPECT_EQ(result.errors, "");
  } else {
    EXPECT_EQ(result.errors.rfind("rowcap: ", 0), 0u) << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    EXPECT_EQ(result.errors.back(), '\n');
  }
}

// However standard output reaches the input (appended to it, open for
// reading and writing at its start, through a second name), not a byte
// of the console gets there: the run is refused, standard error tells
// why, unless it writes into the input as well, and no output is made.
struct into_input_case {
  const char* name;
  test::console_kind kind;
  const char* console_file;
  std::vector<std::string> args;
  bool errors_with_console = false;
  std::vector<test::feature> needs = {};
};

// Longer than the banner and E1, so that bytes written over its start show.
const std::string long_line = test::dos(std::string(300, 'x') + "\n");

class console_into_input : public ::testing::TestWithParam<into_input_case> {};

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, console_into_input,
    ::testing::Values(
        into_input_case{"appended", test::console_kind::append_file, "A.TXT", {"A.TXT", "40"}},
        into_input_case{"read and written", test::console_kind::read_write_file, "A.TXT",
                        {"A.TXT", "40"}},
        into_input_case{"read and written, a bad length too", test::console_kind::read_write_file,
                        "A.TXT", {"A.TXT", "abc"}},
        into_input_case{"read and written, with standard error",
                        test::console_kind::read_write_file, "A.TXT", {"A.TXT", "40"}, true},
        into_input_case{"appended, with standard error", test::console_kind::append_file, "A.TXT",
                        {"A.TXT", "40"}, true},
        into_input_case{"read and written through a second name",
                        test::console_kind::read_write_file, "B.TXT", {"A.TXT", "40"}, false,
                        {test::feature::hard_links}}),
    [](const auto& info) { return test_name(info.param.name); });

TEST_P(console_into_input, NeverTouchesIt) {
  const into_input_case& c = GetParam();
  SKIP_UNLESS_HAS(c.needs);
  const std::string cause = "rowcap: A.TXT: is the file the console is written to\n";
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", long_line);
  if (std::string(c.console_file) != "A.TXT") {
    ASSERT_TRUE(test::make_hard_link(dir / "A.TXT", dir / c.console_file));
  }
  const std::set<std::string> before = names_in(dir.path);
  test::run_setup setup;
  setup.console = c.kind;
  setup.console_file = c.console_file;
  setup.errors_with_console = c.errors_with_console;
  setup.locale = "C";
  const test::run_result result = test::run_program(ROWCAP_BINARY, dir.path, c.args, setup);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(test::read_file(dir / "A.TXT"), long_line) << "the input was written";
  EXPECT_EQ(result.errors, c.errors_with_console ? "" : cause);
  EXPECT_EQ(names_in(dir.path), before) << "files created or removed";
}

TEST(EndToEnd, AConsoleWrittenIntoTheOutputGetsTheRefusal) {
  // Where the console is the output instead of the input, the refusal
  // goes into it, as ever.
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", long_line);
  const test::run_result into_output =
      test::run_program(ROWCAP_BINARY, dir.path, {"A.TXT", "40"}, console_to("1A.TXT"));
  EXPECT_EQ(into_output.status, 1);
  EXPECT_EQ(test::read_file(dir / "1A.TXT"), banner + open_failed("1A.TXT"));
  EXPECT_EQ(test::read_file(dir / "A.TXT"), long_line);
}

TEST(EndToEnd, StandardErrorNeverWritesIntoTheInput) {
  // Once the input is open, no failure puts a byte of standard error into
  // it, however standard error reaches it: the input stays as it was. The
  // same failure with standard error into another file tells its cause
  // there.
  struct errors_case {
    const char* name;
    std::vector<std::string> args;
    const char* errors_into;   // the file standard error is appended to
    std::string cause;         // what that file, when it is not the input, gets
    std::function<void(const test::scratch_dir&)> prepare = nullptr;
    test::run_setup setup = console_to("OUT");
    std::vector<test::feature> needs = {};
  };
  const std::string full = std::strerror(ENOSPC);
  const std::vector<errors_case> cases = {
      {"a bad length", {"A.TXT", "0"}, "A.TXT", ""},
      {"a bad length, into another file", {"A.TXT", "0"}, "LOG",
       "rowcap: the line length 0 is 0 once taken modulo 65536\n"},
      {"the console into the output", {"A.TXT", "40"}, "A.TXT", "", nullptr, console_to("1A.TXT")},
      {"the console into the output, into another file", {"A.TXT", "40"}, "LOG",
       "rowcap: 1A.TXT: is the file the console is written to\n", nullptr, console_to("1A.TXT")},
      {"the output linked to the input", {"A.TXT", "40"}, "A.TXT", "",
       [](const test::scratch_dir& dir) { test::make_symbolic_link("A.TXT", dir / "1A.TXT"); },
       console_to("OUT"), {test::feature::symbolic_links}},
      {"through a second name of the input", {"A.TXT", "0"}, "B.TXT", "",
       [](const test::scratch_dir& dir) { test::make_hard_link(dir / "A.TXT", dir / "B.TXT"); },
       console_to("OUT"), {test::feature::hard_links}},
      {"a console that fails", {"A.TXT", "40"}, "A.TXT", "", nullptr,
       [] {
         test::run_setup setup;
         setup.console = test::console_kind::full_device;
         return setup;
       }(),
       {test::feature::full_device}},
      {"a console that fails, into another file", {"A.TXT", "40"}, "LOG",
       "rowcap: standard output: " + full + "\n", nullptr,
       [] {
         test::run_setup setup;
         setup.console = test::console_kind::full_device;
         return setup;
       }(),
       {test::feature::full_device}},
  };
  const std::string text = test::dos("hello\tx\n");
  for (const errors_case& c : cases) {
    if (std::any_of(c.needs.begin(), c.needs.end(),
                    [](test::feature f) { return !test::lacks(f).empty(); })) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << test::lacks(c.needs.front()) << "\n";
      continue;
    }
    test::scratch_dir dir;
    test::write_file(dir / "A.TXT", text);
    if (c.prepare) c.prepare(dir);
    test::run_setup setup = c.setup;
    setup.locale = "C";
    setup.errors_appended_to = c.errors_into;
    const test::run_result result = test::run_program(ROWCAP_BINARY, dir.path, c.args, setup);
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(test::read_file(dir / "A.TXT"), text) << c.name << ": the input was written";
    if (!c.cause.empty()) {
      EXPECT_EQ(test::read_file(dir / c.errors_into), c.cause) << c.name;
    }
  }
}

TEST(EndToEnd, AReportInAFileOrAPipeHoldsNamesInTheBytesOfItsText) {
  // Where names are bytes, they go out as they are. Where they are Unicode
  // (Windows), the report and the line on standard error are CP866
  // through and through: a character of a name that CP866 has is its
  // byte, any other its code point.
  const bool unicode = test::lacks(test::feature::utf16_names).empty();
  struct name_case {
    std::string name;       // the input's name, UTF-8
    std::string in_cp866;   // how a report shows it where names are Unicode
  };
  const name_case cases[] = {
      {"ТЕКСТ.TXT", "\x92\x85\x8A\x91\x92.TXT"},
      {"мой файл №2.txt", "\xAC\xAE\xA9 \xE4\xA0\xA9\xAB \xFC" "2.txt"},
      {"Ёлка°.TXT", "\xF0\xAB\xAA\xA0\xF8.TXT"},
      {"caf\u00E9.TXT", "caf<U+00E9>.TXT"},
      {"中文-Я.txt", "<U+4E2D><U+6587>-\x9F.txt"},
      {"\xF0\x9F\x93\x84.TXT", "<U+1F4C4>.TXT"},
  };
  for (const name_case& c : cases) {
    const std::string shown = unicode ? c.in_cp866 : c.name;
    const std::string output = "1" + c.name;
    for (const test::console_kind kind : {test::console_kind::pipe, test::console_kind::file}) {
      test::scratch_dir dir;
      test::write_file(dir / c.name, "abcdefg\n");
      test::run_setup setup;
      setup.console = kind;
      setup.console_file = "REP.LOG";
      const test::run_result result =
          test::run_program(ROWCAP_BINARY, dir.path, {c.name, "5"}, setup);
      const std::string report = kind == test::console_kind::file
                                     ? test::read_file(dir / "REP.LOG").value_or("(none)")
                                     : result.console;
      EXPECT_EQ(report, banner + say("Обработка файла ") + shown + say("\nДлина стоки =5\n") +
                            broke(1) + summary(1, 0, 8))
          << c.name << (kind == test::console_kind::file ? " in a file" : " in a pipe");
      EXPECT_EQ(result.status, 0) << c.name;
      EXPECT_EQ(test::read_file(dir / output), test::dos("abcd\nefg\n")) << c.name;
    }
    // A name that is refused shows the same in E1, and on standard error
    // in a file or a pipe.
    test::scratch_dir dir;
    const test::run_result refused =
        test::run_program(ROWCAP_BINARY, dir.path, {c.name, "5"}, test::console_kind::pipe);
    EXPECT_EQ(refused.console,
              banner + say("Ошибка открытия файла ") + shown + say(" !\n"))
        << c.name;
    EXPECT_EQ(refused.errors, "rowcap: " + shown + ": " + std::strerror(ENOENT) + "\n") << c.name;
  }
}

TEST(EndToEnd, AnOutputRefusedOnceCreatedIsRemovedAndNoOtherFile) {
  // The system fails a call on the output after it was opened (fstat
  // here, through a preloaded library): a file the run created is removed
  // again, under its name or where its link pointed, and one that was
  // there before keeps its bytes.
  if (const std::string why = test::lacks(test::feature::preloading); !why.empty()) {
    GTEST_SKIP() << why;
  }
  struct refused_case {
    const char* name;
    file_list files;
    std::string failing;    // the path ending whose fstat fails
    file_list after;        // every file afterwards
    bool link = false;      // 1A.TXT is a link to T.TXT, which does not exist
  };
  const std::vector<refused_case> cases = {
      {"a new output", {{"A.TXT", "x\n"}}, "/1A.TXT", {{"A.TXT", "x\n"}}},
      {"an old output", {{"A.TXT", "x\n"}, {"1A.TXT", "old"}}, "/1A.TXT",
       {{"A.TXT", "x\n"}, {"1A.TXT", "old"}}},
      {"the target of a link", {{"A.TXT", "x\n"}}, "/T.TXT", {{"A.TXT", "x\n"}}, true},
  };
  for (const refused_case& c : cases) {
    test::scratch_dir dir;
    for (const auto& [name, bytes] : c.files) test::write_file(dir / name, bytes);
    if (c.link) {
      ASSERT_TRUE(test::make_symbolic_link("T.TXT", dir / "1A.TXT"));
    }
    test::run_setup setup;
    setup.locale = "C";
    setup.environment = {"LD_PRELOAD=" ROWCAP_FAIL_FSTAT_LIBRARY, "ROWCAP_TEST_FAIL_FSTAT=" + c.failing,
                         "ASAN_OPTIONS=verify_asan_link_order=0"};
    const test::run_result result = test::run_program(ROWCAP_BINARY, dir.path, {"A.TXT", "5"}, setup);
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.console, banner + open_failed("1A.TXT")) << c.name;
    EXPECT_EQ(result.errors, "rowcap: 1A.TXT: " + std::string(std::strerror(EIO)) + "\n") << c.name;
    std::set<std::string> expected;
    for (const auto& [name, bytes] : c.after) {
      expected.insert(name);
      EXPECT_EQ(test::read_file(dir / name), bytes) << c.name << ": " << name;
    }
    if (c.link) {
      expected.insert("1A.TXT");
      EXPECT_TRUE(std::filesystem::is_symlink(dir / "1A.TXT")) << c.name << ": the link is gone";
    }
    EXPECT_EQ(names_in(dir.path), expected) << c.name;
  }
}

TEST(EndToEnd, CrLfAndBareLineFeedsGiveTheSameOutput) {
  test::scratch_dir dir;
  std::string lf, crlf;
  for (int i = 0; i < 300; ++i) {
    const std::string line = std::string(i % 97, 'a' + i % 26) + (i % 20 == 0 ? "\t" : "") + "\n";
    lf += line;
    crlf += test::dos(line);
  }
  test::write_file(dir / "LF", lf);
  test::write_file(dir / "CRLF", crlf);
  const test::run_result from_lf = run_rowcap(dir.path, {"LF", "40"});
  const test::run_result from_crlf = run_rowcap(dir.path, {"CRLF", "40"});
  EXPECT_EQ(from_lf.status, 0);
  EXPECT_EQ(from_crlf.status, 0);
  EXPECT_EQ(test::read_file(dir / "1LF"), test::read_file(dir / "1CRLF"));
  EXPECT_NE(test::read_file(dir / "1LF").value_or(""), "");
  // Only the name in the start report differs.
  EXPECT_EQ(from_lf.console.substr(from_lf.console.find('\n', banner.size())),
            from_crlf.console.substr(from_crlf.console.find('\n', banner.size())));
}

TEST(EndToEnd, CountsPast32767AreCountedAndPrinted) {
  test::scratch_dir dir;
  std::string input;
  for (int i = 0; i < 33000; ++i) input += "ab\a\n";
  test::write_file(dir / "A.TXT", input);
  const test::run_result result = run_rowcap(dir.path, {"A.TXT", "3"});
  EXPECT_EQ(result.status, 0);
  const std::string ending = broke(33000) + replaced(33000, '\a') + summary(33000, 33000, 4);
  ASSERT_GE(result.console.size(), ending.size());
  EXPECT_EQ(result.console.substr(result.console.size() - ending.size()), ending);
}

// A console whose descriptors are closed, or whose reader went away,
// never stops the run; one that fails a write fails it, and the output
// is whole either way.
struct console_case {
  const char* name;
  test::console_kind kind;
  int status;
  std::vector<test::feature> needs = {};
};

class broken_console : public ::testing::TestWithParam<console_case> {};

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, broken_console,
    ::testing::Values(console_case{"closed descriptors", test::console_kind::closed, 0},
                      console_case{"reader gone", test::console_kind::broken_pipe, 0},
                      console_case{"full device", test::console_kind::full_device, 1,
                                   {test::feature::full_device}}),
    [](const auto& info) { return test_name(info.param.name); });

TEST_P(broken_console, NeverStopsTheRunAndOnlyAFailingOneFailsIt) {
  const console_case& c = GetParam();
  SKIP_UNLESS_HAS(c.needs);
  // Large enough for the threads that read ahead and write behind.
  std::string input;
  for (int i = 0; i < 40000; ++i) input += "abcdefgh\a\n";
  std::string expected;
  for (int i = 0; i < 40000; ++i) expected += "abcd\r\nefgh \r\n";
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", input);
  const test::run_result result = run_rowcap(dir.path, {"A.TXT", "5"}, c.kind);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(test::read_file(dir / "1A.TXT"), expected) << "the output is whole";
}

TEST(EndToEnd, APipeThatDoesNotBlockGetsEveryByteOfTheReport) {
  if (const std::string why = test::lacks(test::feature::non_blocking); !why.empty()) {
    GTEST_SKIP() << why;
  }
  test::scratch_dir dir;
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "abc\a\n";
  test::write_file(dir / "A.TXT", input);
  test::run_setup setup;
  setup.console = test::console_kind::slow_pipe;
  const test::run_result result = test::run_program(ROWCAP_BINARY, dir.path, {"A.TXT", "3"}, setup);
  std::string expected = banner + start("A.TXT", "3");
  for (int line = 1; line <= 20000; ++line) expected += broke(line) + replaced(line, '\a');
  expected += summary(20000, 20000, 5);
  ASSERT_GT(expected.size(), 1u << 20) << "the report must be far more than a pipe holds";
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, expected);
}

// Returns a DOS document of about `size` bytes: lines of 0 to 120 bytes,
// most with CR LF, some with a bare line feed, and tabs, control bytes,
// form feeds and lone CRs strewn in.
std::string document(std::size_t size, unsigned seed) {
  std::string text;
  std::uint64_t state = 0x9E3779B97F4A7C15u ^ seed;
  auto below = [&state](std::uint32_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>((state >> 32) % bound);
  };
  while (text.size() < size) {
    const std::uint32_t length = below(121);
    for (std::uint32_t i = 0; i < length; ++i) {
      const std::uint32_t pick = below(400);
      text += pick == 0 ? '\t' : pick == 1 ? '\a' : pick == 2 ? '\f' : pick == 3 ? '\r'
                                                                      : static_cast<char>(0x30 + pick % 200);
    }
    text += below(10) == 0 ? "\n" : "\r\n";
  }
  return text;
}

// Returns a UTF-8 document of about `size` bytes: lines of Russian words
// and characters of three and four bytes, with a tab or a control byte
// now and then, and at the edge of the reader's first block and of every
// block read ahead after it a character of four bytes cut after one, two
// or three of them.
std::string utf8_document(std::size_t size) {
  const char* const pieces[] = {"слово ", "ёж ", "€ ", "😀", "a", "\t", "\a", "\r\n", "ящик\n",
                                "за\u0301мок ", "日本語", "\u2764\uFE0F", "\U0001F1EB\U0001F1F7",
                                "\U0001F468\u200D\U0001F469 ", "\u200B"};
  std::string text;
  std::size_t edge = reader_block_size;
  for (std::size_t i = 0; text.size() < size; ++i) {
    const std::size_t cut = 1 + i % 3;
    if (text.size() + 16 >= edge - cut) {
      text.append(edge - cut - text.size(), 'b');
      text += "😀";
      edge += read_ahead_block_size;
    }
    text += pieces[(i * 7 + i / 5) % std::size(pieces)];
  }
  return text;
}

TEST(EndToEnd, LargeRunsThroughTheThreadsMatchTheRules) {
  // Megabytes, so that the threads that read ahead and write behind do
  // the work, against the byte-at-a-time model of the rules.
  struct large_case {
    const char* name;
    std::string file;
    std::vector<std::string> args;
    std::int16_t limit;
    bool keep_form_feeds;
    bool count_characters = false;
    bool count_cells = false;
  };
  const std::string text = document(3 << 20, 1);
  const std::string utf8_text = utf8_document(2 << 20);
  const std::string stopped = document(1 << 20, 2) + "\x1a" + document(1 << 20, 3);
  for (const large_case& c : {large_case{"limit 80", text, {"A.TXT", "80"}, 80, false},
                              large_case{"limit 7 and flag", text, {"A.TXT", "7", "S"}, 7, true},
                              large_case{"negative limit", text, {"A.TXT", "-3"}, -3, false},
                              large_case{"ctrl-z midway", stopped, {"A.TXT", "64"}, 64, false},
                              large_case{"utf8, limit 80", utf8_text, {"--utf8", "A.TXT", "80"}, 80,
                                         false, true},
                              large_case{"utf8, limit 2", utf8_text, {"--utf8", "A.TXT", "2"}, 2,
                                         false, true},
                              large_case{"utf8 counted in bytes", utf8_text, {"A.TXT", "7"}, 7,
                                         false},
                              large_case{"width, limit 80", utf8_text, {"--width", "A.TXT", "80"}, 80,
                                         false, true, true},
                              large_case{"width, limit 3", utf8_text, {"--width", "A.TXT", "3"}, 3,
                                         false, true, true}}) {
    test::scratch_dir dir;
    test::write_file(dir / "A.TXT", c.file);
    const test::run_result result = run_rowcap(dir.path, c.args);
    const test::filter_run model =
        test::model(c.file, c.limit, c.keep_form_feeds, c.count_characters, c.count_cells);
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_TRUE(result.console ==
                banner + start("A.TXT", std::to_string(c.limit)) + model.console +
                    summary(model.totals.break_count, model.totals.replace_count,
                            model.totals.longest_line))
        << c.name << ": the console differs";
    EXPECT_TRUE(test::read_file(dir / "1A.TXT") == model.output) << c.name << ": the output differs";
  }
}

// On one processor and on two, where the program writes its console on
// the thread that filters, megabytes with a break in every line or so
// still come out as the rules have them, the report whole and in order.
TEST(EndToEnd, LargeRunsOnFewProcessorsMatchTheRules) {
  if (const std::string why = test::lacks(test::feature::processor_affinity); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string text = document(3 << 20, 5);
  for (const int processors : {1, 2}) {
    for (const std::int16_t limit : {std::int16_t{64}, std::int16_t{5}}) {
      const std::string what =
          std::to_string(processors) + " processors, limit " + std::to_string(limit);
      test::scratch_dir dir;
      test::write_file(dir / "A.TXT", text);
      test::run_setup setup;
      setup.processors = processors;
      const test::run_result result =
          test::run_program(ROWCAP_BINARY, dir.path, {"A.TXT", std::to_string(limit)}, setup);
      const test::filter_run model = test::model(text, limit, false);
      EXPECT_EQ(result.status, 0) << what;
      EXPECT_TRUE(result.console ==
                  banner + start("A.TXT", std::to_string(limit)) + model.console +
                      summary(model.totals.break_count, model.totals.replace_count,
                              model.totals.longest_line))
          << what << ": the console differs";
      EXPECT_TRUE(test::read_file(dir / "1A.TXT") == model.output) << what << ": the output differs";
    }
  }
}

// Returns the number behind `before` in `text`, or -1 where there is none.
long long number_after(const std::string& text, const std::string& before) {
  const std::size_t at = text.find(before);
  if (at == std::string::npos) return -1;
  return std::atoll(text.c_str() + at + before.size());
}

// Checks the console of a run that stopped once its output failed: the
// report of exactly the bytes it took before it stopped (as many as the
// model needs for the summary's counts, every one of `input` repeated
// where the input is endless), the summary with those totals, then E3.
void expect_stopped_report(const std::string& console, const std::string& name,
                           const std::string& limit, const std::string& input, bool endless,
                           const std::string& output_name, const std::string& what) {
  const long long replaced = number_after(console, say(" переносов и "));
  ASSERT_GE(replaced, 0) << what << ": no summary";
  const std::int16_t line_limit = static_cast<std::int16_t>(std::stoi(limit));
  // A run of control bytes alone: the summary's replacements are the
  // bytes it took.
  const std::string taken =
      endless ? std::string(static_cast<std::size_t>(replaced), input[0]) : input;
  const test::filter_run model = test::model(taken, line_limit, false);
  if (endless) {
    EXPECT_EQ(model.totals.replace_count, replaced) << what;
  }
  const std::string expected = banner + start(name, limit) + model.console +
                               summary(model.totals.break_count, model.totals.replace_count,
                                       model.totals.longest_line) +
                               write_failed(output_name);
  if (endless) {
    EXPECT_TRUE(console == expected) << what << ": the console differs";
  } else {
    // A file that ends: the report is a beginning of the whole one's, cut
    // before its end, and the summary counts what it tells.
    const std::string head = console.substr(0, console.rfind(say("\nСделано")));
    EXPECT_TRUE(expected.starts_with(head)) << what << ": the report is no part of the whole";
    // Once the first write has failed, the writer fills no more than the
    // write-behind ring's other blocks before a free block tells it of
    // the failure (the first block holds the writer's own buffer), and
    // the filter then finishes the read block it is in. No input byte
    // makes less than one output byte, so the run takes no more input
    // than that, and reports no more than the model does for it.
    constexpr std::size_t taken_at_most =
        writer_block_size + (ring_slots - 1) * output_behind_block_size + read_ahead_block_size;
    ASSERT_GT(input.size(), 2 * taken_at_most) << what << ": too short to show where the run stopped";
    const std::string bound =
        banner + start(name, limit) + test::model(input.substr(0, taken_at_most), line_limit, false).console;
    EXPECT_LE(head.size(), bound.size()) << what << ": the run did not stop reading";
    const auto count = [&head](const std::string& event) {
      long long found = 0;
      for (std::size_t at = head.find(event); at != std::string::npos; at = head.find(event, at + 1)) {
        ++found;
      }
      return found;
    };
    EXPECT_EQ(number_after(console, say("\nСделано ")), count(say("Перенос строки "))) << what;
    EXPECT_EQ(replaced, count(say("Замена в строке "))) << what;
    EXPECT_TRUE(console.ends_with(write_failed(output_name))) << what;
  }
}

// An endless input (/dev/zero) whose output stops taking bytes, at a
// file-size limit or on a full device, and a file of megabytes written
// through the threads onto a full device: the run stops reading once a
// write has failed, prints the summary of what it took, then E3, the
// cause on standard error, and ends with status 1. An endless run that
// went on would be ended by the alarm.
struct stopped_case {
  const char* name;
  std::string input;                   // the input's name: a file made from `text`, or a device
  std::string text;                    // the file's bytes; empty for a device
  std::string limit;
  long long file_size_limit = -1;      // the output stops at this size; -1: it is /dev/full
  std::vector<test::feature> needs;
};

// The cases of a run whose output stops taking bytes.
std::vector<stopped_case> stopped_cases() {
  return {
      {"endless, at a file-size limit", "/dev/zero", "", "80", 100 * 512,
       {test::feature::file_size_limit}},
      {"endless, a negative limit, at a file-size limit", "/dev/zero", "", "-5", 100 * 512,
       {test::feature::file_size_limit}},
      {"endless, on a full device", "/dev/zero", "", "80", -1,
       {test::feature::full_device, test::feature::symbolic_links}},
      {"a file through the threads, on a full device", "A.TXT", document(2 << 20, 4), "80", -1,
       {test::feature::full_device, test::feature::symbolic_links}},
      {"a file through the threads, at a file-size limit", "A.TXT", document(2 << 20, 4), "80", 4096,
       {test::feature::file_size_limit}},
  };
}

// Names the case in test output instead of dumping its bytes.
void PrintTo(const stopped_case& c, std::ostream* out) { *out << c.name; }

class output_stops : public ::testing::TestWithParam<stopped_case> {};

INSTANTIATE_TEST_SUITE_P(EndToEnd, output_stops, ::testing::ValuesIn(stopped_cases()),
                         [](const auto& info) { return test_name(info.param.name); });

TEST_P(output_stops, TheRunStopsReadingAndSaysSo) {
  const stopped_case& c = GetParam();
  SKIP_UNLESS_HAS(c.needs);
  if (c.text.empty() && !std::filesystem::exists(c.input)) GTEST_SKIP() << "no " << c.input << " here";
  test::scratch_dir dir;
  const std::string output_name = "1" + c.input;
  if (c.text.empty()) {
    std::filesystem::create_directories(dir / "1/dev");
  } else {
    test::write_file(dir / c.input, c.text);
  }
  if (c.file_size_limit < 0) {
    ASSERT_TRUE(test::make_symbolic_link("/dev/full", dir / output_name)) << c.name;
  }
  test::run_setup setup;
  setup.locale = "C";
  setup.file_size_limit = c.file_size_limit;
  setup.time_limit = 20;
  const test::run_result result =
      test::run_program(ROWCAP_BINARY, dir.path, {c.input, c.limit}, setup);
  ASSERT_EQ(result.status, 1) << c.name << ": ended by a signal, or not failed";
  const std::string cause = std::strerror(c.file_size_limit < 0 ? ENOSPC : EFBIG);
  EXPECT_EQ(result.errors, "rowcap: " + output_name + ": " + cause + "\n") << c.name;
  expect_stopped_report(result.console, c.input, c.limit, c.text.empty() ? std::string(1, '\0') : c.text,
                        c.text.empty(), output_name, c.name);
  if (c.file_size_limit >= 0) {
    EXPECT_EQ(std::filesystem::file_size(dir / output_name),
              static_cast<std::uintmax_t>(c.file_size_limit))
        << c.name;
  }
}

}  // namespace

namespace {

TEST(EndToEnd, AShortAddressSpaceNeverAbortsTheRun) {
  // From too little memory to start at all, through too little for the
  // threads (whose stacks are megabytes), to enough for everything: the
  // run either converts byte for byte without the threads it could not
  // have, or stops with status 1, no word on the console and the old
  // output untouched. It is never killed by an abort.
  if (const std::string why = test::lacks(test::feature::address_space_limit); !why.empty()) {
    GTEST_SKIP() << why;
  }
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "abcdefghijklmnopqrstuvwxyz0123\r\n";
  const test::filter_run model = test::model(text, 5, false);
  const std::string expected = banner + start("A.TXT", "5") + model.console +
                               summary(model.totals.break_count, model.totals.replace_count,
                                       model.totals.longest_line);
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", text);
  int converted = 0;
  for (long long kib = 1024; kib <= 40 * 1024; kib += 256) {
    test::write_file(dir / "1A.TXT", "old");
    test::run_setup setup;
    setup.address_space_limit = kib * 1024;
    const test::run_result result = test::run_program(ROWCAP_BINARY, dir.path, {"A.TXT", "5"}, setup);
    ASSERT_NE(result.status, -1) << kib << " KiB: killed by a signal";
    if (result.status == 0) {
      ++converted;
      EXPECT_TRUE(result.console == expected) << kib << " KiB: the console differs";
      EXPECT_TRUE(test::read_file(dir / "1A.TXT") == model.output) << kib << " KiB: the output differs";
    } else {
      // 127: the system could not even load the program.
      EXPECT_TRUE(result.status == 1 || result.status == 127) << kib << " KiB: " << result.status;
      EXPECT_EQ(result.console, "") << kib << " KiB";
      // No file is the cause of too little memory: the line names none.
      if (result.status == 1) {
        EXPECT_EQ(result.errors, std::string("rowcap: ") + std::strerror(ENOMEM) + "\n")
            << kib << " KiB";
      }
      EXPECT_EQ(test::read_file(dir / "1A.TXT"), "old") << kib << " KiB";
      // Every limit from 8 MiB on leaves room for a run on one thread.
      EXPECT_LT(kib, 8 * 1024) << kib << " KiB: no run although there is room for one";
    }
  }
  EXPECT_GT(converted, 100);
}

}  // namespace

namespace {

// A check changes no file, not even its times: neither the input nor an
// output left by an earlier run, and it makes none.
TEST(EndToEnd, ACheckTouchesNoFileNorItsTimes) {
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", "abcdefgh\a\n");
  test::write_file(dir / "1A.TXT", "old");
  const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  for (const char* name : {"A.TXT", "1A.TXT"}) std::filesystem::last_write_time(dir / name, long_ago);
  // The times as the file system keeps them, which may be coarser.
  const auto input_time = std::filesystem::last_write_time(dir / "A.TXT");
  const auto output_time = std::filesystem::last_write_time(dir / "1A.TXT");
  ASSERT_LT(input_time, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 300));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--check", "A.TXT", "3"}, {"--check", "A.TXT", "80", "S"},
        {"--utf8", "--check", "A.TXT", "80"}}) {
    const test::run_result result = run_rowcap(dir.path, args);
    EXPECT_EQ(result.status, 2) << args[1];
    EXPECT_EQ(std::filesystem::last_write_time(dir / "A.TXT"), input_time);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "1A.TXT"), output_time);
    EXPECT_EQ(test::read_file(dir / "1A.TXT"), "old");
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"A.TXT", "1A.TXT"}));
  }
}

// A filter's report never lands in its input or its output: standard
// error appended to the input, or going where standard output goes, is
// refused before a byte is written, and no failure line goes into either.
TEST(EndToEnd, AFilterNeverReportsIntoItsInputOrItsOutput) {
  struct wiring {
    const char* name;
    test::run_setup setup;
    const char* untouched;  // the file whose bytes stay as they were
  };
  const std::string text = "abcdefg\n\ax\n";
  std::vector<wiring> wirings;
  {
    test::run_setup setup;
    setup.input_file = "A.TXT";
    setup.errors_appended_to = "A.TXT";
    wirings.push_back({"standard error appended to the input", setup, "A.TXT"});
  }
  {
    test::run_setup setup = console_to("B.TXT");
    setup.input_file = "A.TXT";
    setup.errors_with_console = true;
    wirings.push_back({"standard error where standard output goes", setup, "A.TXT"});
  }
  {
    test::run_setup setup = console_to("B.TXT", true);
    setup.input_file = "A.TXT";
    setup.errors_appended_to = "B.TXT";
    wirings.push_back({"standard error appended to the output's file", setup, "A.TXT"});
  }
  for (const wiring& w : wirings) {
    // A check writes no standard output: only the input is guarded.
    std::vector<std::vector<std::string>> command_lines = {{"-", "5"}, {"-", "abc"}};
    if (w.setup.errors_appended_to == "A.TXT") command_lines.push_back({"--check", "-", "5"});
    for (const std::vector<std::string>& args : command_lines) {
      test::scratch_dir dir;
      test::write_file(dir / "A.TXT", text);
      test::write_file(dir / "B.TXT", "");
      const test::run_result result = test::run_program(ROWCAP_BINARY, dir.path, args, w.setup);
      const std::string where = std::string(w.name) + ", " + args[0] + " " + args[1];
      EXPECT_EQ(result.status, 1) << where;
      EXPECT_EQ(test::read_file(dir / "A.TXT"), text) << where;
      EXPECT_EQ(test::read_file(dir / "B.TXT"), "") << where;
      EXPECT_EQ(result.console, "") << where;
      EXPECT_EQ(result.errors, "") << where;
    }
  }
}

// Standard error sent where the console goes (`2>&1` into a file, as a
// CI log takes it, or a pipe where the system tells which pipe a
// descriptor writes to, as the POSIX systems that have FIFOs do) starts
// its line after the bad length's message, which has no line end, on a
// line of its own.
TEST(EndToEnd, AFailureLineWithTheConsoleStartsALineOfItsOwn) {
  for (const bool into_file : {false, true}) {
    if (!into_file && !test::lacks(test::feature::named_pipes).empty()) continue;
    test::scratch_dir dir;
    test::write_file(dir / "A.TXT", "abc\n");
    test::run_setup setup = into_file ? console_to("LOG") : test::run_setup{};
    setup.errors_with_console = true;
    setup.locale = "C";
    const test::run_result result = test::run_program(ROWCAP_BINARY, dir.path, {"A.TXT", "x"}, setup);
    EXPECT_EQ(result.status, 1);
    const std::string expected = banner + bad_length + "\nrowcap: the line length x has no digits\n";
    EXPECT_EQ(into_file ? test::read_file(dir / "LOG").value_or("") : result.console, expected)
        << (into_file ? "into a file" : "into a pipe");
  }
}

// A reader of standard output that goes away fails a filter's run, with
// the cause; the report is whole on standard error.
TEST(EndToEnd, AFilterWhoseReaderWentAwayFailsWithTheCause) {
  test::scratch_dir dir;
  test::write_file(dir / "A.TXT", ten_letters);
  test::run_setup setup;
  setup.console = test::console_kind::broken_pipe;
  setup.input_file = "A.TXT";
  setup.locale = "C";
  const test::run_result result = test::run_program(ROWCAP_BINARY, dir.path, {"-", "80"}, setup);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, banner + start("-", "80") + summary(0, 0, 11) +
                               write_failed("standard output") + "rowcap: standard output: " +
                               std::strerror(EPIPE) + "\n");
  EXPECT_EQ(names_in(dir.path), std::set<std::string>{"A.TXT"});
}

// A check of a text with far more findings than a buffer holds tells each
// on standard error whole and in order: on all processors, where a thread
// writes them, on one, and among the report where both share a file.
TEST(EndToEnd, ACheckOfALargeTextTellsEveryFindingInOrder) {
  std::string text;
  std::string expected;
  const std::string name = "LONGER-NAME.TXT";
  for (int i = 1; i <= 20000; ++i) {
    const std::string number = std::to_string(i);
    if (i % 7 == 0) {
      text += "x\ay" + std::string(120, 'y') + "\n";
      expected += name + ":" + number + ": control byte ^G\n" + name + ":" + number +
                  ": line longer than 80\n";
    } else if (i % 3 == 0) {
      text += "short\n";
    } else {
      text += std::string(170, 'a') + "\n";
      expected += name + ":" + number + ": line longer than 80\n";
    }
  }
  ASSERT_GT(expected.size(), 4u << 20 >> 4) << "the lines must fill several buffers";
  struct wiring {
    const char* name;
    int processors;  // 0: all
    bool with_report;  // standard error where the report goes
    std::vector<test::feature> needs;
  };
  for (const wiring& w : {wiring{"all processors", 0, false, {}},
                          wiring{"one processor", 1, false, {test::feature::processor_affinity}},
                          wiring{"among the report", 0, true, {}}}) {
    bool lacking = false;
    for (const test::feature wanted : w.needs) lacking = lacking || !test::lacks(wanted).empty();
    if (lacking) continue;
    test::scratch_dir dir;
    test::write_file(dir / name, text);
    test::run_setup setup = w.with_report ? console_to("LOG") : test::run_setup{};
    setup.errors_with_console = w.with_report;
    setup.processors = w.processors;
    setup.locale = "C";
    const test::run_result result = test::run_program(ROWCAP_BINARY, dir.path, {"--check", name, "80"}, setup);
    EXPECT_EQ(result.status, 2) << w.name;
    if (!w.with_report) {
      EXPECT_EQ(result.errors, expected) << w.name;
      continue;
    }
    // Each line after the report's lines before it: the report's lines
    // taken out, the findings are left, whole and in order.
    const std::string log = test::read_file(dir / "LOG").value_or("");
    std::string findings;
    for (std::size_t at = 0; at < log.size();) {
      const std::size_t end = log.find('\n', at);
      const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
      if (line.rfind(name + ":", 0) == 0) findings += line;
      at = end == std::string::npos ? log.size() : end + 1;
    }
    EXPECT_EQ(findings, expected) << w.name;
    // Each before the report's own line of the same change.
    EXPECT_NE(log.find(name + ":7: control byte ^G\n" + replaced(7, '\a') + name +
                       ":7: line longer than 80\n" + broke(7)),
              std::string::npos)
        << w.name;
  }
}

// A check whose lines cannot all be written, standard error being on a
// full disk, fails: status 2 would vouch for findings that nobody can
// read. The report on standard output is whole all the same, a check
// that finds nothing writes no line and passes, and a check whose report
// shares standard error (`--check -`) fails with it as before. The text
// has far more findings than a buffer holds, so that a thread writes
// them behind.
TEST(EndToEnd, ACheckWhoseLinesCannotBeWrittenFails) {
  SKIP_UNLESS_HAS(std::vector<test::feature>{test::feature::full_device});
  std::string findings;
  for (int i = 0; i < 20000; ++i) findings += std::string(30, 'a') + "\a" + std::string(30, 'b') + "\n";
  struct full_case {
    const char* name;
    std::string text;
    std::vector<std::string> arguments;
    int status;
    std::string report_end;  // how standard output ends
  };
  const std::vector<full_case> cases = {
      {"findings", findings, {"--check", "A.TXT", "40"}, 1, summary(20000, 20000, 62)},
      {"findings, on one processor", findings, {"--check", "A.TXT", "40"}, 1, summary(20000, 20000, 62)},
      {"nothing found", "short\n", {"--check", "A.TXT", "40"}, 0, summary(0, 0, 6)},
      {"a filter's check", findings, {"--check", "-", "40"}, 1, ""},
  };
  for (const full_case& c : cases) {
    test::scratch_dir dir;
    test::write_file(dir / "A.TXT", c.text);
    test::run_setup setup;
    setup.errors_appended_to = "/dev/full";
    setup.input_file = "A.TXT";
    setup.locale = "C";
    if (std::string_view(c.name).ends_with("one processor")) {
      if (!test::lacks(test::feature::processor_affinity).empty()) continue;
      setup.processors = 1;
    }
    const test::run_result result = test::run_program(ROWCAP_BINARY, dir.path, c.arguments, setup);
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_TRUE(result.console.ends_with(c.report_end)) << c.name << ": " << result.console.substr(0, 400);
    EXPECT_EQ(names_in(dir.path), std::set<std::string>{"A.TXT"}) << c.name;
  }
}

// A filter that stops before the end of a pipe (at a Ctrl-Z, or once a
// write has failed) ends at once, though the pipe's writer keeps it open
// and says no more: nothing reads ahead and waits for it. The text is
// far more than a block, so that the pipe is read ahead.
TEST(EndToEnd, AFilterThatStopsBeforeThePipesEndNeverWaitsForItsWriter) {
  SKIP_UNLESS_HAS(std::vector<test::feature>{test::feature::time_limit});
  std::string lines;
  for (int i = 0; i < 60000; ++i) lines += "abcdefghijklmn\n";
  struct stop_case {
    const char* name;
    std::string text;                    // what the pipe gives before it falls silent
    test::console_kind console;          // where standard output goes
    std::vector<test::feature> needs;
    int status;
  };
  const std::vector<stop_case> cases = {
      {"a Ctrl-Z", lines + "tail\x1a", test::console_kind::pipe, {}, 0},
      {"a failed write", lines, test::console_kind::full_device, {test::feature::full_device}, 1},
  };
  for (const stop_case& c : cases) {
    bool lacking = false;
    for (const test::feature wanted : c.needs) lacking = lacking || !test::lacks(wanted).empty();
    if (lacking) continue;
    test::scratch_dir dir;
    test::write_file(dir / "A.TXT", c.text);
    test::run_setup setup;
    setup.console = c.console;
    setup.input_file = "A.TXT";
    setup.input_through_pipe = true;
    setup.time_limit = 20;
    setup.locale = "C";
    // The same run where the writer closes the pipe is what it must give.
    const test::run_result closed = test::run_program(ROWCAP_BINARY, dir.path, {"-", "80"}, setup);
    setup.input_kept_open = true;
    const test::run_result result = test::run_program(ROWCAP_BINARY, dir.path, {"-", "80"}, setup);
    ASSERT_EQ(result.status, c.status) << c.name << ": ended by the time limit, or wrongly";
    EXPECT_EQ(closed.status, c.status) << c.name;
    EXPECT_EQ(result.console, closed.console) << c.name;
    EXPECT_EQ(result.errors, closed.errors) << c.name;
    if (c.console == test::console_kind::pipe) {
      EXPECT_EQ(result.console.substr(0, 16 * 60000), test::dos(lines)) << c.name;
    } else {
      EXPECT_NE(result.errors.find("rowcap: standard output: " + std::string(std::strerror(ENOSPC))),
                std::string::npos)
          << c.name;
    }
  }
}

// A plain run warns of a split UTF-8 character only where the text is
// UTF-8: a UTF-8 text longer than the 64 KiB its start is judged by,
// followed by bytes A0h that continue no character, gets no warning where
// only those are broken, and one where the UTF-8 lines are broken too.
TEST(EndToEnd, TheSplitCharacterWarningHoldsOnlyWhereTheTextIsUtf8) {
  std::string text;
  for (int i = 0; i < 4682; ++i) text += "Привет\r\n";
  ASSERT_GT(text.size(), 64u * 1024);
  text += std::string(60, '\xA0') + "\r\n";
  const std::string warning =
      "rowcap: M.TXT: a line break fell inside a UTF-8 character; --utf8 counts characters\n";
  for (const auto& [limit, expected] : {std::pair<const char*, std::string>{"50", ""},
                                        {"5", warning}}) {
    for (const bool check : {false, true}) {
      test::scratch_dir dir;
      test::write_file(dir / "M.TXT", text);
      test::run_setup setup;
      setup.locale = "C";
      std::vector<std::string> args = {"M.TXT", limit};
      if (check) args.insert(args.begin(), "--check");
      const test::run_result result = test::run_program(ROWCAP_BINARY, dir.path, args, setup);
      EXPECT_EQ(result.status, check ? 2 : 0) << limit;
      // A check's own lines aside, the warning is all there is.
      std::string errors;
      for (std::size_t at = 0; at < result.errors.size();) {
        const std::size_t end = result.errors.find('\n', at) + 1;
        const std::string line = result.errors.substr(at, end - at);
        if (!(check && line.starts_with("M.TXT:"))) errors += line;
        at = end;
      }
      EXPECT_EQ(errors, expected) << limit << (check ? ", checked" : "");
    }
  }
}

}  // namespace
