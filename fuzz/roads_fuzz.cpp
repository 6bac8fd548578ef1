// Feeds arbitrary bytes to roads as the content of roads.in and checks what
// holds for every input: a refusal exactly when a separate, whole-buffer reader
// finds the input outside what roads handles; otherwise "-1" with CR LF, or
// increasing road numbers, each followed by one blank, naming n - 1 roads of
// types 0 and 1 that join all n towns without a cycle, max(k, 0) of them of
// type 1; and in either case the answer a plain re-statement of the rule gives,
// on every path of the reader and with short reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "roads.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

constexpr std::int64_t capacity = ROADS_CAPACITY;

// The input as one buffer, cut at its first byte 26.
struct Text {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

// Reads one number by the input's rules; false when its bytes are no number.
bool read_number(Text& text, std::int64_t& value) {
  value = 0;
  while (text.at < text.size && text.data[text.at] <= 32) ++text.at;
  if (text.at == text.size) return true;  // missing: 0
  std::string token;
  while (token.size() < 32 && text.at < text.size && text.data[text.at] > 32) token += static_cast<char>(text.data[text.at++]);
  std::size_t i = 0;
  bool negative = token[0] == '-';
  if (token[0] == '-' || token[0] == '+') ++i;
  int base = 10;
  if (token.compare(i, 2, "0x") == 0 || token.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  } else if (i < token.size() && (token[i] == '$' || token[i] == 'x' || token[i] == 'X')) {
    base = 16;
    i += 1;
  }
  if (i == token.size()) return false;
  unsigned long long magnitude = 0;
  for (; i < token.size(); ++i) {
    char c = token[i];
    int digit = c >= '0' && c <= '9' ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                       : -1;
    if (digit < 0) return false;
    magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (magnitude > (1ull << 40)) magnitude = 1ull << 40;
  }
  if (base == 16) {
    if (magnitude > 0xFFFFFFFFull) return false;
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    return true;
  }
  long long v = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = v;
  return true;
}

void skip_line(Text& text) {
  while (text.at < text.size && text.data[text.at] != '\n') ++text.at;
  if (text.at < text.size) ++text.at;
}

// A forest over towns 1..capacity that resets in constant time: a town whose
// stamp is old is a root of its own.
std::int32_t parent[capacity + 1];
std::uint32_t stamp[capacity + 1];
std::uint32_t now = 0;

std::int32_t parent_of(std::int32_t x) {
  if (stamp[x] != now) {
    stamp[x] = now;
    parent[x] = x;
  }
  return parent[x];
}

std::int32_t root(std::int32_t x) {
  while (parent_of(x) != x) x = parent[x];
  return x;
}

struct Road {
  std::int64_t a, b, type;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static roads::Source source;
  static roads::Sink sink;
  std::string output;
  roads::Refusal refusal;
  roads::open_memory(source, data, size);
  roads::open_memory(sink, output);
  roads::Outcome outcome = roads::run(source, sink, refusal, roads::Path::plain);

  // Every path, whole and in short reads of a size the input picks, gives the same.
  for (const roads::Path path : {roads::Path::plain, roads::Path::sse2, roads::Path::avx2}) {
    if (!roads::available(path)) continue;
    for (const std::size_t piece : {roads::Source::chunk, 1 + size % 13}) {
      std::string other_output;
      roads::Refusal other_refusal;
      roads::open_memory(source, data, size, piece);
      roads::open_memory(sink, other_output);
      require(roads::run(source, sink, other_refusal, path) == outcome);
      require(other_output == output && other_refusal.line == refusal.line && other_refusal.message == refusal.message);
    }
  }
  require(outcome == roads::Outcome::done || outcome == roads::Outcome::refused);
  require(outcome == roads::Outcome::done || (output.empty() && refusal.line >= 1 && !refusal.message.empty()));

  // What the input holds, read separately.
  Text text{data, size};
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 26) {
      text.size = i;
      break;
    }
  }
  std::int64_t n = 0, m = 0, k = 0;
  bool refused = !read_number(text, n) || n > capacity || !read_number(text, m) || m > capacity || !read_number(text, k);
  std::vector<Road> roads_read;
  if (!refused) {
    skip_line(text);
    for (std::int64_t i = 1; i <= m && !refused; ++i) {
      Road road{};
      refused = !read_number(text, road.a) || !read_number(text, road.b) || !read_number(text, road.type);
      skip_line(text);
      bool joins = (road.type == 0 || road.type == 1) && road.a != road.b;
      if (joins && (road.a < 1 || road.a > n || road.b < 1 || road.b > n)) refused = true;
      roads_read.push_back(road);
    }
  }
  require(refused == (outcome == roads::Outcome::refused));
  if (refused) return 0;

  // The rule, stated plainly: type 1 while fewer than k are taken, then type 0.
  ++now;
  std::vector<bool> expected(roads_read.size(), false);
  std::int64_t type_1_taken = 0, taken = 0;
  for (int pass = 1; pass >= 0; --pass) {
    for (std::size_t i = 0; i < roads_read.size(); ++i) {
      const Road& road = roads_read[i];
      if (road.type != pass || road.a == road.b || (pass == 1 && type_1_taken >= k)) continue;
      std::int32_t x = root(static_cast<std::int32_t>(road.a)), y = root(static_cast<std::int32_t>(road.b));
      if (x == y) continue;
      parent[x] = y;
      expected[i] = true;
      ++taken;
      if (pass == 1) ++type_1_taken;
    }
  }
  std::string expected_output;
  if (type_1_taken < k || taken != n - 1) {
    expected_output = "-1\r\n";
  } else {
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (expected[i]) expected_output += std::to_string(i + 1) + " ";
    }
  }
  require(output == expected_output);
  if (output == "-1\r\n") return 0;

  // The answer on its own: increasing numbers, each with one blank, of n - 1
  // roads of types 0 and 1 forming a tree over all n towns, max(k, 0) of type 1.
  ++now;
  std::int64_t previous = 0, count = 0, type_1 = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] != ' ') {
      require(output[i] >= '0' && output[i] <= '9');
      continue;
    }
    require(i > start && output[start] != '0');
    std::int64_t number = std::strtoll(output.substr(start, i - start).c_str(), nullptr, 10);
    require(number > previous && number <= m);
    const Road& road = roads_read[static_cast<std::size_t>(number - 1)];
    require(road.type == 0 || road.type == 1);
    std::int32_t x = root(static_cast<std::int32_t>(road.a)), y = root(static_cast<std::int32_t>(road.b));
    require(x != y);  // no cycle
    parent[x] = y;
    type_1 += road.type;
    ++count;
    previous = number;
    start = i + 1;
  }
  require(start == output.size());
  require(count == n - 1 && type_1 == (k > 0 ? k : 0));
  return 0;
}
