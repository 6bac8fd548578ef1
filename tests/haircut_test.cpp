// haircut's case table as a black box, and its file tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "haircut.h"
#include "string_sink.h"

namespace {

// Checks haircut at two levels: the built program, started by the harness on exact input bytes,
// and haircut::run, called inside the test process on a Source and a Sink. Table rows flow through
// the parameterised suite into harness::expect_case, which compares status, standard error and
// output. Expected lines are typed out or built by the helpers here, which use only the standard
// library. In the in-process tests the source and the sink must be opened before each run, and the
// string that collects the output has to outlive it.
const std::string n_refusal = "haircut: haircut.in: input limit violated: 2 <= n && n <= 100000";
const std::string k_refusal = "haircut: haircut.in: input limit violated: 1 <= k && k <= n";

using harness::Case;

// The output of a run that passed both checks.
std::string line(const std::string& numbers) { return numbers + "\r\n"; }

// Run numbers for k = n: position 1 ends the last run, position p holds p - 1.
std::string every_position_its_own_run(int n) {
  // Position 1 comes first on the line although it is laid last, so for n = 4 the string starts as
  // "4" and then gains 1, 2 and 3: "4 1 2 3".
  std::string numbers = std::to_string(n);
  for (int p = 2; p <= n; ++p) numbers += " " + std::to_string(p - 1);
  return line(numbers);
}

std::string all_in_one_run(int n) {
  std::string numbers = "1";
  for (int p = 2; p <= n; ++p) numbers += " 1";
  return line(numbers);
}

// The runs laid one position at a time from position 2 around the circle.
std::string laid_one_by_one(int n, int k) {
  std::vector<int> run_of(static_cast<std::size_t>(n) + 1);
  int position = 2;
  for (int run = 1; run <= k; ++run) {
    // The first n % k runs take one position more than the others. For 99999 and 7, n / k is 14285
    // with remainder 4, so runs 1 to 4 get 14286 positions and runs 5 to 7 get 14285, which adds
    // up to n.
    for (int i = 0; i < n / k + (run <= n % k ? 1 : 0); ++i) {
      run_of[static_cast<std::size_t>(position)] = run;
      // Because the sizes add up to n, each position is written once and the last step lands on
      // position 1. For n = 5, k = 2, run 1 takes 2, 3, 4 and run 2 takes 5, 1, giving "2 1 1 1
      // 2".
      position = position == n ? 1 : position + 1;
    }
  }
  std::string numbers = std::to_string(run_of[1]);
  for (int p = 2; p <= n; ++p) numbers += " " + std::to_string(run_of[static_cast<std::size_t>(p)]);
  return line(numbers);
}

// A row that stops after its output expects status 0 and an empty standard error, the defaults of
// Case. The literals with byte 26 before a digit are split in two because a hex escape takes in
// every hex digit that follows it. The refusal strings must be defined above this table, as its
// rows copy them during static initialisation.
const std::vector<Case> cases = {
    // Laying the runs.
    {"two positions one run", "2 1\n", line("1 1")},
    {"larger run first", "5 2\n", line("2 1 1 1 2")},
    {"one position per run", "4 4\n", line("4 1 2 3")},
    {"seven in three", "7 3\n", line("3 1 1 1 2 2 3")},
    {"ten in three", "10 3\n", line("3 1 1 1 1 2 2 2 3 3")},
    {"even split", "6 3\n", line("3 1 1 2 2 3")},
    {"k = 1", "9 1\n", line("1 1 1 1 1 1 1 1 1")},
    {"largest n", "100000 100000\n", every_position_its_own_run(100000)},
    {"largest n, one run", "100000 1", all_in_one_run(100000)},
    {"long uneven runs across buffer ends", "99999 7", laid_one_by_one(99999, 7)},
    {"many short uneven runs", "99999 40000", laid_one_by_one(99999, 40000)},

    // Reading n and k.
    {"CR LF line breaks", "10\r\n3\r\n", line("3 1 1 1 1 2 2 2 3 3")},
    {"all kinds of white space", " \t\r\n\v\f10 \t\r\n\v\f3", line("3 1 1 1 1 2 2 2 3 3")},
    {"signs and leading zeros", "+0010 +0003\n", line("3 1 1 1 1 2 2 2 3 3")},
    {"minus zero k is refused", "5 -0\n", "", 1, k_refusal + "\n"},
    {"junk after k is ignored", "5 2xyz 7\n", line("2 1 1 1 2")},
    {"k ends at a lone CR", "5 1\r2\n", line("1 1 1 1 1")},
    {"byte 26 ends k", "5 1\x1a" "2\n", line("1 1 1 1 1")},

    // Refusals: n is checked first, k only for a valid n.
    {"n = 1", "1 1\n", "", 1, n_refusal + "\n"},
    {"n = 100001", "100001 5\n", "", 1, n_refusal + "\n"},
    {"negative n", "-5 2\n", "", 1, n_refusal + "\n"},
    {"n refused before k", "1 0\n", "", 1, n_refusal + "\n"},
    {"n refused, k unreadable", "100001 x\n", "", 1, n_refusal + "\n"},
    {"k = 0", "5 0\n", "", 1, k_refusal + "\n"},
    {"k = n + 1", "5 6\n", "", 1, k_refusal + "\n"},
    {"negative k", "5 -1\n", "", 1, k_refusal + "\n"},

    // Numbers that cannot be read.
    {"empty input", "", "", 1, n_refusal + " (no n before the end of the input)\n"},
    {"white space only", " \r\n\t\n", "", 1, n_refusal + " (no n before the end of the input)\n"},
    {"byte 26 before n", "\x1a" "5 2\n", "", 1, n_refusal + " (no n before the end of the input)\n"},
    {"no digits for n", "abc\n", "", 1, n_refusal + " (no number where n should be)\n"},
    {"bare sign for n", "+ 5 2\n", "", 1, n_refusal + " (no number where n should be)\n"},
    {"n is 2^31", "2147483648 1\n", "", 1, n_refusal + " (n is beyond 32 bits)\n"},
    {"n below -2^31", "-2147483649 1\n", "", 1, n_refusal + " (n is beyond 32 bits)\n"},
    {"n is INT32_MAX", "2147483647 1\n", "", 1, n_refusal + "\n"},
    {"n is INT32_MIN", "-2147483648 1\n", "", 1, n_refusal + "\n"},
    {"no k", "5\n", "", 1, k_refusal + " (no k before the end of the input)\n"},
    {"byte 26 before k", "5\x1a 2\n", "", 1, k_refusal + " (no k before the end of the input)\n"},
    {"junk right after n", "5x2\n", "", 1, k_refusal + " (no number where k should be)\n"},
    {"bare sign for k", "5 -\n", "", 1, k_refusal + " (no number where k should be)\n"},
    {"k beyond 32 bits", "5 99999999999999999999\n", "", 1, k_refusal + " (k is beyond 32 bits)\n"},
};

class HaircutRun : public testing::TestWithParam<Case> {};

TEST_P(HaircutRun, WritesExactOutput) { harness::expect_case(PROGRAM_PATH, "haircut", GetParam()); }

// Row names become test names through case_name, and gtest demands that these be unique, so two
// rows must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Cases, HaircutRun, testing::ValuesIn(cases), harness::case_name);

TEST(HaircutFiles, MissingInputIsRefusedWithTheNCondition) {
  // The empty braces make a Setup whose input is the first alternative of Input, NoInput, so no
  // haircut.in is created.
  harness::Run run = harness::run(PROGRAM_PATH, "haircut", {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, "haircut: cannot open haircut.in: No such file or directory; input limit violated: 2 <= n && n <= 100000\n");
  // An empty output string alone could not tell an empty file from an absent one, so existence is
  // checked separately.
  EXPECT_TRUE(run.output_exists);
  EXPECT_EQ(run.output, "");
}

// A gigabyte of zero bytes after k: the answer must not wait for it.
TEST(HaircutFiles, HugeInputAfterK) {
  harness::Setup setup;
  // The size counts the leading text, so the file is 1073741824 bytes long in total. The zero byte
  // right after the 3 is no digit and so ends k.
  setup.input = harness::ExtendedInput{"10 3", std::uint64_t{1} << 30};
  // This has to stand before the run, since run() refuses a setup that the system cannot make.
  SKIP_IF_UNSUPPORTED(setup);
  harness::Run run = harness::run(PROGRAM_PATH, "haircut", setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.output, line("3 1 1 1 1 2 2 2 3 3"));
}

// Reading from a file stops within one chunk of the byte that ends k.
TEST(HaircutSource, FileIsNotReadFarPastK) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // The space after the 3 ends k. The file is 5 + 1048576 bytes long, so reading it to its end
  // would leave the offset at 1048581.
  const std::string content = "10 3 " + std::string(std::size_t{1} << 20, 'x');
  ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size());
  // The source is given the descriptor, not the stream, so the bytes buffered by fwrite must reach
  // the file and the offset must return to 0 before the run. rewind does both.
  std::rewind(file);
  static haircut::Source source;
  static haircut::Sink sink;
  haircut::open_file(source, fileno(file));
  std::string output;
  haircut::Refusal refusal;
  haircut::open_memory(sink, append_to_string, &output);
  EXPECT_EQ(haircut::run(source, sink, refusal), haircut::Outcome::done);
  EXPECT_EQ(output, line("3 1 1 1 1 2 2 2 3 3"));
  // Seeking by 0 from the current place moves nothing and returns the descriptor's offset, which
  // is how far the run has read.
  EXPECT_LE(::lseek(fileno(file), 0, SEEK_CUR), static_cast<off_t>(sizeof source.buffer));
  std::fclose(file);
}

// Every n up to 60 and every k: the run numbers, read around the circle from
// position 2 (2, 3, ..., n, 1), start at 1, end at k and never drop or skip,
// so each run is one arc laid in order; run sizes differ by at most one and
// never grow along the circle.
TEST(HaircutProperty, RunsAreBalancedArcsLaidFromPositionTwo) {
  // The same two objects serve all 1829 pairs of n and k, so anything a run left behind that
  // opening does not reset could show in a later pair.
  static haircut::Source source;
  static haircut::Sink sink;
  for (int n = 2; n <= 60; ++n) {
    for (int k = 1; k <= n; ++k) {
      const std::string input = std::to_string(n) + " " + std::to_string(k);
      std::string output;
      haircut::Refusal refusal;
      haircut::open_memory(source, input.data(), input.size());
      haircut::open_memory(sink, append_to_string, &output);
      ASSERT_EQ(haircut::run(source, sink, refusal), haircut::Outcome::done) << input;

      // Without this check, size() - 2 would wrap around for a shorter output and substr would
      // throw.
      ASSERT_GE(output.size(), 2u);
      ASSERT_EQ(output.substr(output.size() - 2), "\r\n") << input;
      std::vector<int> run_of(static_cast<std::size_t>(n) + 1, 0);  // indexed by position
      std::size_t at = 0;
      for (int p = 1; p <= n; ++p) {
        if (p > 1) {
          ASSERT_EQ(output[at], ' ') << input;
          ++at;
        }
        // The search cannot run off the end: the CR checked above is no digit and stops it at the
        // latest. An empty field gives digits_end equal to at, which the next check catches.
        std::size_t digits_end = output.find_first_not_of("0123456789", at);
        ASSERT_GT(digits_end, at) << input;
        // stoi would read "01" as 1, so a leading zero has to be caught in the text itself. This
        // also rules out run number 0.
        ASSERT_NE(output[at], '0') << input;
        run_of[static_cast<std::size_t>(p)] = std::stoi(output.substr(at, digits_end - at));
        at = digits_end;
      }
      // Holds only if exactly n numbers were written: a further number or a trailing space would
      // leave `at` short of the CR.
      ASSERT_EQ(at, output.size() - 2) << input;

      std::vector<int> around;  // run numbers in the order 2, 3, ..., n, 1
      for (int p = 2; p <= n; ++p) around.push_back(run_of[static_cast<std::size_t>(p)]);
      around.push_back(run_of[1]);
      EXPECT_EQ(around.front(), 1) << input;
      EXPECT_EQ(around.back(), k) << input;
      std::vector<int> size(static_cast<std::size_t>(k) + 1, 0);
      for (std::size_t i = 0; i < around.size(); ++i) {
        if (i > 0) {
          // With 1 in front and k at the back, steps of 0 or 1 mean that every run number from 1
          // to k appears in a single stretch. For n = 5, k = 2 the sequence is 1 1 1 2 2.
          const int step = around[i] - around[i - 1];
          ASSERT_TRUE(step == 0 || step == 1) << input << ": at step " << i;
        }
        ++size[static_cast<std::size_t>(around[i])];
      }
      for (int g = 2; g <= k; ++g) {
        const int bigger = size[static_cast<std::size_t>(g - 1)], smaller = size[static_cast<std::size_t>(g)];
        EXPECT_TRUE(bigger == smaller || bigger == smaller + 1) << input << ": runs " << g - 1 << " and " << g;
      }
      // The loop compares neighbours only, so sizes 3, 2, 1 would pass it. Comparing the first run
      // with the last limits the whole drop to one.
      EXPECT_LE(size[1] - size[static_cast<std::size_t>(k)], 1) << input;
    }
  }
}

}  // namespace
