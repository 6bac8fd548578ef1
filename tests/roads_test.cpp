// roads' case table as a black box, its file tests, and its core in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "roads.h"
#include "string_sink.h"

namespace {

using namespace std::string_literals;
using harness::Case;

// The core's tables, mapped before any test as roads maps them as it starts.
[[maybe_unused]] const bool tables_mapped = [] {
  if (const int error = tables::map()) {
    std::fprintf(stderr, "roads_test: cannot map the tables: %s\n", std::strerror(error));
    std::abort();
  }
  return true;
}();

// Written when no selection meets the rule. It ends in CR LF, while a list of roads has a blank
// after each number and no line end.
const std::string minus_one = "-1\r\n";
const std::string capacity = std::to_string(roads::capacity);
// The smallest count that is refused; capacity itself is still accepted, which the largest test
// relies on.
const std::string above = std::to_string(roads::capacity + 1);

// Builds the whole error line. The in-process tests pass a Refusal's line and message through it
// too, so one expected text in a Case serves both kinds of run.
std::string refusal(int line, const std::string& message) {
  return "roads: roads.in:" + std::to_string(line) + ": " + message + "\n";
}

// `count` copies of `text`.
std::string repeated(const std::string& text, int count) {
  std::string copies;
  for (int i = 0; i < count; ++i) copies += text;
  return copies;
}

const std::vector<Case> cases = {
    // The selection rule.
    {"type 1 first then type 0", "4 4 1\n1 2 1\n2 3 0\n3 4 1\n1 4 0\n", "1 2 4 "},
    {"too few type 1 roads", "3 2 2\n1 2 1\n2 3 0\n", minus_one},
    {"one town, nothing taken", "1 0 0\n", ""},
    {"one town, k 1", "1 0 1\n", minus_one},
    {"disconnected", "4 3 1\n1 2 1\n3 4 0\n1 2 0\n", minus_one},
    {"parallel roads, first in its pass", "3 4 1\n1 2 0\n1 2 1\n1 2 1\n2 3 0\n", "2 4 "},
    {"k stops the first pass", "3 3 1\n1 2 1\n2 3 1\n1 3 0\n", "1 3 "},
    {"second pass never takes type 1", "2 1 0\n1 2 1\n", minus_one},
    {"negative k acts as 0", "2 2 -5\n1 2 1\n1 2 0\n", "2 "},
    {"other types never taken, any towns", "2 3 0\n1 999999 7\n-4 2 -1\n2 1 0\n", "3 "},
    {"self-loops never taken, any town", "2 4 1\n-5 -5 1\n900000 900000 0\n0 0 1\n2 1 1\n", "4 "},
    {"joined towns skipped", "3 3 0\n1 2 0\n2 1 0\n2 3 0\n", "1 3 "},
    {"n 0", "0 0 0\n", minus_one},
    {"n negative", "-3 0 0\n", minus_one},
    {"m negative reads no roads", "2 -1 0\n1 2 0\n", minus_one},
    {"empty input", "", minus_one},
    {"nothing after m roads is read", "2 1 0\n1 2 0\nabc \xff\n", "1 "},

    // Number forms.
    {"hex forms", "0X3 $2 0x1\nx1 X2 $1\n0x2 $3 0\n", "1 2 "},
    {"hex digits of either case", "0x1a 1 0\n1 0Xf 0\n", minus_one},
    {"sign before the prefix", "2 1 -$1\n1 2 0\n", "1 "},
    {"$FFFFFFFF is -1", "2 1 $FFFFFFFF\n1 2 1\n", minus_one},
    {"-$FFFFFFFF is 1", "2 1 0\n-$FFFFFFFF 2 0\n", "1 "},
    {"-$80000000 is the lowest", "2 1 0\n1 -$80000000 0\n", "", 1, refusal(2, "town -2147483648 is outside 1..2")},
    {"-2147483648 is the lowest", "2 1 0\n1 -2147483648 0\n", "", 1, refusal(2, "town -2147483648 is outside 1..2")},
    {"2147483647 is the highest", "2 1 0\n2147483647 1 1\n", "", 1, refusal(2, "town 2147483647 is outside 1..2")},
    {"$ffffffff town is -1", "2 1 0\n$ffffffff 1 0\n", "", 1, refusal(2, "town -1 is outside 1..2")},
    {"plus sign and leading zeros", "+0002 00001 -0\n0001 +000002 00\n", "1 "},
    {"32 bytes of digits", "2 1 0\n" + std::string(31, '0') + "1 2 0\n", "1 "},

    // Separators and lines.
    {"every byte up to 32 separates", "2\t1\v0\n1\x01" "2\x1f" "0\n"s, "1 "},
    {"NUL separates", "2\0" "1\0" "0\n1\0" "2 \0" "0\n"s, "1 "},
    {"CR LF line ends", "2 1 0\r\n1 2 0\r\n", "1 "},
    {"CR-only line ends read as one line", "2 1 0\r1 2 0\r", minus_one},
    {"extra numbers on a line", "2 1 0 99 junk\n1 2 0 7 \xff \"\n", "1 "},
    {"road over several lines", "3 2 0\n1\n\n2\n0\n2 3\n0\n", "1 2 "},
    {"run longer than 32 bytes is cut", "2 1 0\n" + std::string(31, '0') + "12 0\n", "1 "},
    {"cut rest read on the same line", "5 1 0\n" + std::string(32, '1') + "\n", "", 1,
     refusal(2, "\"" + std::string(32, '1') + "\" is outside the signed 32-bit range")},
    {"byte 26 ends the input", "2 1 0\n1 2\x1a 1\n", "1 "},
    {"byte 26 in a skipped line", "2 1 0 \x1a\n1 2 0\n", minus_one},
    {"byte 26 before anything", "\x1a" "2 1 0\n1 2 0\n", minus_one},

    // Numbers missing at the end.
    {"only n", "2", minus_one},
    {"type missing reads as 0", "2 1 0\n1 2", "1 "},
    {"roads missing read as 0 0 0", "2 2 0\n1 2 0\n", "1 "},
    {"road cut after its first town", "4 2 0\n1 2 0\n3", "", 1,
     refusal(3, "road 2 is cut short by the end of the input after its first town")},

    // Refusals.
    {"n above the capacity", above + " 0 0\n", "", 1, refusal(1, "n = " + above + " is above the capacity of " + capacity)},
    {"m above the capacity", "2\n\n" + above + " 0\n", "", 1, refusal(3, "m = " + above + " is above the capacity of " + capacity)},
    {"second town outside", "4 2 0\n1 2 1\n3 7 0\n", "", 1, refusal(3, "town 7 is outside 1..4")},
    {"first town 0", "4 1 0\n0 2 1\n", "", 1, refusal(2, "town 0 is outside 1..4")},
    {"second town outside in the first road", "4 1 0\n1 7 1\n", "", 1, refusal(2, "town 7 is outside 1..4")},
    {"town outside in a road no pass reaches", "2 2 0\n1 2 0\n1 5 1\n", "", 1, refusal(3, "town 5 is outside 1..2")},
    {"town line counted in a spread road", "3 1 0\n1\n\n7 0\n", "", 1, refusal(4, "town 7 is outside 1..3")},
    {"no towns at all", "0 1 0\n1 2 0\n", "", 1, refusal(2, "town 1 is named, but n = 0 leaves no towns")},
    {"negative n leaves no towns", "-5 1 0\n3 1 1\n", "", 1, refusal(2, "town 3 is named, but n = -5 leaves no towns")},
    {"eight-digit town", "2 1 0\n12345678 1 0\n", "", 1, refusal(2, "town 12345678 is outside 1..2")},
    {"nine-digit town", "2 1 0\n1 123456789 0\n", "", 1, refusal(2, "town 123456789 is outside 1..2")},
    {"letters after digits", "4 2 0\n12abc 2 1\n", "", 1, refusal(2, "\"12abc\" is not a number")},
    {"decimal above 32 bits", "2147483648 0 0\n", "", 1, refusal(1, "\"2147483648\" is outside the signed 32-bit range")},
    {"decimal below 32 bits", "2 1 -2147483649\n", "", 1, refusal(1, "\"-2147483649\" is outside the signed 32-bit range")},
    {"hex above 32 bits", "2 1 0\n1 $100000000 0\n", "", 1, refusal(2, "\"$100000000\" is wider than 32 bits")},
    {"bare sign", "2 + 0\n", "", 1, refusal(1, "\"+\" is not a number")},
    {"bare prefix", "2 1 0\n0x 1 0\n", "", 1, refusal(2, "\"0x\" is not a number")},
    {"signed bare prefix", "2 1 -$\n", "", 1, refusal(1, "\"-$\" is not a number")},
    {"two signs", "--2 1 0\n", "", 1, refusal(1, "\"--2\" is not a number")},
    {"hex digit after decimal", "1f 1 0\n", "", 1, refusal(1, "\"1f\" is not a number")},
    {"bad hex digit", "$1g 1 0\n", "", 1, refusal(1, "\"$1g\" is not a number")},
    {"bytes above 127 escaped", "2 1 0\n1 2 \xff\"\\\n", "", 1, refusal(2, "\"\\xff\\\"\\\\\" is not a number")},
    {"longest refusal, 32 bytes each escaped", "2 1 0\n1 2 " + std::string(32, '\xff') + "\n", "", 1,
     refusal(2, "\"" + repeated("\\xff", 32) + "\" is not a number")},
    {"type checked like any number", "2 1 0\n1 2 one\n", "", 1, refusal(2, "\"one\" is not a number")},
    {"lines after a lone CR not counted", "2 1 0\r1 2 0\r\nx", "", 1, refusal(2, "\"x\" is not a number")},
};

class RoadsRun : public testing::TestWithParam<Case> {};

TEST_P(RoadsRun, WritesExactOutput) { harness::expect_case(PROGRAM_PATH, "roads", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, RoadsRun, testing::ValuesIn(cases), harness::case_name);

TEST(RoadsFiles, MissingInputReadsAsEmpty) {
  // The default Setup names no input. The expected result is that of the "empty input" case:
  // status 0 and -1, not an error.
  harness::Run run = harness::run(PROGRAM_PATH, "roads", {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, "");
  EXPECT_TRUE(run.output_exists);
  EXPECT_EQ(run.output, minus_one);
}

// Under an address space too tight for its tables, a run that started maps
// none, says so in its line and leaves the output it holds empty: never a
// signal as it loads. From 4 MB on the loader starts roads; below, the
// system may refuse to, and the old output is left as it was.
TEST(RoadsFiles, AddressSpaceTooTightForTheTables) {
  if (harness::address_sanitizer) GTEST_SKIP() << "AddressSanitizer needs more address space than any limit leaves";
  const std::string input = "2 1 0\n1 2 0\n", old = "an old answer\n";
  harness::Setup setup;
  setup.input = input;
  setup.output = harness::OldOutput{old};
  setup.limits.address_space = 1;
  SKIP_IF_UNSUPPORTED(setup);
  const std::uint64_t answers = harness::smallest_address_space(PROGRAM_PATH, "roads", input);
  constexpr std::uint64_t loader_starts = 4000000;
  ASSERT_GT(answers, loader_starts) << "roads answers where its tables could not be mapped";
  const std::uint64_t fails = answers - harness::address_space_step;
  std::vector<std::uint64_t> limits = {1000000, 2000000, 8000000, 13500000, fails, answers};
  for (std::uint64_t i = 0; i <= 32; ++i) limits.push_back(loader_starts + (answers - loader_starts) * i / 32);
  int refused = 0;
  for (const std::uint64_t limit : limits) {
    SCOPED_TRACE("address-space limit " + std::to_string(limit) + " bytes, roads answers from " + std::to_string(answers));
    setup.limits.address_space = limit;
    const harness::Run run = harness::run(PROGRAM_PATH, "roads", setup);
    EXPECT_FALSE(run.timed_out);
    if (limit < loader_starts && run.output == old) continue;
    EXPECT_EQ(run.signal, 0) << run.error;
    EXPECT_TRUE(run.output_exists);
    if (run.status == 0) {
      EXPECT_GT(limit, fails);
      EXPECT_EQ(run.error, "");
      EXPECT_EQ(run.output, "1 ");
    } else {
      ++refused;
      EXPECT_LT(limit, answers);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.error, "roads: cannot map its tables: Cannot allocate memory\n");
      EXPECT_EQ(run.output, "");
    }
  }
  EXPECT_GT(refused, 0);
}

// A gigabyte of zero bytes after the last road is never read.
TEST(RoadsFiles, HugeInputAfterTheLastRoad) {
  harness::Setup setup;
  setup.input = harness::ExtendedInput{"2 1 0\n1 2 0\n", std::uint64_t{1} << 30};
  SKIP_IF_UNSUPPORTED(setup);
  harness::Run run = harness::run(PROGRAM_PATH, "roads", setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "1 ");
}

// roads.in as a FIFO whose writer holds it open after the last byte: the
// answer must come as soon as the bytes it needs are there, not when the
// writer closes (which here is only at the deadline, failing the case).
TEST(RoadsFiles, FifoHeldOpenAfterTheInput) {
  harness::Setup fifo;
  fifo.input = harness::FifoInput{};
  SKIP_IF_UNSUPPORTED(fifo);
  const Case fifo_cases[] = {
      {"last line ends in LF", "3 2 0\n1 2 0\n2 3 0\n", "1 2 "},
      {"a blank after the last type", "3 2 0\n1 2 0\n2 3 0 ", "1 2 "},
      {"last road over two lines", "3 2 0\n1 2 0\n2\n3 0\n", "1 2 "},
      {"m of 0, k ends in LF", "1 0 0\n", ""},
      {"m below 0, a blank after k", "2 -1 0 ", minus_one},
      {"refused road before the last", "3 2 0\n1 7 0\n2 3 0\n", "", 1, refusal(2, "town 7 is outside 1..3")},
      {"more than a pipe holds", "3 2 0\n" + std::string(200000, '\n') + "1 2 0\n2 3 0\n", "1 2 "},
  };
  for (const Case& c : fifo_cases) {
    harness::Setup setup;
    setup.input = harness::FifoInput{c.input};
    const harness::Run run = harness::run(PROGRAM_PATH, "roads", setup);
    EXPECT_FALSE(run.timed_out) << c.name << ": roads waited for the writer to close";
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.error, c.error) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
  }
}

// How the core is fed in-process: from memory in pieces of at most `piece`
// bytes per refill (as short reads from a pipe come), or from a file.
struct Feed {
  roads::InstructionSet instructions = roads::InstructionSet::plain;
  bool from_file = false;
  std::size_t piece = roads::Input::chunk;
};

std::string describe(const Feed& feed) {
  return std::string(roads::name(feed.instructions)) + (feed.from_file ? ", from a file" : ", from memory in pieces of " + std::to_string(feed.piece));
}

// Every path this processor runs.
std::vector<roads::InstructionSet> instruction_sets() {
  std::vector<roads::InstructionSet> result;
  for (const roads::InstructionSet instructions : {roads::InstructionSet::plain, roads::InstructionSet::sse2, roads::InstructionSet::avx2}) {
    if (roads::available(instructions)) result.push_back(instructions);
  }
  return result;
}

// Runs the core in-process on `input`.
roads::Outcome run_in_process(const std::string& input, const Feed& feed, std::string& output, roads::Refusal& refusal) {
  static roads::Input source;
  static roads::Sink sink;
  std::FILE* file = nullptr;
  if (feed.from_file) {
    file = std::tmpfile();
    if (file == nullptr || std::fwrite(input.data(), 1, input.size(), file) != input.size() || std::fflush(file) != 0) {
      return roads::Outcome::read_failed;
    }
    std::rewind(file);
    roads::open_file(source, fileno(file));
  } else {
    roads::open_memory(source, input.data(), input.size(), feed.piece);
  }
  output.clear();
  roads::open_memory(sink, append_to_string, &output);
  const roads::Outcome outcome = roads::run(source, sink, refusal, feed.instructions);
  if (file != nullptr) std::fclose(file);
  return outcome;
}

// Roads that must be refused, in the usual layout that the vector paths read
// whole: a first or second town of 0, n + 1 or far outside 1..n, in a line at
// the start, in the middle or at the very end of the 64 bytes a path looks at
// in one go (from the first road on, a window starts at the first line not yet
// read). Lines of usual roads before it fill the bytes up to its place; usual
// roads follow it.
std::vector<Case> window_cases() {
  // The cases get c_str() pointers into these strings. A deque does not move its elements on
  // push_back, as a growing vector would, and static storage keeps the pointers valid after the
  // function returns.
  static std::deque<std::string> names;
  const std::int32_t n = 9;
  const std::string fill[] = {"1 2 0\n", "2 3 1\r\n"};  // 6 and 7 bytes: any count from 30 on
  std::vector<Case> result;
  for (const std::int32_t town : {0, n + 1, 99999999}) {
    for (const bool first : {true, false}) {
      const std::string line = first ? std::to_string(town) + " 1 0\n" : "1 " + std::to_string(town) + " 1\n";
      // The last place makes the line end exactly at byte 64. Its length is 6, 7 or 13 bytes, so
      // it starts at 58, 57 or 51, each at least 30 and so within reach of the two fill lines.
      for (const std::size_t at : {std::size_t{0}, std::size_t{30}, 64 - line.size()}) {
        std::string before;
        int roads_before = 0;
        // Takes 7-byte lines until the rest is a multiple of 6, then 6-byte lines. For 58 bytes
        // the rest goes 58, 51, 44, 37, 30, then five lines of 6 bring it to 0, nine roads in all.
        // It has to reach 0 exactly: left is unsigned and would wrap below it.
        for (std::size_t left = at; left > 0; ++roads_before) {
          const std::string& next = left % 6 == 0 ? fill[0] : fill[1];
          before += next;
          left -= next.size();
        }
        // The roads that fill, the refused one and the two that follow it.
        const int m = roads_before + 3;
        names.push_back((first ? "first" : "second") + std::string(" town ") + std::to_string(town) + " at byte " + std::to_string(at));
        result.push_back({names.back().c_str(), std::to_string(n) + " " + std::to_string(m) + " 0\n" + before + line + "3 4 0\n4 5 0\n", "", 1,
                          refusal(2 + roads_before, "town " + std::to_string(town) + " is outside 1.." + std::to_string(n))});
      }
    }
  }
  return result;
}

// The case table once more, in-process, on every path and with short reads:
// the black-box runs take only the path this processor picks.
TEST(RoadsPaths, CaseTableOnEveryPath) {
  std::vector<Case> all = cases;
  const std::vector<Case> at_window_places = window_cases();
  all.insert(all.end(), at_window_places.begin(), at_window_places.end());
  for (const roads::InstructionSet instructions : instruction_sets()) {
    for (const std::size_t piece : {roads::Input::chunk, std::size_t{1}, std::size_t{5}}) {
      const Feed feed{instructions, false, piece};
      for (const Case& c : all) {
        std::string output;
        roads::Refusal why;
        const roads::Outcome outcome = run_in_process(c.input, feed, output, why);
        const std::string error = outcome == roads::Outcome::refused ? refusal(static_cast<int>(why.line), why.message) : "";
        EXPECT_EQ(outcome == roads::Outcome::done ? 0 : 1, c.status) << c.name << ", " << describe(feed);
        EXPECT_EQ(error, c.error) << c.name << ", " << describe(feed);
        EXPECT_EQ(output, c.output) << c.name << ", " << describe(feed);
      }
    }
  }
}

// The source holds the input one chunk at a time: numbers, the 32-byte cut,
// byte 26 and the line count must not change where a chunk ends.
TEST(RoadsChunks, SameAnswerWhereverTheChunkEnds) {
  struct ChunkCase {
    std::string roads;  // after the first line and the padding
    std::string output;
    std::string error;  // the refusal's message; its line is the line after the padding
  };
  const ChunkCase chunk_cases[] = {
      {"$1 00000000000000000000000000000002 0\n2 3 0\n", "1 2 ", ""},
      {std::string(31, '0') + "12 0\n2 3 0\n", "1 2 ", ""},
      {"1 2 0\x1a\n2 3 0\n", minus_one, ""},
      {"1 2 0 junk \xff\n2 3 0\n", "1 2 ", ""},
      {"1 2 0\n9 2 0\n", "", "town 9 is outside 1..3"},
      {"1 2 0\n" + std::string(32, '7') + " 2 0\n", "", "\"" + std::string(32, '7') + "\" is outside the signed 32-bit range"},
  };
  const std::size_t header = 6;  // "3 2 0\n"
  std::vector<Feed> feeds;
  for (const roads::InstructionSet instructions : instruction_sets()) {
    feeds.push_back({instructions, false, roads::Input::chunk});
    feeds.push_back({instructions, true, roads::Input::chunk});
  }
  for (std::size_t pad = roads::Input::chunk - header - 40; pad <= roads::Input::chunk - header + 2; ++pad) {
    for (const ChunkCase& c : chunk_cases) {
      const std::string input = "3 2 0\n" + std::string(pad, '\n') + c.roads;
      for (const Feed& feed : feeds) {
        std::string output;
        roads::Refusal refusal;
        const roads::Outcome outcome = run_in_process(input, feed, output, refusal);
        const std::string where = "padding " + std::to_string(pad) + ", " + describe(feed) + ": " + c.roads;
        if (c.error.empty()) {
          ASSERT_EQ(outcome, roads::Outcome::done) << where;
          ASSERT_EQ(output, c.output) << where;
        } else {
          ASSERT_EQ(outcome, roads::Outcome::refused) << where;
          ASSERT_EQ(refusal.message, c.error) << where;
          ASSERT_EQ(refusal.line, static_cast<std::int64_t>(pad) + 3) << where;
          ASSERT_EQ(output, "") << where;
        }
      }
    }
  }
}

struct Road {
  std::int32_t first, second, type;
};

// The rule once more, with quick-find labels in place of the forest, and
// completeness judged by the number of groups instead of the roads taken.
std::string expected_answer(std::int32_t n, std::int32_t k, const std::vector<Road>& roads) {
  // Labels are indexed by town number, so entry 0 is unused. The max keeps the size valid for a
  // negative n.
  std::vector<std::int32_t> label(static_cast<std::size_t>(std::max(n, 0) + 1));
  std::iota(label.begin(), label.end(), 0);
  // The range is tested before the labels are read, since roads that are never taken may name
  // towns far outside the vector. A self-loop fails the comparison, as its two labels are the same
  // entry.
  auto joinable = [&](const Road& r) {
    return r.first >= 1 && r.first <= n && r.second >= 1 && r.second <= n &&
           label[static_cast<std::size_t>(r.first)] != label[static_cast<std::size_t>(r.second)];
  };
  auto join = [&](const Road& r) {
    // Both labels are copied before the loop, which overwrites the entries they came from; with
    // references, the value searched for would change halfway through.
    const std::int32_t from = label[static_cast<std::size_t>(r.first)], to = label[static_cast<std::size_t>(r.second)];
    for (std::int32_t& l : label) l = l == from ? to : l;
  };
  // The two passes take roads out of input order, so they are only marked here and listed in order
  // at the end.
  std::vector<bool> taken(roads.size());
  // A negative k skips this pass and later also passes the test for k above 0, so it acts as 0.
  for (std::size_t i = 0; i < roads.size() && k > 0; ++i) {
    if (roads[i].type == 1 && joinable(roads[i])) {
      join(roads[i]);
      taken[i] = true;
      --k;
    }
  }
  for (std::size_t i = 0; i < roads.size(); ++i) {
    if (roads[i].type == 0 && joinable(roads[i])) {
      join(roads[i]);
      taken[i] = true;
    }
  }
  std::vector<std::int32_t> groups(label.begin() + 1, label.end());
  // unique drops only equal neighbours, so the labels have to be sorted before the distinct ones
  // can be counted.
  std::sort(groups.begin(), groups.end());
  // A k still above 0 means too few type 1 roads could be taken. Otherwise exactly one distinct
  // label means that all towns are joined; three towns without roads keep labels 1, 2 and 3 and
  // give -1.
  if (k > 0 || n < 1 || std::unique(groups.begin(), groups.end()) - groups.begin() != 1) return minus_one;
  std::string answer;
  for (std::size_t i = 0; i < roads.size(); ++i) {
    if (taken[i]) answer += std::to_string(i + 1) + " ";
  }
  return answer;
}

// Thousands of small random networks, written in random number forms and
// layouts and run in-process one after another.
TEST(RoadsProperty, MatchesQuickFindLabels) {
  std::mt19937 rng(20261221);
  auto pick = [&](int n) { return static_cast<std::int32_t>(rng() % static_cast<unsigned>(n)); };
  auto number = [&](std::int32_t v) {
    char text[40];
    const auto bits = static_cast<unsigned>(v);
    switch (pick(8)) {
      case 0: std::snprintf(text, sizeof text, "$%X", bits); break;
      case 1: std::snprintf(text, sizeof text, "0x%x", bits); break;
      case 2: std::snprintf(text, sizeof text, v < 0 ? "-X%x" : "+x%x", v < 0 ? 0u - bits : bits); break;
      case 3: std::snprintf(text, sizeof text, "%s000%d", v < 0 ? "-" : "+", v < 0 ? -v : v); break;
      case 4: std::snprintf(text, sizeof text, "%0*d", 1 + pick(14), v); break;  // runs of 1 to 14 bytes
      default: std::snprintf(text, sizeof text, "%d", v); break;
    }
    return std::string(text);
  };
  const std::string separators[] = {" ", " ", " ", "\t", "\r\n\n", "\0"s, "\x1f", "  \v "};
  auto separator = [&]() { return separators[pick(8)]; };

  for (int round = 0; round < 4000; ++round) {
    const std::int32_t n = 1 + pick(7);
    const std::int32_t k = pick(6) - 2;
    std::vector<Road> roads(static_cast<std::size_t>(pick(13)));
    for (Road& r : roads) {
      r.type = pick(5) == 0 ? pick(9) - 3 : pick(2);
      const bool loop = pick(6) == 0;
      r.first = 1 + pick(n);
      r.second = loop ? r.first : 1 + pick(n);
      if (r.type != 0 && r.type != 1) r.second = pick(900001) - 450000;  // any town of a road never taken
      if (loop && pick(2) == 0) r.first = r.second = pick(900001) - 450000;
    }

    std::string input = number(n) + separator() + number(static_cast<std::int32_t>(roads.size())) + separator() + number(k);
    for (const Road& r : roads) {
      if (pick(4) == 0) input += " " + number(pick(100));  // extra numbers on the line
      input += "\n" + number(r.first) + separator() + number(r.second) + separator() + number(r.type);
    }
    input += pick(2) == 0 ? "\n" : "";

    const std::string expected = expected_answer(n, k, roads);
    for (const roads::InstructionSet instructions : instruction_sets()) {
      const Feed feed{instructions, false, 1 + static_cast<std::size_t>(pick(40))};
      std::string output;
      roads::Refusal refusal;
      ASSERT_EQ(run_in_process(input, feed, output, refusal), roads::Outcome::done) << describe(feed) << "\n" << input << "\n" << refusal.message;
      ASSERT_EQ(output, expected) << describe(feed) << "\n" << input;
    }
  }
}

// Roads in the usual layout, every number 1 to 8 bytes long (leading zeros
// pad it): every path stores the numbers written. Towns lie in 1..n, so no
// road is refused and none is left to the plain reader for that.
TEST(RoadsPaths, UsualLinesOfEveryLengthReadAlike) {
  std::mt19937 rng(11);
  const std::int32_t n = roads::capacity;
  auto written = [&](std::int32_t value) {
    const int digits = static_cast<int>(std::to_string(value).size());
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", digits + static_cast<int>(rng() % static_cast<unsigned>(9 - digits)), value);
    return std::string(text);
  };
  std::vector<Road> roads(static_cast<std::size_t>(std::min(6000, roads::capacity)));
  std::vector<std::string> lines;
  std::string input = std::to_string(n) + " " + std::to_string(roads.size()) + " 0\n";
  for (Road& r : roads) {
    r.first = 1 + static_cast<std::int32_t>(rng() % static_cast<unsigned>(n));
    r.second = 1 + static_cast<std::int32_t>(rng() % static_cast<unsigned>(n));
    r.type = static_cast<std::int32_t>(rng() % 3 == 0 ? rng() % 100000000 : rng() % 2);
    lines.push_back(written(r.first) + " " + written(r.second) + " " + written(r.type));
    input += lines.back() + (rng() % 4 == 0 ? "\r\n" : "\n");
  }
  static roads::Input source;
  const std::int32_t* const first_town = tables::start(tables::first_town);
  const std::int32_t* const second_town = tables::start(tables::second_town);
  const std::int32_t* const road_type = tables::start(tables::road_type);
  for (const roads::InstructionSet instructions : instruction_sets()) {
    roads::open_memory(source, input.data(), input.size());
    roads::Network network;
    roads::Refusal refusal;
    ASSERT_EQ(roads::read_network(source, network, refusal, instructions), roads::Outcome::done) << roads::name(instructions) << ": " << refusal.message;
    for (std::size_t i = 0; i < roads.size(); ++i) {
      const Road& r = roads[i];
      ASSERT_TRUE(first_town[i + 1] == r.first && second_town[i + 1] == r.second && road_type[i + 1] == r.type)
          << roads::name(instructions) << ", road " << i + 1 << ": " << lines[i] << " read as " << first_town[i + 1] << " " << second_town[i + 1] << " " << road_type[i + 1];
    }
  }
}

// The largest network: a random tree over 400,000 towns in random order with
// random types, k equal to its number of type-1 roads, and one road of
// another type. Every road but that one is taken.
TEST(RoadsLargest, TreeOverTheWholeCapacity) {
  const std::int32_t n = roads::capacity;
  std::mt19937 rng(7);
  std::vector<std::int32_t> town(static_cast<std::size_t>(n));
  std::iota(town.begin(), town.end(), 1);
  std::shuffle(town.begin(), town.end(), rng);
  std::vector<Road> roads;
  std::int32_t type_1 = 0;
  for (std::size_t i = 1; i < town.size(); ++i) {
    const std::int32_t type = static_cast<std::int32_t>(rng() % 2);
    type_1 += type;
    roads.push_back({town[i], town[rng() % i], type});
  }
  roads.push_back({1, n, 2});
  std::shuffle(roads.begin(), roads.end(), rng);

  std::string input = std::to_string(n) + " " + std::to_string(n) + " " + std::to_string(type_1) + "\n";
  std::string expected;
  for (std::size_t i = 0; i < roads.size(); ++i) {
    const Road& r = roads[i];
    input += std::to_string(r.first) + " " + std::to_string(r.second) + " " + std::to_string(r.type) + "\n";
    if (r.type != 2) expected += std::to_string(i + 1) + " ";
  }

  harness::Setup setup;
  setup.input = input;
  harness::Run run = harness::run(PROGRAM_PATH, "roads", setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, "");
  EXPECT_TRUE(run.output == expected) << "output of " << run.output.size() << " bytes differs";

  for (const roads::InstructionSet instructions : instruction_sets()) {
    std::string output;
    roads::Refusal refusal;
    EXPECT_EQ(run_in_process(input, Feed{instructions, false, roads::Input::chunk}, output, refusal), roads::Outcome::done) << roads::name(instructions);
    EXPECT_TRUE(output == expected) << roads::name(instructions) << ": output of " << output.size() << " bytes differs";
  }
}

}  // namespace
