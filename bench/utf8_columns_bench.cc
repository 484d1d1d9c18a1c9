// Throughput of finding the breaks among plain bytes when bytes 80h to
// BFh take no column, against finding them by counting plain bytes: the
// same walk through a Russian document as the filter's fast path makes
// (runs of plain bytes between control bytes, a break every `limit`
// columns; or one pass to each byte below 32 or break), in UTF-8 and in
// CP866, and the scans alone on one endless run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "column_counts.h"
#include "scans/scans.h"
#include "textio/text_streams.h"

namespace {

// Returns `lines` lines of a Russian document: words of Cyrillic
// letters, a Latin one now and then, in lines of 0 to 100 characters with
// CR LF, a tab in one line of twenty, a control byte in one line of three
// thousand, a form feed every sixty lines. In UTF-8 or in CP866, the same
// characters either way; followed by a 0 byte and padding, as a reader's
// block is.
std::string document(std::uint64_t lines, bool utf8) {
  std::string text;
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto below = [&state](std::uint32_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>((state >> 32) % bound);
  };
  auto letter = [&text, utf8](std::uint32_t l) {  // а..я
    if (utf8) {
      text += static_cast<char>(l < 16 ? 0xD0 : 0xD1);
      text += static_cast<char>(l < 16 ? 0xB0 + l : 0x80 + l - 16);
    } else {
      text += static_cast<char>(l < 16 ? 0xA0 + l : 0xE0 + l - 16);
    }
  };
  for (std::uint64_t line = 0; line < lines; ++line) {
    if (line % 60 == 59) text += '\f';
    const std::uint32_t length = below(101);
    const std::uint32_t tab = below(20) == 0 ? below(length + 1) : length;
    const std::uint32_t control = below(3000) == 0 ? below(length + 1) : length;
    bool latin = false;
    for (std::uint32_t i = 0; i < length; ++i) {
      if (i == tab) {
        text += '\t';
      } else if (i == control) {
        text += '\a';
      } else if (below(7) == 0) {
        text += ' ';
        latin = below(8) == 0;
      } else if (latin) {
        text += static_cast<char>('a' + below(26));
      } else {
        letter(below(32));
      }
    }
    text += "\r\n";
  }
  text += std::string(readable_from_run_end, '\0');
  return text;
}

// What a walk found: the breaks it would insert and the columns of the
// last line, which keeps the work from being left out.
struct walk_result {
  std::int64_t breaks = 0;
  std::int64_t column = 0;
};

// Walks `text` as the fast path does, with `breaks_in_run` finding the
// breaks in each run of plain bytes; control bytes are stepped over (a line
// feed ends the line, a tab counts nine columns, any other one).
template <typename Breaks>
walk_result walk(const std::string& text, std::int64_t limit, Breaks breaks_in_run) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = at + text.size() - readable_from_run_end;
  walk_result result;
  for (;;) {
    const unsigned char* const control = find_control_byte(at);
    breaks_in_run(at, control, limit, result);
    if (control == end) break;
    result.column = *control == '\n' ? 0 : result.column + (*control == '\t' ? 9 : *control == '\r' ? 0 : 1);
    at = control + 1;
  }
  return result;
}

// The breaks among plain bytes, each byte a column.
void plain_run(const unsigned char* at, const unsigned char* control, std::int64_t limit,
               walk_result& result) {
  if (result.column + (control - at) >= limit && control != at) {
    for (std::int64_t fires = std::max<std::int64_t>(1, limit - result.column); fires <= control - at;
         fires = limit) {
      at += fires;
      ++result.breaks;
      result.column = 0;
    }
  }
  result.column += control - at;
}

// The breaks among plain bytes where 80h to BFh take no column: a run
// with fewer bytes than the columns left on the line has no break in it
// and is only counted; any other one is searched, which counts on its
// way.
template <std::size_t (*count)(const unsigned char*, const unsigned char*),
          column_search (*find)(const unsigned char*, const unsigned char*, std::size_t)>
void utf8_run(const unsigned char* at, const unsigned char* control, std::int64_t limit,
              walk_result& result) {
  if (result.column + (control - at) < limit) {
    result.column += static_cast<std::int64_t>(count(at, control));
    return;
  }
  std::int64_t wanted = std::max<std::int64_t>(1, limit - result.column);
  for (;;) {
    const column_search found = find(at, control, static_cast<std::size_t>(wanted));
    if (found.at == control) {
      result.column += static_cast<std::int64_t>(found.columns);
      return;
    }
    ++result.breaks;
    result.column = 0;
    at = found.at + 1;
    wanted = limit;
  }
}

// Walks `text` with `find` stopping at each byte below 32 and each break
// in one pass, control bytes stepped over as in `walk`.
template <column_search (*find)(const unsigned char*, std::size_t)>
walk_result decision_walk(const std::string& text, std::int64_t limit) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = at + text.size() - readable_from_run_end;
  walk_result result;
  for (;;) {
    const column_search found =
        find(at, static_cast<std::size_t>(std::max<std::int64_t>(1, limit - result.column)));
    at = found.at + 1;
    if (*found.at > 31) {
      ++result.breaks;
      result.column = 0;
      continue;
    }
    result.column += static_cast<std::int64_t>(found.columns);
    if (found.at == end) break;
    const unsigned char c = *found.at;
    result.column = c == '\n' ? 0 : result.column + (c == '\t' ? 9 : c == '\r' ? 0 : 1);
  }
  return result;
}

// The same lines in both encodings, about 16 MiB of them in UTF-8: the
// breaks that counting columns finds in the one are those that counting
// bytes finds in the other.
constexpr std::uint64_t lines = 180000;

const std::string& utf8_text() {
  static const std::string text = document(lines, true);
  return text;
}

const std::string& cp866_text() {
  static const std::string text = document(lines, false);
  return text;
}

// Times `walk_text` over `text`, and gives the breaks it found.
template <typename Walk>
void time_walk(benchmark::State& state, const std::string& text, Walk walk_text) {
  const std::int64_t limit = state.range(0);
  walk_result result;
  for (auto _ : state) {
    result = walk_text(text, limit);
    benchmark::DoNotOptimize(result);
  }
  state.counters["breaks"] = static_cast<double>(result.breaks);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (text.size() - readable_from_run_end)));
}

template <typename Breaks>
void run_walk(benchmark::State& state, const std::string& text, Breaks breaks_in_run) {
  time_walk(state, text, [breaks_in_run](const std::string& t, std::int64_t limit) {
    return walk(t, limit, breaks_in_run);
  });
}

void utf8_text_counting_bytes(benchmark::State& state) { run_walk(state, utf8_text(), plain_run); }
void utf8_text_counting_columns(benchmark::State& state) {
  run_walk(state, utf8_text(), utf8_run<count_column_bytes, find_column_byte>);
}
void utf8_text_counting_columns_by_words(benchmark::State& state) {
  run_walk(state, utf8_text(), utf8_run<count_column_bytes_by_words, find_column_byte_by_words>);
}
void utf8_text_counting_columns_in_one_pass(benchmark::State& state) {
  time_walk(state, utf8_text(), decision_walk<find_decision_byte>);
}
void utf8_text_counting_columns_in_one_pass_by_words(benchmark::State& state) {
  time_walk(state, utf8_text(), decision_walk<find_decision_byte_by_words>);
}
void cp866_text_counting_bytes(benchmark::State& state) { run_walk(state, cp866_text(), plain_run); }

constexpr std::size_t size = 16 << 20;

// One endless run of plain bytes: the scans alone.
const std::string& endless_run() {
  static const std::string text = [] {
    std::string run;
    while (run.size() < size) run += "привет мир ";
    return run + std::string(readable_from_run_end, '\0');
  }();
  return text;
}

template <typename Scan>
void run_scan(benchmark::State& state, Scan scan) {
  const std::string& text = endless_run();
  const auto* const from = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = from + text.size() - readable_from_run_end;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scan(from, end));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (end - from)));
}

void endless_find_control_byte(benchmark::State& state) {
  run_scan(state, [](const unsigned char* from, const unsigned char*) { return find_control_byte(from); });
}
void endless_count_column_bytes(benchmark::State& state) { run_scan(state, count_column_bytes); }
void endless_count_column_bytes_by_words(benchmark::State& state) {
  run_scan(state, count_column_bytes_by_words);
}
void endless_find_column_byte(benchmark::State& state) {
  run_scan(state, [](const unsigned char* from, const unsigned char* end) {
    return find_column_byte(from, end, size).columns;
  });
}
void endless_find_column_byte_by_words(benchmark::State& state) {
  run_scan(state, [](const unsigned char* from, const unsigned char* end) {
    return find_column_byte_by_words(from, end, size).columns;
  });
}

BENCHMARK(utf8_text_counting_bytes)->Arg(80)->Arg(16);
BENCHMARK(utf8_text_counting_columns)->Arg(80)->Arg(16);
BENCHMARK(utf8_text_counting_columns_by_words)->Arg(80)->Arg(16);
BENCHMARK(utf8_text_counting_columns_in_one_pass)->Arg(80)->Arg(16);
BENCHMARK(utf8_text_counting_columns_in_one_pass_by_words)->Arg(80)->Arg(16);
BENCHMARK(cp866_text_counting_bytes)->Arg(80)->Arg(16);
void endless_find_decision_byte(benchmark::State& state) {
  run_scan(state, [](const unsigned char* from, const unsigned char*) {
    return find_decision_byte(from, size).columns;
  });
}
void endless_find_decision_byte_by_words(benchmark::State& state) {
  run_scan(state, [](const unsigned char* from, const unsigned char*) {
    return find_decision_byte_by_words(from, size).columns;
  });
}

BENCHMARK(endless_find_control_byte);
BENCHMARK(endless_count_column_bytes);
BENCHMARK(endless_count_column_bytes_by_words);
BENCHMARK(endless_find_column_byte);
BENCHMARK(endless_find_column_byte_by_words);
BENCHMARK(endless_find_decision_byte);
BENCHMARK(endless_find_decision_byte_by_words);

}  // namespace

BENCHMARK_MAIN();
