// Throughput of run_filter on in-memory streams, for the shapes of input
// that stress it differently.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "filter/line_filter.h"
#include "memory_streams.h"

namespace {

// Returns `size` bytes of a DOS document: words in lines of 0 to 100 bytes
// with CR LF, a tab in one line of twenty, a control byte in one line of
// three thousand, a form feed every sixty lines.
std::string document(std::size_t size) {
  std::string text;
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto below = [&state](std::uint32_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>((state >> 32) % bound);
  };
  for (std::uint64_t line = 0; text.size() < size; ++line) {
    if (line % 60 == 59) text += '\f';
    const std::uint32_t length = below(101);
    for (std::uint32_t i = 0; i < length; ++i) {
      const std::uint32_t pick = below(40);
      text += pick < 6 ? ' ' : static_cast<char>(0xA0 + pick);
    }
    if (length > 0 && below(20) == 0) text[text.size() - 1 - below(length)] = '\t';
    if (length > 0 && below(3000) == 0) text[text.size() - 1 - below(length)] = '\a';
    text += "\r\n";
  }
  text.resize(size);
  return text;
}

// Runs the filter over `input` once per iteration and reports bytes per
// second, and the time of the whole run shared among its report lines
// (`per_line`: one line for each break and each replacement), which is
// what a line costs where lines are most of the work.
void run(benchmark::State& state, const std::string& input, std::int16_t limit) {
  std::string output;
  std::string console;
  output.reserve(input.size() * 2);
  std::int64_t lines = 0;
  for (auto _ : state) {
    output.clear();
    console.clear();
    test::memory_input source{input, reader_block_size};
    text_reader reader = test::memory_reader(source);
    text_writer out = test::memory_writer(&output);
    console_stream log = test::memory_console(&console);
    const filter_totals totals = run_filter(reader, out, {limit, false, false, false, {}}, log);
    flush_writer(out);
    flush_writer(log.out);
    benchmark::DoNotOptimize(totals);
    lines = totals.break_count + totals.replace_count;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  if (lines > 0) {
    state.counters["per_line"] = benchmark::Counter(
        static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
  }
}

constexpr std::size_t size = 16 << 20;

void ordinary_text(benchmark::State& state) {
  static const std::string input = document(size);
  run(state, input, 80);
}

void breaks_at_64(benchmark::State& state) {
  static const std::string input = document(size);
  run(state, input, 64);
}

void dense_breaks(benchmark::State& state) {
  static const std::string input = document(size);
  run(state, input, 16);
}

void mostly_control_bytes(benchmark::State& state) {
  static const std::string input = [] {
    std::string text(size, 'x');
    for (std::size_t i = 0; i < size; ++i) {
      if (i % 4 != 3) text[i] = static_cast<char>(1 + i % 8);
    }
    return text;
  }();
  run(state, input, 80);
}

void one_endless_line(benchmark::State& state) {
  static const std::string input = [] {
    std::string text(size, 'w');
    for (std::size_t i = 7; i < size; i += 9) text[i] = ' ';
    return text;
  }();
  run(state, input, 32767);
}

BENCHMARK(ordinary_text);
BENCHMARK(breaks_at_64);
BENCHMARK(dense_breaks);
BENCHMARK(mostly_control_bytes);
BENCHMARK(one_endless_line);

}  // namespace

BENCHMARK_MAIN();
