// Feeds arbitrary bytes to haircut as the content of haircut.in and checks what
// holds for every input: a refusal exactly when n or k is outside its limits,
// and otherwise n run numbers that lay k contiguous runs around the circle from
// position 2, numbered in order, sizes within one of each other, larger first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "haircut.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads the next optionally signed number of `text` from `i`; values far out
// of range are clamped, which keeps them out of range.
bool next_number(const std::string& text, std::size_t& i, long long& value) {
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = i;
  value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    if (value > 10000000000LL) value = 10000000000LL;
  }
  if (negative) value = -value;
  return i > digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static haircut::Source source;
  static haircut::Sink sink;
  std::string output, reason;
  haircut::open_memory(source, data, size);
  haircut::open_memory(sink, output);
  haircut::Outcome outcome = haircut::run(source, sink, reason);
  require(outcome != haircut::Outcome::read_failed && outcome != haircut::Outcome::write_failed);

  // The text as a whole: byte 26 cuts it, CR LF becomes LF.
  std::string text;
  for (std::size_t i = 0; i < size && data[i] != 26; ++i) {
    if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
    text += static_cast<char>(data[i]);
  }
  std::size_t at = 0;
  long long n = 0, k = 0;
  bool n_ok = next_number(text, at, n) && n >= 2 && n <= 100000;
  if (!n_ok) {
    require(outcome == haircut::Outcome::n_refused);
    return 0;
  }
  bool k_ok = next_number(text, at, k) && k >= 1 && k <= n;
  if (!k_ok) {
    require(outcome == haircut::Outcome::k_refused);
    return 0;
  }
  require(outcome == haircut::Outcome::done);

  // One line of n decimal numbers without leading zeros, single blanks, CR LF.
  require(output.size() >= 2 && output.substr(output.size() - 2) == "\r\n");
  std::vector<long long> runs(1, 0);  // runs[p] for position p, from 1
  std::string_view line(output.data(), output.size() - 2);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != ' ') {
      require(line[i] >= '0' && line[i] <= '9');
      continue;
    }
    require(i > start && (line[start] != '0' || i == start + 1));
    runs.push_back(std::strtoll(std::string(line.substr(start, i - start)).c_str(), nullptr, 10));
    start = i + 1;
  }
  require(static_cast<long long>(runs.size()) == n + 1);

  // Walk the circle from position 2: run numbers start at 1, never drop, step
  // by one, and end with run k at position 1.
  std::vector<long long> sizes(static_cast<std::size_t>(k) + 1, 0);
  long long previous = 1;
  for (long long step = 0; step < n; ++step) {
    long long position = step + 2 <= n ? step + 2 : 1;
    long long run = runs[static_cast<std::size_t>(position)];
    require(step == 0 ? run == 1 : (run == previous || run == previous + 1));
    ++sizes[static_cast<std::size_t>(run)];
    previous = run;
  }
  require(previous == k);
  for (long long g = 2; g <= k; ++g) {
    require(sizes[static_cast<std::size_t>(g)] <= sizes[static_cast<std::size_t>(g - 1)]);
  }
  require(sizes[1] - sizes[static_cast<std::size_t>(k)] <= 1);
  return 0;
}
