// Writes a DOS document in CP866 of a given size, for measuring rowcap:
// words in lines of 0 to 100 bytes ended by CR LF, a tab in one line of
// twenty, a control byte in one line of three thousand and a form feed
// every sixty lines or so. The same arguments always give the same bytes.
// The shape utf8 writes the same document in UTF-8 (its lines as long in
// characters, so about twice as long in bytes), cut at the size given;
// the shape japanese writes it with every letter a kana or an ideograph
// and every space an ideographic comma, all of two cells and three bytes.
//   make_text OUT MIB [ordinary|endless|control|utf8|japanese]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A small fixed-seed generator, so every run writes the same file.
struct random_bytes {
  std::uint64_t state = 0x9E3779B97F4A7C15u;  // current xorshift state

  // Returns the next value below `bound`.
  std::uint32_t below(std::uint32_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>((state >> 32) % bound);
  }
};

// Returns one word: CP866 Cyrillic letters mostly, Latin now and then.
std::string word(random_bytes& random) {
  std::string w;
  const std::uint32_t length = 1 + random.below(9);
  const bool latin = random.below(8) == 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (latin) {
      w += static_cast<char>('a' + random.below(26));
    } else {
      const std::uint32_t letter = random.below(32);  // а..я in CP866
      w += static_cast<char>(letter < 16 ? 0xA0 + letter : 0xE0 + letter - 16);
    }
  }
  return w;
}

// Returns one document line, without its CR LF.
std::string document_line(random_bytes& random, std::uint64_t number) {
  std::string line;
  if (number % 60 == 59) line += '\f';
  const std::uint32_t target = random.below(101);
  const bool tab = random.below(20) == 0;
  const bool control = random.below(3000) == 0;
  while (line.size() < target) {
    if (!line.empty()) line += ' ';
    line += word(random);
  }
  line.resize(target);
  if (tab && !line.empty()) line[random.below(static_cast<std::uint32_t>(line.size()))] = '\t';
  if (control && !line.empty()) line[random.below(static_cast<std::uint32_t>(line.size()))] = '\a';
  return line;
}

// Returns `line` of CP866 letters and ASCII in UTF-8.
std::string in_utf8(const std::string& line) {
  std::string text;
  for (const char c : line) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0xA0 && byte <= 0xAF) {  // а..п, U+0430 to U+043F
      text += '\xD0';
      text += static_cast<char>(0xB0 + byte - 0xA0);
    } else if (byte >= 0xE0 && byte <= 0xEF) {  // р..я, U+0440 to U+044F
      text += '\xD1';
      text += static_cast<char>(0x80 + byte - 0xE0);
    } else {
      text += c;
    }
  }
  return text;
}

// Returns `line` of CP866 letters and ASCII with each letter and space a
// Japanese character in UTF-8: а..п hiragana, р..я ideographs, a space
// U+3001.
std::string in_japanese(const std::string& line) {
  std::string text;
  const auto put = [&text](std::uint32_t point) {
    text += static_cast<char>(0xE0 | point >> 12);
    text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
  };
  for (const char c : line) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0xA0 && byte <= 0xAF) {
      put(0x3042 + 2 * (byte - 0xA0));
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      put(0x65E5 + 97 * (byte - 0xE0));
    } else if (byte == ' ') {
      put(0x3001);
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_text OUT MIB [ordinary|endless|control|utf8|japanese]\n");
    return 2;
  }
  const std::uint64_t size = std::strtoull(argv[2], nullptr, 10) << 20;
  const std::string shape = argc > 3 ? argv[3] : "ordinary";
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  random_bytes random;
  std::string chunk;
  std::uint64_t written = 0;
  for (std::uint64_t number = 0; written < size; ++number) {
    chunk.clear();
    if (shape == "endless") {
      while (chunk.size() < 65536) chunk += word(random) + ' ';
    } else if (shape == "control") {
      // Mostly control bytes other than CR, LF and Ctrl-Z, some letters.
      for (int i = 0; i < 65536; ++i) {
        const std::uint32_t pick = random.below(32);
        chunk += pick == 10 || pick == 13 || pick == 26 ? 'x' : static_cast<char>(pick);
      }
    } else if (shape == "utf8") {
      chunk = in_utf8(document_line(random, number)) + "\r\n";
    } else if (shape == "japanese") {
      chunk = in_japanese(document_line(random, number)) + "\r\n";
    } else {
      chunk = document_line(random, number) + "\r\n";
    }
    const std::uint64_t take = chunk.size() < size - written ? chunk.size() : size - written;
    // A character that the size cuts gives its place to spaces.
    if (take < chunk.size() && (static_cast<unsigned char>(chunk[take]) & 0xC0) == 0x80) {
      std::uint64_t from = take - 1;
      while (from > 0 && (static_cast<unsigned char>(chunk[from]) & 0xC0) == 0x80) --from;
      for (; from < take; ++from) chunk[from] = ' ';
    }
    if (std::fwrite(chunk.data(), 1, take, out) != take) {
      std::perror(argv[1]);
      return 1;
    }
    written += take;
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
