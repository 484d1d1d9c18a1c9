// The console texts of the command line, in CP866.
#pragma once

#include <array>
#include <cstddef>

#include "textio/text_streams.h"

inline constexpr auto banner =
    to_message("rowcap 1.0: ограничение длины строк и удаление управляющих символов\n");

inline constexpr auto help_purpose = to_message(
    "Программа предназначена для ограничения длины строки \n"
    "в текстовом  файле  и  удаления управляющих символов.\n");
inline constexpr auto help_usage = to_message("Формат : <rowcap> <file> <len> [<S>]\n");
inline constexpr auto help_program = to_message("<rowcap> = имя программы;\n");
inline constexpr auto help_file = to_message("<file> = имя файла-источника;\n");
inline constexpr auto help_len = to_message("<len>  = длина строки;\n");
inline constexpr auto help_flag = to_message("<S>    = сохранять разделители страниц ( CHR(12) ).\n");
inline constexpr auto help_output = to_message("Преобразование в файл \"1\"+<file>\n");
// The lines that --help adds on the options, with their CR LF, kept in
// no more bytes than they have: the small DOS program counts every one.
inline constexpr auto help_options_source = to_cp866(
    "--utf8 перед <file>: длина в символах UTF-8, а не в байтах.\r\n"
    "--check перед <file>: только проверка, файл не пишется; код 2, если есть что менять.\r\n"
    "- вместо <file>: из стандартного ввода в стандартный вывод, отчет в поток ошибок.\r\n"
    "-- перед <file>: конец параметров, дальше всегда имя файла.\r\n");
inline constexpr auto help_options = [] {
  std::array<char, help_options_source.size> lines{};
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = help_options_source.bytes[i];
  return lines;
}();

// The line that --help adds on --width, where the program has it.
inline constexpr auto help_width =
    to_message("--width перед <file>: длина в клетках экрана (иероглиф - две клетки).\n");

inline constexpr auto version_line = to_message("rowcap %s\n");
// The line that names the Unicode version of the clusters and cells.
inline constexpr auto unicode_line = to_message("Unicode %s: --utf8 counts grapheme clusters, --width their cells\n");

inline constexpr auto open_failed = to_message("Ошибка открытия файла %s !\n");
// Unlike the other failure texts it has no line feed at its end, so output that follows directly
// continues the same line.
inline constexpr auto bad_length = to_message("Неверно задана длина строки !");
inline constexpr auto write_failed = to_message("Ошибка записи файла %s !\n");
inline constexpr auto read_failed = to_message("Ошибка чтения файла %s !\n");

inline constexpr auto processing = to_message("Обработка файла %s\n");
inline constexpr auto length_is = to_message("Длина стоки =%d\n");

// The leading line feed leaves a blank line after a finished report line. The numbers go in as
// breaks, then replacements.
inline constexpr auto made = to_message("\nСделано %d переносов и %d замен.\n");
inline constexpr auto longest = to_message("Максимальная длина строки %d символов.\n");
