// Feeds arbitrary bytes to roads as the content of roads.in and holds the
// answer to the plain reference of the tests (tests/roads_reference.h): the
// same outcome, the same refusal line and text, the same output bytes, on
// every path of the reader and with short reads. A list of roads is then
// checked on its own as well: increasing road numbers, each followed by one
// blank, naming n - 1 roads of types 0 and 1 that join all n towns without a
// cycle, max(k, 0) of them of type 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "roads.h"
#include "roads_reference.h"
#include "string_sink.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

constexpr std::int64_t capacity = ROADS_CAPACITY;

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

}  // namespace

// The core's tables, mapped once before the first input, as roads maps them as it starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  require(tables::map() == 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static roads::Input source;
  static roads::Sink sink;
  std::string output;
  roads::Refusal refusal;
  roads::open_memory(source, data, size);
  roads::open_memory(sink, append_to_string, &output);
  roads::Outcome outcome = roads::run(source, sink, refusal, roads::InstructionSet::plain);

  // Every path, whole and in short reads of a size the input picks, gives the same.
  for (const roads::InstructionSet instructions : {roads::InstructionSet::plain, roads::InstructionSet::sse2, roads::InstructionSet::avx2}) {
    if (!roads::available(instructions)) continue;
    for (const std::size_t piece : {roads::Input::chunk, 1 + size % 13}) {
      std::string other_output;
      roads::Refusal other_refusal;
      roads::open_memory(source, data, size, piece);
      roads::open_memory(sink, append_to_string, &other_output);
      require(roads::run(source, sink, other_refusal, instructions) == outcome);
      require(other_output == output && other_refusal.line == refusal.line && std::strcmp(other_refusal.message, refusal.message) == 0);
    }
  }
  require(outcome == roads::Outcome::done || outcome == roads::Outcome::refused);
  require(outcome == roads::Outcome::done || (output.empty() && refusal.line >= 1 && refusal.message[0] != '\0'));

  // The reference's answer, refusals with their line and text.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const roads_reference::Network network = roads_reference::read(input, capacity);
  const roads_reference::Answer expected = roads_reference::answer(input, capacity);
  require(network.refused == (outcome == roads::Outcome::refused));
  require(!network.refused || (refusal.line == network.refusal_line && refusal.message == network.refusal));
  require(output == expected.output);
  if (network.refused || output == "-1\r\n") return 0;
  const std::vector<roads_reference::Road>& roads_read = network.roads;
  const std::int64_t n = network.n, m = network.m, k = network.k;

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
    const roads_reference::Road& road = roads_read[static_cast<std::size_t>(number - 1)];
    require(road.type == 0 || road.type == 1);
    std::int32_t x = root(static_cast<std::int32_t>(road.first)), y = root(static_cast<std::int32_t>(road.second));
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
