// The console texts of the command line, in CP866.
#pragma once

#include <string_view>

#include "textio/text_streams.h"

inline constexpr auto banner =
    to_cp866("rowcap 1.0: ограничение длины строк и удаление управляющих символов\n");

inline constexpr auto help_purpose = to_cp866(
    "Программа предназначена для ограничения длины строки \n"
    "в текстовом  файле  и  удаления управляющих символов.\n");
inline constexpr auto help_usage = to_cp866("Формат : <rowcap> <file> <len> [<S>]\n");
inline constexpr auto help_program = to_cp866("<rowcap> = имя программы;\n");
inline constexpr auto help_file = to_cp866("<file> = имя файла-источника;\n");
inline constexpr auto help_len = to_cp866("<len>  = длина строки;\n");
inline constexpr auto help_flag = to_cp866("<S>    = сохранять разделители страниц ( CHR(12) ).\n");
inline constexpr auto help_output = to_cp866("Преобразование в файл \"1\"+<file>\n");

// The help text, line by line, in the order it is printed.
inline constexpr std::string_view help_lines[] = {
    help_purpose.view(), help_usage.view(), help_program.view(), help_file.view(),
    help_len.view(),     help_flag.view(),  help_output.view(),
};

inline constexpr auto open_failed = to_cp866("Ошибка открытия файла %s !\n");
inline constexpr auto bad_length = to_cp866("Неверно задана длина строки !");
inline constexpr auto write_failed = to_cp866("Ошибка записи файла %s !\n");
inline constexpr auto read_failed = to_cp866("Ошибка чтения файла %s !\n");

inline constexpr auto processing = to_cp866("Обработка файла %s\n");
inline constexpr auto length_is = to_cp866("Длина стоки =%d\n");

inline constexpr auto made = to_cp866("\nСделано %d переносов и %d замен.\n");
inline constexpr auto longest = to_cp866("Максимальная длина строки %d символов.\n");
