// roads, run as a process on real files, held byte for byte (roads.out, the
// exit status and standard error) to the plain reference of
// roads_reference.h, on inputs generated to sit on the edges of roads' fast
// code: the passes' blocks of 32 roads, the buffers that the input is read and
// the answer written through, the 64-byte windows in which usual
// lines of roads are recognised whole, and reads that a pipe cuts short.
// Each class of inputs is a test of its own, so that they run in parallel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "read.h"
#include "roads_reference.h"
#include "sink.h"

namespace {

using namespace std::string_literals;

constexpr std::int64_t capacity = ROADS_CAPACITY;

// The sizes of roads' fast code that the generators aim at.
constexpr std::size_t read_buffer = roads::Input::chunk;  // the input is read this much at a time
constexpr std::size_t write_buffer = roads::Sink::chunk;   // the answer is written this much at a time
constexpr std::int32_t block_size = 32;        // each pass lists and prefetches this many roads at a time
constexpr std::size_t window = 64;             // usual lines are recognised this many bytes at a time

// After this many differences in one class the rest is not run: the first
// ones tell what is wrong.
constexpr int most_failures = 5;

// What one run left.
struct Observed {
  int status = -1;
  std::string error;
  std::string output;
  bool output_exists = false;
  bool timed_out = false;
};

// The bytes, escaped, for a failure message; long ones in part.
std::string shown(const std::string& bytes, std::size_t from = 0, std::size_t most = 300) {
  std::string text = from > 0 ? "..." : "";
  for (std::size_t i = from; i < bytes.size() && i < from + most; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\\') {
      text += "\\\\";
    } else if (c < 32 || c > 126) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      text += escaped;
    } else {
      text += static_cast<char>(c);
    }
  }
  return from + most < bytes.size() ? text + "..." : text;
}

std::size_t first_difference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

// True when the run left what the reference says; otherwise a failure that
// names the case, shows the input (or where in a long one to look) and the
// first difference.
bool same_as_reference(const std::string& what, const std::string& input, const Observed& run) {
  const roads_reference::Answer expected = roads_reference::answer(input, capacity);
  if (!run.timed_out && run.status == expected.status && run.error == expected.error && run.output_exists &&
      run.output == expected.output) {
    return true;
  }
  const std::size_t at = first_difference(run.output, expected.output);
  const std::size_t from = at > 40 ? at - 40 : 0;
  ADD_FAILURE() << what << "\n  input, " << input.size() << " bytes: " << shown(input)
                << "\n  status " << run.status << (run.timed_out ? " (timed out)" : "") << ", expected " << expected.status
                << "\n  stderr   \"" << shown(run.error) << "\"\n  expected \"" << shown(expected.error) << "\""
                << "\n  output" << (run.output_exists ? "" : " (no file)") << ", " << run.output.size() << " bytes, and the expected "
                << expected.output.size() << " first differ at byte " << at << ":\n    got      " << shown(run.output, from, 80)
                << "\n    expected " << shown(expected.output, from, 80);
  return false;
}

// Under an emulator a program takes many times as long to start: some
// milliseconds more under qemu-user, a tenth of a second and more under
// Wine. There every 8th or 32nd case of a class runs, which still reaches
// each of its parts; natively every case runs.
bool left_out_under_an_emulator() {
  static const unsigned stride = harness::under_wine() ? 32 : harness::emulator().empty() ? 1 : 8;
  static unsigned cases = 0;
  return cases++ % stride != 0;
}

// Runs roads on `input` as roads.in and holds the run to the reference.
bool matches(const std::string& what, const std::string& input) {
  if (left_out_under_an_emulator()) return true;
  harness::Setup setup;
  setup.input = input;
  const harness::Run run = harness::run(PROGRAM_PATH, "roads", setup);
  return same_as_reference(what, input, {run.status, run.error, run.output, run.output_exists, run.timed_out});
}

std::uint32_t pick(std::mt19937& rng, std::uint32_t count) { return static_cast<std::uint32_t>(rng() % count); }

std::string road(std::int64_t first, std::int64_t second, std::int64_t type, const char* end = "\n") {
  return std::to_string(first) + " " + std::to_string(second) + " " + std::to_string(type) + end;
}

// --- The passes' blocks -----------------------------------------------------

// Which road ends a pass.
enum class Decider {
  kth_type_1,           // the k-th road of type 1 taken, in the first pass
  tree_in_second_pass,  // the road of type 0 that completes the tree
  tree_in_first_pass,   // the road of type 1 that completes the tree, k being n - 1
};

// A network of m roads in which road `deciding` is the decider; every other
// road is planted where the decider needs it (the roads that join the towns
// before it) or is filler that the pass must list or pass over: roads of the
// other type, of types neither 0 nor 1, loops, and roads between towns
// already joined. With `one_more`, k is one more than the network gives
// (the first pass then runs through every block), or, for the second pass,
// the decider joins nothing.
std::string block_network(std::int32_t m, std::int32_t deciding, Decider decider, bool one_more, std::mt19937& rng) {
  struct Plan {
    std::int64_t first, second, type;
  };
  std::vector<Plan> roads(static_cast<std::size_t>(m + 1), Plan{0, 0, -1});
  std::vector<bool> planted(static_cast<std::size_t>(m + 1), false);
  planted[0] = planted[static_cast<std::size_t>(deciding)] = true;
  // `count` free places, before the decider or anywhere.
  auto places = [&](std::int32_t count, bool before) {
    std::vector<std::int32_t> free;
    for (std::int32_t i = 1; i <= (before ? deciding - 1 : m); ++i) {
      if (!planted[static_cast<std::size_t>(i)]) free.push_back(i);
    }
    std::shuffle(free.begin(), free.end(), rng);
    free.resize(static_cast<std::size_t>(count));
    for (const std::int32_t i : free) planted[static_cast<std::size_t>(i)] = true;
    std::sort(free.begin(), free.end());
    return free;
  };
  // A chain from town `from` on, one road a place.
  auto chain = [&](std::int64_t from, std::int64_t type, const std::vector<std::int32_t>& at) {
    for (std::size_t j = 0; j < at.size(); ++j) {
      const std::int64_t town = from + static_cast<std::int64_t>(j);
      roads[static_cast<std::size_t>(at[j])] = pick(rng, 2) ? Plan{town, town + 1, type} : Plan{town + 1, town, type};
    }
  };
  auto town_in = [&](std::int64_t low, std::int64_t high) { return low + static_cast<std::int64_t>(pick(rng, static_cast<std::uint32_t>(high - low + 1))); };

  std::int64_t n = 0, k = 0;
  // The highest town that filler of type 1 or 0 may name before the decider
  // and after it: the decider must be the road that ends its pass.
  std::int64_t type_1_high_before = 0, type_1_high_after = 0, type_0_high_before = 0;
  switch (decider) {
    case Decider::tree_in_second_pass: {
      n = 2 + town_in(0, std::min<std::int64_t>(deciding - 1, 6));
      chain(1, 0, places(static_cast<std::int32_t>(n - 2), true));
      roads[static_cast<std::size_t>(deciding)] = one_more ? Plan{n, n, 0} : Plan{n, town_in(1, n - 1), 0};
      k = static_cast<std::int64_t>(pick(rng, 3)) - 1;  // a first pass over the towns before n, or none
      type_1_high_before = type_1_high_after = type_0_high_before = n - 1;
      break;
    }
    case Decider::kth_type_1: {
      const std::int64_t kth = town_in(1, std::min<std::int64_t>(deciding, 5));
      n = std::min<std::int64_t>(kth + 1 + town_in(0, 3), m + 1);
      chain(1, 1, places(static_cast<std::int32_t>(kth - 1), true));
      roads[static_cast<std::size_t>(deciding)] = Plan{town_in(1, kth), kth + 1, 1};
      chain(kth + 1, 0, places(static_cast<std::int32_t>(n - kth - 1), false));
      k = kth + (one_more ? 1 : 0);
      type_1_high_before = kth;
      type_1_high_after = type_0_high_before = n;
      break;
    }
    case Decider::tree_in_first_pass: {
      n = 2 + town_in(0, std::min<std::int64_t>(deciding - 1, 6));
      chain(1, 1, places(static_cast<std::int32_t>(n - 2), true));
      roads[static_cast<std::size_t>(deciding)] = Plan{town_in(1, n - 1), n, 1};
      k = n - 1 + (one_more ? 1 : 0);
      type_1_high_before = n - 1;
      type_1_high_after = type_0_high_before = n;
      break;
    }
  }
  std::string input = std::to_string(n) + " " + std::to_string(m) + " " + std::to_string(k) + "\n";
  for (std::int32_t i = 1; i <= m; ++i) {
    Plan& r = roads[static_cast<std::size_t>(i)];
    if (!planted[static_cast<std::size_t>(i)]) {
      const bool before = i < deciding;
      switch (pick(rng, 6)) {
        case 0: r = {town_in(-5, 1000), town_in(-5, 1000), pick(rng, 2) ? 2 : -1}; break;  // never taken, any towns
        case 1: {  // a loop
          const std::int64_t town = town_in(-3, 900);
          r = {town, town, pick(rng, 2)};
          break;
        }
        case 2:
        case 3: {
          const std::int64_t high = before ? type_1_high_before : type_1_high_after;
          r = high >= 2 ? Plan{town_in(1, high), town_in(1, high), 1} : Plan{1, 1, 1};
          break;
        }
        default: {
          const std::int64_t high = before ? type_0_high_before : n;
          r = high >= 2 ? Plan{town_in(1, high), town_in(1, high), 0} : Plan{1, 1, 0};
          break;
        }
      }
    }
    input += road(r.first, r.second, r.type, pick(rng, 8) == 0 ? "\r\n" : "\n");
  }
  return input;
}

// Counts of roads at, below and above every multiple of the block size up to
// six blocks, and a few; the decider first and last in each block.
std::vector<std::int32_t> block_counts() {
  std::vector<std::int32_t> counts = {1, 2, 3};
  for (std::int32_t blocks = 1; blocks <= 6; ++blocks) {
    for (const std::int32_t off : {-1, 0, 1}) counts.push_back(blocks * block_size + off);
  }
  return counts;
}

void expect_deciders_in_every_block(Decider decider, std::uint32_t seed) {
  std::mt19937 rng(seed);
  int failures = 0;
  for (const std::int32_t m : block_counts()) {
    if (m > capacity) continue;
    for (std::int32_t first = 1; first <= m; first += block_size) {
      const std::int32_t last = std::min(first + block_size - 1, m);
      for (const std::int32_t deciding : {first, last}) {
        for (const bool one_more : {false, true}) {
          const std::string what = "m " + std::to_string(m) + ", deciding road " + std::to_string(deciding) + (one_more ? ", one more needed" : "");
          if (!matches(what, block_network(m, deciding, decider, one_more, rng)) && ++failures == most_failures) return;
        }
      }
    }
  }
}

TEST(RoadsBlocks, KthTypeOneRoadInEveryBlock) { expect_deciders_in_every_block(Decider::kth_type_1, 1); }
TEST(RoadsBlocks, TreeCompletedInTheSecondPassInEveryBlock) { expect_deciders_in_every_block(Decider::tree_in_second_pass, 2); }
TEST(RoadsBlocks, TreeCompletedInTheFirstPassInEveryBlock) { expect_deciders_in_every_block(Decider::tree_in_first_pass, 3); }

// --- The counts that rule a tree out ------------------------------------------

// A random tree over towns 1 to n, `type_1` of its roads of type 1 and the
// rest of type 0, then `isolated` towns more that no road reaches; among the
// tree's roads, in random order, `extra_type_1` roads of type 1 between towns
// the tree joins, loops of type 0 and 1 (which no pass takes) and roads of
// other types. Every road of the tree joins two sets whenever a pass reaches
// it, so k equal to `type_1` takes the whole tree.
std::string counted_network(std::int64_t n, std::int64_t type_1, std::int64_t extra_type_1, std::int64_t k, std::int64_t isolated,
                            std::mt19937& rng) {
  struct Plan {
    std::int64_t first, second, type;
  };
  std::vector<std::int64_t> label(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) label[static_cast<std::size_t>(i)] = i + 1;
  std::shuffle(label.begin(), label.end(), rng);
  std::vector<Plan> roads;
  for (std::int64_t j = 1; j < n; ++j) {
    const std::int64_t earlier = label[pick(rng, static_cast<std::uint32_t>(j))];
    roads.push_back({label[static_cast<std::size_t>(j)], earlier, j <= type_1 ? 1 : 0});
  }
  for (std::int64_t j = 0; j < extra_type_1; ++j) roads.push_back({1 + pick(rng, static_cast<std::uint32_t>(n)), 1 + pick(rng, static_cast<std::uint32_t>(n)), 1});
  for (std::int64_t j = 0; j < 6; ++j) {
    const std::int64_t town = 1 + pick(rng, static_cast<std::uint32_t>(n + isolated));
    roads.push_back({town, town, j % 2});
    roads.push_back({town, 1 + pick(rng, static_cast<std::uint32_t>(n + isolated)), j % 2 ? 2 : -1});
  }
  std::shuffle(roads.begin(), roads.end(), rng);
  std::string input = std::to_string(n + isolated) + " " + std::to_string(roads.size()) + " " + std::to_string(k) + "\n";
  for (const Plan& r : roads) input += road(r.first, r.second, r.type);
  return input;
}

// Each count that rules a tree out, on its edge: k at, below and above the
// roads of type 1 that join two towns (the first pass cannot find more), and
// max(k, 0) with every road of type 0 at n - 1 and one below (the passes
// cannot take n - 1), with k of 0 and below taking no road of type 1. The
// networks span one block of the passes and several.
TEST(RoadsCounts, EachBoundOnItsEdge) {
  std::mt19937 rng(20270102);
  int failures = 0;
  for (const std::int64_t n : {2, 9, 40, 150}) {
    if (n + 1 > capacity) continue;
    const std::int64_t type_1 = n / 2;
    for (const std::int64_t isolated : {0, 1}) {
      for (const std::int64_t k_off : {-1, 0, 1}) {
        const std::string what = "n " + std::to_string(n) + ", k = type-1 roads " + (k_off < 0 ? "- 1" : k_off > 0 ? "+ 1" : "") +
                                 ", isolated towns " + std::to_string(isolated);
        if (!matches(what, counted_network(n, type_1, 0, type_1 + k_off, isolated, rng)) && ++failures == most_failures) return;
      }
      // No road of type 1 in the tree: k of 0 or below takes none, and 1
      // takes one of the extra roads of type 1 in place of one of type 0.
      for (const std::int64_t k : {-7, -1, 0, 1}) {
        const std::string what = "n " + std::to_string(n) + ", a tree of type 0, k " + std::to_string(k) + ", isolated towns " + std::to_string(isolated);
        if (!matches(what, counted_network(n, 0, 3, k, isolated, rng)) && ++failures == most_failures) return;
      }
    }
  }
}

// --- The input's buffer --------------------------------------------------------

// Usual lines of a road between towns 1 and 2, `length` bytes in all (48 or
// more): lines of 6 and 7 bytes, or with CR LF of 7 and 8.
std::string padding(std::size_t length, bool crlf, std::int32_t& roads) {
  const std::string short_line = crlf ? "1 2 0\r\n" : "1 2 0\n";
  const std::string long_line = crlf ? "1 2 00\r\n" : "1 2 00\n";
  std::string text;
  while (length % short_line.size() != 0) {
    text += long_line;
    length -= long_line.size();
    ++roads;
  }
  for (; length > 0; length -= short_line.size(), ++roads) text += short_line;
  return text;
}

// Lines that hold each kind of token: numbers of 1 to 9 digits and runs of 32
// and 33 bytes, signs, hexadecimal prefixes, leading zeros, CR, LF, CR LF, a
// lone CR, byte 26, blanks and other separators, junk after a road, and
// refusals (a town outside, no number, out of range), whose lines are counted
// across the edge. Read as meant, each is the road 2 3 0.
const std::vector<std::string> token_lines = {
    "2 3 0\n",
    "2 3 0\r\n",
    "00000002 00000003 00000000\n",
    "000000002 3 0\n",
    "+2 +0003 -0\n",
    "$2 0x3 X0\n",
    "0X00000002 $00000003 0x0\n",
    "-$FFFFFFFE 3 0\n",
    std::string(31, '0') + "2 3 0\n",
    std::string(32, '0') + "2 3 0\n",
    "2 3 0\r",
    "2\r\n3\n\n0\n",
    "2 \t\v\f 3\0\0 0\n"s,
    "2 3 0 99 junk \xff\n",
    "2 3 0\x1a",
    "2 7 0\n",
    "2 3x 0\n",
    "2 3 4294967296\n",
    "2 $1FFFFFFFF 0\n",
};

// A network of five towns: roads 1 2 0 up to the token's line, placed so that
// its first byte lies at `start`, then 3 4 0, 4 5 0 and 2 3 0 (which a
// misread token line leaves to be taken). `first_edge_at_line_end` ends a
// line at the first buffer edge, so that the second buffer starts there.
std::string edge_network(std::size_t start, const std::string& token_line, bool crlf, bool first_edge_at_line_end) {
  const std::size_t header = 11;  // "5 000000 0\n"
  std::int32_t roads = 0;
  std::string body;
  if (first_edge_at_line_end) body = padding(read_buffer - header, crlf, roads);
  body += padding(start - header - body.size(), crlf, roads);
  body += token_line + "3 4 0\n4 5 0\n2 3 0\n";
  roads += 4;
  char line[32];
  std::snprintf(line, sizeof line, "5 %06d 0\n", roads);
  return line + body;
}

void expect_tokens_around(std::size_t edge, bool first_edge_at_line_end, bool crlf) {
  if (capacity < 30000) GTEST_SKIP() << "the network has more roads than a capacity of " << capacity << " holds";
  int failures = 0;
  for (const std::string& token_line : token_lines) {
    // The edge after the line, in each of its bytes, and before it.
    for (std::size_t start = edge - token_line.size() - 1; start <= edge + 1; ++start) {
      const std::string what = "line \"" + shown(token_line) + "\" from byte " + std::to_string(start) + ", the edge at " +
                               std::to_string(edge) + (crlf ? ", CR LF lines before" : "");
      if (!matches(what, edge_network(start, token_line, crlf, first_edge_at_line_end)) && ++failures == most_failures) return;
    }
  }
}

// The edges, each after lines of LF and of CR LF: the first buffer's end,
// and the second's, which starts where the first edge ends a line.
struct BufferEdge {
  const char* name;
  std::size_t edge;
  bool first_edge_at_line_end;
  bool crlf;
};
void PrintTo(const BufferEdge& e, std::ostream* os) { *os << e.name; }
std::string edge_name(const testing::TestParamInfo<BufferEdge>& edge) { return edge.param.name; }

class RoadsInputBuffer : public testing::TestWithParam<BufferEdge> {};

TEST_P(RoadsInputBuffer, TokensAroundTheEdge) {
  const BufferEdge& e = GetParam();
  expect_tokens_around(e.edge, e.first_edge_at_line_end, e.crlf);
}

INSTANTIATE_TEST_SUITE_P(Edges, RoadsInputBuffer,
                         testing::Values(BufferEdge{"first_after_lf_lines", read_buffer, false, false},
                                         BufferEdge{"first_after_crlf_lines", read_buffer, false, true},
                                         BufferEdge{"second_after_lf_lines", 2 * read_buffer, true, false},
                                         BufferEdge{"second_after_crlf_lines", 2 * read_buffer, true, true}),
                         edge_name);

// --- The 64-byte windows of usual lines --------------------------------------

// Usual lines at their narrowest and widest: CR LF, numbers of 8 digits, two
// 8-digit towns, a type of two digits; and numbers of 9 digits, which no
// usual line holds.
const std::vector<std::string> wide_lines = {
    "2 3 0\n",
    "2 3 0\r\n",
    "00000002 00000003 1\n",
    "0000002 00000003 00000000\n",
    "000000002 3 0\n",
    "2 3 000000000\n",
    "2 3 12\n",
};

// Lines that the reading of usual lines must stop at or pass on: a town
// outside (refused, with its line), an outside town in a road no pass takes,
// a loop, blanks where a usual line has none, a road over two lines, a blank
// line, byte 26.
const std::vector<std::string> other_lines = {
    "12345678 3 0\n",
    "2 9 0\n",
    "2 99999999 7\n",
    "9 9 0\n",
    "2 3 0 \n",
    "2  3 0\n",
    "2 3\n0\n",
    "\n2 3 0\n",
    "2 3 0\x1a\n",
};

// Usual lines of a road between towns 1 and 2, of 6, 7 and 8 bytes, `bytes`
// in all; false when no such lines add up to it (1 to 5, 9 to 11).
bool usual_lines(std::size_t bytes, std::string& lines, std::int32_t& roads) {
  for (std::size_t eights = 0; eights <= 2; ++eights) {
    for (std::size_t sevens = 0; sevens <= 5; ++sevens) {
      if (bytes < 8 * eights + 7 * sevens || (bytes - 8 * eights - 7 * sevens) % 6 != 0) continue;
      const std::size_t sixes = (bytes - 8 * eights - 7 * sevens) / 6;
      for (std::size_t i = 0; i < eights; ++i) lines += "1 02 00\n";
      for (std::size_t i = 0; i < sevens; ++i) lines += "1 2 00\n";
      for (std::size_t i = 0; i < sixes; ++i) lines += "1 2 0\n";
      roads = static_cast<std::int32_t>(eights + sevens + sixes);
      return true;
    }
  }
  return false;
}

void expect_lines_at_every_byte_of_a_window(const std::vector<std::string>& specials) {
  int failures = 0;
  for (const std::string& special : specials) {
    for (std::size_t before = 0; before <= window + 8; ++before) {
      std::string lines;
      std::int32_t roads = 0;
      if (!usual_lines(before, lines, roads)) continue;
      const std::string input = "5 " + std::to_string(roads + 5) + " 1\n" + lines + special + "3 4 0\n4 5 1\n2 3 0\n1 2 0\n";
      const std::string what = "line \"" + shown(special) + "\" after " + std::to_string(before) + " bytes of usual lines";
      if (!matches(what, input) && ++failures == most_failures) return;
    }
  }
}

TEST(RoadsWindows, WidestLinesAtEveryByte) { expect_lines_at_every_byte_of_a_window(wide_lines); }
TEST(RoadsWindows, OtherLinesAtEveryByte) { expect_lines_at_every_byte_of_a_window(other_lines); }

// --- The answer's buffer -------------------------------------------------------


// A chain of `taken` roads of type 0 over taken + 1 towns, with `skipped`
// roads between towns already joined after road `after`: the answer lists
// 1 to `after`, then the rest shifted by `skipped`.
std::string chain_network(std::int64_t taken, std::int64_t after, std::int64_t skipped) {
  std::string input = std::to_string(taken + 1) + " " + std::to_string(taken + skipped) + " 0\n";
  for (std::int64_t i = 1; i <= taken; ++i) {
    input += road(i, i + 1, 0);
    if (i == after) {
      for (std::int64_t j = 0; j < skipped; ++j) input += road(i + 1, 1, 0);
    }
  }
  return input;
}

// Answers of every length from 7 below to 7 above one and two buffers, each
// reached with several splits of the numbers around the edge; and road
// numbers past every change in their count of digits, up to 100001.
TEST(RoadsOutputBuffer, AnswersAroundEveryEdge) {
  if (capacity < 30000) GTEST_SKIP() << "the network has more roads than a capacity of " << capacity << " holds";
  // text[i]: the length of the text of the road numbers 1 to i, each with its blank.
  std::vector<std::size_t> text(40000, 0);
  for (std::size_t i = 1; i < text.size(); ++i) text[i] = text[i - 1] + std::to_string(i).size() + 1;
  auto answer_length = [&](std::int64_t taken, std::int64_t after, std::int64_t skipped) {
    if (taken <= after) return text[static_cast<std::size_t>(taken)];
    return text[static_cast<std::size_t>(after)] + text[static_cast<std::size_t>(taken + skipped)] - text[static_cast<std::size_t>(after + skipped)];
  };
  int failures = 0;
  for (const std::size_t edge : {write_buffer, 2 * write_buffer}) {
    for (std::size_t length = edge - 7; length <= edge + 7; ++length) {
      int found = 0;
      for (std::int64_t skipped = 0; skipped <= 12 && found < 3; ++skipped) {
        for (const std::int64_t after : {std::int64_t{1}, std::int64_t{9990}}) {
          // The taken count that gives this length, if one does.
          std::int64_t taken = 1;
          while (taken < 30000 && answer_length(taken, after, skipped) < length) ++taken;
          if (answer_length(taken, after, skipped) != length) continue;
          ++found;
          const std::string what = "answer of " + std::to_string(length) + " bytes: " + std::to_string(taken) + " roads, " +
                                   std::to_string(skipped) + " skipped after road " + std::to_string(after);
          if (!matches(what, chain_network(taken, after, skipped)) && ++failures == most_failures) return;
        }
      }
      EXPECT_GT(found, 0) << "no network gives an answer of " << length << " bytes";
    }
  }
  if (capacity >= 100002) {
    EXPECT_TRUE(matches("roads 1 to 100001", chain_network(100001, 1, 0)));
  }
}

// --- Random inputs ---------------------------------------------------------------

// `value` in one of the forms a number may take, or a run that is none.
std::string written(std::int64_t value, std::mt19937& rng) {
  char text[80];
  const std::uint32_t bits = static_cast<std::uint32_t>(value);
  const std::uint32_t magnitude = value < 0 ? 0u - bits : bits;
  const char* sign = value < 0 ? "-" : pick(rng, 2) ? "+" : "";
  switch (pick(rng, 12)) {
    case 0: std::snprintf(text, sizeof text, "$%X", bits); break;
    case 1: std::snprintf(text, sizeof text, "0x%08x", bits); break;
    case 2: std::snprintf(text, sizeof text, "%s%s%x", sign, pick(rng, 2) ? "X" : "0X", magnitude); break;
    case 3: std::snprintf(text, sizeof text, "%s%0*u", sign, 1 + static_cast<int>(pick(rng, 34)), magnitude); break;  // up to 34 bytes
    case 4: std::snprintf(text, sizeof text, "%s%u", sign, magnitude); break;
    default: return std::to_string(value);
  }
  return text;
}

// Runs that are no number, or numbers at and past the 32-bit limits.
const std::vector<std::string> odd_runs = {
    "+", "-", "$", "0x", "-X", "--1", "1-", "12a", "0xg", "$-1", "\xff", "\"q\\", "1.5",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "$FFFFFFFF", "$100000000", "-$80000000", "0x0000000000000001",
    std::string(32, '9'), std::string(40, '0') + "1",
};

// A small network in random number forms and layouts. With `odd`, some
// numbers become odd runs, towns fall outside 1..n, n or m lie at or above
// the capacity, and the input may end early or hold a byte 26.
std::string random_input(std::mt19937& rng, bool odd) {
  const std::string separators[] = {" ", " ", " ", "\t", "\r\n", "\n\n", "\0"s, "\x1f", "  \v ", "\r"};
  auto separator = [&]() { return separators[pick(rng, odd ? 10 : 9)]; };
  auto number = [&](std::int64_t value) { return odd && pick(rng, 40) == 0 ? odd_runs[pick(rng, static_cast<std::uint32_t>(odd_runs.size()))] : written(value, rng); };
  std::int64_t n = 1 + pick(rng, 8);
  std::int64_t m = pick(rng, 14);
  const std::int64_t k = static_cast<std::int64_t>(pick(rng, 7)) - 2;
  if (odd && pick(rng, 12) == 0) n = pick(rng, 2) ? -static_cast<std::int64_t>(pick(rng, 3)) : capacity + pick(rng, 2);
  if (odd && pick(rng, 12) == 0) m = pick(rng, 2) ? -1 : capacity + pick(rng, 2);
  std::string input = number(n) + separator() + number(m) + separator() + number(k);
  const std::int64_t written_roads = std::min<std::int64_t>(m < 0 ? 2 : m, 14) + (pick(rng, 4) == 0 ? 1 : 0) - (pick(rng, 4) == 0 ? 1 : 0);
  for (std::int64_t i = 0; i < written_roads; ++i) {
    if (pick(rng, 5) == 0) input += " " + number(pick(rng, 100));  // extra numbers on the line
    if (odd && pick(rng, 30) == 0) input += " junk\xfe";
    input += pick(rng, 6) == 0 ? "\r\n" : "\n";
    const std::int64_t type = pick(rng, 5) == 0 ? static_cast<std::int64_t>(pick(rng, 9)) - 3 : pick(rng, 2);
    const std::int64_t towns = n >= 1 && n <= 20 ? n : 8;
    std::int64_t first = 1 + pick(rng, static_cast<std::uint32_t>(towns)), second = 1 + pick(rng, static_cast<std::uint32_t>(towns));
    if ((type != 0 && type != 1) || (odd && pick(rng, 10) == 0)) second = static_cast<std::int64_t>(pick(rng, 2000001)) - 1000000;
    if (pick(rng, 7) == 0) second = first;
    input += number(first) + separator() + number(second) + separator() + number(type);
  }
  if (pick(rng, 2)) input += "\n";
  if (odd && pick(rng, 10) == 0) input.insert(pick(rng, static_cast<std::uint32_t>(input.size() + 1)), "\x1a");
  if (odd && pick(rng, 10) == 0) input.resize(pick(rng, static_cast<std::uint32_t>(input.size() + 1)));
  return input;
}

void expect_random_inputs(bool odd, std::uint32_t seed, int count) {
  std::mt19937 rng(seed);
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    if (!matches("random input " + std::to_string(i) + " of seed " + std::to_string(seed), random_input(rng, odd)) &&
        ++failures == most_failures) {
      return;
    }
  }
}

TEST(RoadsRandom, NetworksInEveryNumberForm) { expect_random_inputs(false, 20270102, 500); }
TEST(RoadsRandom, InputsRefusedOrNot) { expect_random_inputs(true, 5, 700); }

// --- Reads cut short by a pipe -----------------------------------------------------


// Inputs whose every read is short, in pieces of each size from 1 to 16 and
// around 32 and 64: numbers, signs, prefixes, CR LF, a lone CR, byte 26, runs
// of 32 bytes and more, and refusals split between reads.
TEST(RoadsPieces, EveryReadShortThroughAFifo) {
  harness::Setup setup;
  setup.input = harness::FifoInput{"", {1}};
  SKIP_IF_UNSUPPORTED(setup);
  const std::vector<std::string> inputs = {
      "6 9 2\r\n1 2 1\r\n2 3 0\r\n3 1 1\r\n3 4 1\r\n4 5 0\r\n5 6 0\r\n6 4 1\r\n1 6 0\r\n2 5 3\r\n",
      "$5 +0006 0x1 extra\n1 2 1\n-$FFFFFFFE 3 0\n00003 0X4 00\n4\n5 0\n1 5 1\n2 4 0\n",
      "4 4 1\n" + std::string(31, '0') + "1 2 1\n2 " + std::string(32, '0') + "3 0\n3 4 0\n1 4 0\n",
      "4 3 0\r1 2 0\r\n2 3 0\n3 4 0\n",
      "3 3 0\n1 2 0\n2 3 0\x1a\n1 3 0\n",
      "3 2 0\n1 2 0\n\t\v 2\0 3 0 junk \xff\n"s,
      "5 3 0\n1 2 0\n\n\n2 3 0\r\n3 17 0\n",
      "5 3 0\n1 2 0\n2 " + std::string(20, '0') + "3x 0\n",
      "4 3 1\n1 2 0\n2 3 1\n3",
  };
  std::vector<std::size_t> pieces;
  for (std::size_t piece = 1; piece <= 16; ++piece) pieces.push_back(piece);
  for (const int piece : {31, 32, 33, 63, 64, 65}) pieces.push_back(static_cast<std::size_t>(piece));
  int failures = 0;
  for (const std::string& input : inputs) {
    for (const std::size_t piece : pieces) {
      const std::string what = "pieces of " + std::to_string(piece) + " bytes";
      if (left_out_under_an_emulator()) continue;
      setup.input = harness::FifoInput{input, {piece}};
      const harness::Run run = harness::run(PROGRAM_PATH, "roads", setup);
      const Observed observed = {run.status, run.error, run.output, run.output_exists, run.timed_out};
      if (!same_as_reference(what, input, observed) && ++failures == most_failures) return;
    }
  }
}

}  // namespace
