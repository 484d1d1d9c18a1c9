// SCREEN.COM, a test program: writes the text of the screen as it stands
// (the 80 by 25 text page at B800h) to the file named by its argument,
// one line of the screen a line of the file, its trailing blanks left out,
// each ended by CR LF, so that a test can read what a person would see.
#include <cstdint>

#include "dos_calls.h"

namespace {

constexpr std::uint16_t text_page = 0xB800;
constexpr int columns = 80;
constexpr int rows = 25;

unsigned char cells[columns * 2];  // one row: character and attribute bytes
char line[columns + 2];            // its characters, with CR LF

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) return 2;
  const dos_answer made = dos(0x3C00, 0, 0, offset(argv[1]));
  if (made.failed) return 1;
  for (int row = 0; row < rows; ++row) {
    copy_from_far(cells, text_page, static_cast<std::uint16_t>(row * columns * 2), sizeof cells);
    int length = 0;
    for (int column = 0; column < columns; ++column) {
      line[column] = static_cast<char>(cells[2 * column]);
      if (line[column] != ' ' && line[column] != '\0') length = column + 1;
    }
    line[length] = '\r';
    line[length + 1] = '\n';
    dos(0x4000, made.ax, static_cast<std::uint16_t>(length + 2), offset(line));
  }
  dos(0x3E00, made.ax);
  return 0;
}
