// brief's case table as a black box, its file tests and its property test.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "brief.h"
#include "harness.h"
#include "string_sink.h"

namespace {

// This one has no line break at its end because some cases put a reason in brackets after it; each
// use adds the break itself. message_refusal is always compared whole, so it carries its own.
const std::string limit_refusal = "brief: brief.in: input limit violated: 1 <= l && l <= 10000";
const std::string message_refusal = "brief: brief.in: input limit violated: 1 < s.size() && s.size() <= 10000\n";

using harness::Case;

// The output of a run that passed both checks.
std::string answer(const std::string& message, int excess) {
  // The excess is the number of bytes by which the first line still exceeds the limit. Both lines
  // must end in CR LF, even where the input had bare line feeds.
  return message + "\r\n" + std::to_string(excess) + "\r\n";
}

const std::string long_link_message = "see http://abcdefg/some/long/path now";

// Each row gives a name, the input and the expected output; refusals add the exit status and the
// error text. In the row with two links, 37 bytes against limit 10 leave 27 to save: the links
// shrink from 16 and 14 bytes to 3 each, saving 13 and 11, so 3 remain. The literal "\x1a" "5..."
// is split because the hex escape would otherwise take in the 5.
const std::vector<Case> cases = {
    // Shortening.
    {"one link cut by the excess", "20\n" + long_link_message + "\n", answer("see http://ab... now", 0)},
    {"two links cut to dots, excess left", "10\na http://abcd/efgh b http://wxyz/qq c\n", answer("a ... b ... c", 3)},
    {"keep 0 reaches excess 0 exactly", "6\nab http://pq/rs\n", answer("ab ...", 0)},
    {"prefix inside a word is no link", "12\nxhttp://abcd http://abcd/efgh\n", answer("xhttp://abcd ...", 4)},
    {"cut inside the prefix", "4\nhttp://abcde\n", answer("h...", 0)},
    {"upper case refuses the link", "5\nhttp://Abcd xx\n", answer("http://Abcd xx", 9)},
    {"refused link, later link shortened", "5\nhttp://ab?c http://xyzw/abc\n", answer("http://ab?c ...", 10)},
    {"no link starts right after a refused byte", "3\nhttp://a_http://bcdefgh\n", answer("http://a_http://bcdefgh", 20)},
    {"early stop copies later links", "30\nhttp://aaaaaaaaaaaa http://bbbbbbbbbbbb end\n",
     answer("htt... http://bbbbbbbbbbbb end", 0)},
    {"prefix then blank is no link", "3\nab http:// cd\n", answer("ab http:// cd", 10)},
    {"prefix at the end is no link", "3\nab http://\n", answer("ab http://", 7)},
    {"tab before the prefix", "3\na\thttp://abcd\n", answer("a\thttp://abcd", 10)},
    {"message as long as the limit", "37\n" + long_link_message + "\n", answer(long_link_message, 0)},
    {"message shorter than the limit", "10000\n" + long_link_message + "\n", answer(long_link_message, 0)},

    // Reading the limit and the message.
    {"CR LF line breaks", "20\r\n" + long_link_message + "\r\n", answer("see http://ab... now", 0)},
    {"lone CR is an ordinary byte", "3\nab\rcd\n", answer("ab\rcd", 2)},
    {"CR at the end of the input", "3\nabcd\r", answer("abcd\r", 2)},
    {"byte 26 ends the input", "3\nabcdef\x1aghij\n", answer("abcdef", 3)},
    {"last line without a line break", "3\nabcdef", answer("abcdef", 3)},
    {"only the first message line counts", "3\nabcdef\nsecond line\n", answer("abcdef", 3)},
    {"white space before the message skipped", " \t+0020 \r\n\n\n \t abc def\n", answer("abc def", 0)},
    {"message on the limit's line", "3 abc def\nignored\n", answer("abc def", 4)},
    {"message right after the digits", "5abc def", answer("abc def", 2)},

    // Refusals, the limit first.
    {"limit 0", "0\nabc\n", "", 1, limit_refusal + "\n"},
    {"limit 10001", "10001\nabc\n", "", 1, limit_refusal + "\n"},
    {"negative limit", "-5\nabc\n", "", 1, limit_refusal + "\n"},
    {"limit checked before the message", "0\n", "", 1, limit_refusal + "\n"},
    {"empty input", "", "", 1, limit_refusal + " (no limit before the end of the input)\n"},
    {"byte 26 before the limit", "\x1a" "5\nabc\n", "", 1, limit_refusal + " (no limit before the end of the input)\n"},
    {"no digits", "abc\n", "", 1, limit_refusal + " (no number where the limit should be)\n"},
    {"bare sign", "+ 5\nabc\n", "", 1, limit_refusal + " (no number where the limit should be)\n"},
    {"beyond 32 bits", "99999999999999999999\nabc\n", "", 1, limit_refusal + " (the limit is beyond 32 bits)\n"},
    {"2^31", "2147483648\nabc\n", "", 1, limit_refusal + " (the limit is beyond 32 bits)\n"},
    {"limit INT32_MAX", "2147483647\nabc\n", "", 1, limit_refusal + "\n"},
    {"limit INT32_MIN", "-2147483648\nabc\n", "", 1, limit_refusal + "\n"},
    {"no message", "5\n", "", 1, message_refusal},
    {"one-byte message", "5\na\n", "", 1, message_refusal},
    {"byte 26 after the limit", "5\x1a\nabc\n", "", 1, message_refusal},
    {"10000-byte message", "1\n" + std::string(10000, 'x'), answer(std::string(10000, 'x'), 9999)},
    {"10001-byte message", "1\n" + std::string(10001, 'x'), "", 1, message_refusal},
};

class BriefRun : public testing::TestWithParam<Case> {};

TEST_P(BriefRun, WritesExactOutput) { harness::expect_case(PROGRAM_PATH, "brief", GetParam()); }

// The names made by case_name must differ from row to row, since googletest rejects duplicates
// within a suite.
INSTANTIATE_TEST_SUITE_P(Cases, BriefRun, testing::ValuesIn(cases), harness::case_name);

TEST(BriefFiles, MissingInputIsRefusedWithTheLimitCondition) {
  harness::Run run = harness::run(PROGRAM_PATH, "brief", {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, "brief: cannot open brief.in: No such file or directory; input limit violated: 1 <= l && l <= 10000\n");
  // The output file is expected to exist, though empty, even when the input cannot be opened.
  EXPECT_TRUE(run.output_exists);
  EXPECT_EQ(run.output, "");
}

// Gigabyte inputs: only the limit and the message line may be read.
TEST(BriefFiles, HugeInputAfterAShortMessageLine) {
  harness::Setup setup;
  setup.input = harness::ExtendedInput{"3\nabcdef\n", std::uint64_t{1} << 30};
  // Comes after the input is set, because it judges this setup, and before the run it may skip.
  SKIP_IF_UNSUPPORTED(setup);
  harness::Run run = harness::run(PROGRAM_PATH, "brief", setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, answer("abcdef", 3));
}

// With no line break the message runs past 10000 bytes, so the refusal is the same as for a
// 10001-byte message.
TEST(BriefFiles, HugeMessageLineIsRefused) {
  harness::Setup setup;
  // Then a gigabyte of zero bytes with no line break.
  setup.input = harness::ExtendedInput{"3\nab", std::uint64_t{1} << 30};
  SKIP_IF_UNSUPPORTED(setup);
  harness::Run run = harness::run(PROGRAM_PATH, "brief", setup);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, message_refusal);
  EXPECT_EQ(run.output, "");
}

// Random messages of words, blanks, tabs and links (some with foreign bytes):
// whenever the limit is below the length, the first line is exactly
// limit + excess bytes long and the excess is never negative.
TEST(BriefProperty, FirstLineIsLimitPlusExcess) {
  // The fixed seed repeats the same messages on every run of a build, so a failing round can be
  // reproduced.
  std::mt19937 rng(20261221);
  // Gives 0 to n - 1; n must be positive, as 0 would divide by zero.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string alphabet = "abcxyz019.:/";
  // Must not gain a line feed or byte 26: either would end the message early and upset the length
  // check.
  const std::string foreign = "A_-?=&%#\t\x80\xff";
  // Both objects serve all rounds, so each round has to open them again before it calls run.
  static brief::Source source;
  static brief::Sink sink;
  for (int round = 0; round < 20000; ++round) {
    std::string message;
    int tokens = 1 + pick(8);
    for (int t = 0; t < tokens; ++t) {
      // Nothing goes before the first token: the program skips white space ahead of the message,
      // and the lengths would no longer agree.
      if (t > 0) message += pick(10) == 0 ? "\t" : " ";
      if (pick(2) == 0) {
        message += "http://";
        int length = pick(14);
        for (int k = 0; k < length; ++k) message += alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))];
        if (pick(6) == 0) message.insert(message.size() - static_cast<std::size_t>(pick(length + 1)), 1,
                                         foreign[static_cast<std::size_t>(pick(static_cast<int>(foreign.size())))]);
      } else {
        message += std::string(static_cast<std::size_t>(1 + pick(6)), "wordy"[pick(5)]);
      }
    }
    // A single one-letter word would be refused, and would make the next line call pick(0). The
    // upper limit is out of reach: eight tokens of at most 21 bytes and seven separators make 175.
    if (message.size() < 2) continue;
    // From 1 to one less than the length; at or above the length the excess is 0 and the sum
    // tested below need not hold.
    int limit = 1 + pick(static_cast<int>(message.size()) - 1);
    std::string input = std::to_string(limit) + "\n" + message + "\n";

    std::string output;
    brief::Refusal refusal;
    brief::open_memory(source, input.data(), input.size());
    brief::open_memory(sink, append_to_string, &output);
    ASSERT_EQ(brief::run(source, sink, refusal), brief::Outcome::done) << input;
    // The message never holds CR LF, so the first one found ends the shortened line.
    std::size_t first_break = output.find("\r\n");
    ASSERT_NE(first_break, std::string::npos);
    std::string excess_text = output.substr(first_break + 2);
    ASSERT_GE(excess_text.size(), 3u);
    ASSERT_EQ(excess_text.substr(excess_text.size() - 2), "\r\n");
    // Only digits may stand before the final CR LF, which rules out a minus sign or a further line
    // and lets stol succeed.
    ASSERT_EQ(excess_text.find_first_not_of("0123456789"), excess_text.size() - 2) << input;
    long excess = std::stol(excess_text);
    EXPECT_EQ(static_cast<long>(first_break), limit + excess) << input;
  }
}

}  // namespace
