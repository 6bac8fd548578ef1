// haircut run as a process on real files and held, byte for byte (output,
// exit status, standard error), to the plain answer of haircut_reference.h,
// on inputs generated from fixed seeds. The classes follow haircut's own
// structure: the reader takes the input in chunks of haircut::Source::chunk
// bytes (a read of a pipe may give less), and reads each number digit by
// digit against a 32-bit bound; the writer lays the answer in a buffer of
// haircut::Sink::chunk bytes, run number by run number, each run as copies
// of one blank-and-digits text, doubled in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "haircut.h"
#include "harness.h"
#include "string_sink.h"
#include "haircut_reference.h"

namespace {

// haircut's sizes, as its reader and writer have them.
constexpr std::size_t read_chunk = haircut::Source::chunk;
constexpr std::size_t output_buffer = haircut::Sink::chunk;
constexpr int max_n = haircut::max_n;

// The input as a failure message shows it: its size and its first and last
// bytes, escaped.
std::string describe(const std::string& input) {
  auto escape = [](const std::string& bytes) {
    std::string shown;
    for (const char byte : bytes) {
      const unsigned char c = static_cast<unsigned char>(byte);
      if (c >= 32 && c < 127 && c != '\\') {
        shown += static_cast<char>(c);
      } else {
        static const char hex[] = "0123456789abcdef";
        shown += "\\x";
        shown += hex[c >> 4];
        shown += hex[c & 15];
      }
    }
    return shown;
  };
  if (input.size() <= 80) return "\"" + escape(input) + "\"";
  return std::to_string(input.size()) + " bytes \"" + escape(input.substr(0, 30)) + "\" ... \"" +
         escape(input.substr(input.size() - 40)) + "\"";
}

// Compares one run with the reference; true when they agree.
bool agrees(const harness::Run& run, const haircut_reference::Answer& expected, const std::string& input,
            const std::string& how = "") {
  const bool same = run.status == expected.status && run.error == expected.error && run.output_exists &&
                    run.output == expected.output && !run.timed_out;
  if (!same) {
    std::string where = "input " + describe(input) + how + ":";
    if (run.status != expected.status) where += " status " + std::to_string(run.status) + ", not " + std::to_string(expected.status);
    if (run.error != expected.error) where += " stderr \"" + run.error + "\", not \"" + expected.error + "\"";
    if (run.output != expected.output) {
      const auto split = std::mismatch(run.output.begin(), run.output.end(), expected.output.begin(), expected.output.end());
      where += " output of " + std::to_string(run.output.size()) + " bytes, not " + std::to_string(expected.output.size()) +
               ", first difference at byte " + std::to_string(split.first - run.output.begin());
    }
    ADD_FAILURE() << where;
  }
  return same;
}

// Under an emulator or Wine a run costs some ten times what it does here,
// and under AddressSanitizer some five: there every tenth or every fourth
// case of a class runs, spread evenly over it, which keeps the suite's time
// there within reason.
std::size_t stride() {
  static const std::size_t every = !harness::emulator().empty() || harness::under_wine() ? 10
                                   : harness::address_sanitizer                          ? 4
                                                                                         : 1;
  return every;
}

// Runs haircut on each input as the file haircut.in; stops after a few
// disagreements, which say enough.
void expect_reference_answers(const std::vector<std::string>& inputs) {
  int disagreements = 0;
  for (std::size_t i = 0; i < inputs.size(); i += stride()) {
    const std::string& input = inputs[i];
    harness::Setup setup;
    setup.input = input;
    if (!agrees(harness::run(PROGRAM_PATH, "haircut", setup), haircut_reference::answer(input), input) && ++disagreements == 5) {
      return;
    }
  }
}

std::string input_of(long long n, long long k) { return std::to_string(n) + " " + std::to_string(k) + "\n"; }

int digit_count(int value) { return static_cast<int>(std::to_string(value).size()); }

// The length of the output line for valid n and k: every position's digits,
// a blank between two, CR LF.
std::size_t output_length(int n, int k) {
  std::size_t length = static_cast<std::size_t>(n) + 1;
  for (int g = 1; g <= k; ++g) {
    const int size = n / k + (g <= n % k ? 1 : 0);
    length += static_cast<std::size_t>(size) * static_cast<std::size_t>(digit_count(g));
  }
  return length;
}

// Every small circle with every k, and k just outside 1..n on both sides.
TEST(HaircutDifferential, EverySmallCircleWithEveryK) {
  std::vector<std::string> inputs;
  for (int n = 2; n <= 24; ++n) {
    for (int k = 0; k <= n + 1; ++k) inputs.push_back(input_of(n, k));
  }
  for (int n : {-1, 0, 1, 99999, 100000, 100001}) inputs.push_back(input_of(n, 1));
  expect_reference_answers(inputs);
}

// Inputs that put every byte of each tail below in turn on the last byte of
// the read chunk that ends at `edge`, on the first byte of the next, and
// beside them, after a filler: a number's digits, a sign, leading zeros, a
// CR, a LF, a CR LF, byte 26, blanks and other bytes all meet a chunk's end.
std::vector<std::string> tokens_across(std::size_t edge) {
  const std::vector<std::string> tails = {
      "10 3",         "10\r\n3\r\n",    "+10 -0003",       "007 0003xyz",    "10\x1a 3",
      "10 \x1a""3",     "10\r3",          "10\r\n\r\n3\r\n",  "+ 10 3",         "10 +",
      "10x3",         "100001 3",        "2147483648 1",    "10 -2147483649", "99\t\v\f 7",
      "10\r",         "\r\n",            "\x1a",            "\xff 10 3",      std::string("10 3\0 5", 6),
      "-",            "9 00000000000000000009",
  };
  // A filler of zeros runs into a tail that starts with a digit; before any
  // other tail it is n of its own, which is as good.
  const std::vector<std::string> fillers = {" ", "\r\n", "0"};
  std::vector<std::string> inputs;
  for (const std::string& tail : tails) {
    for (const std::string& filler : fillers) {
      for (std::size_t i = 0; i <= tail.size(); ++i) {
        std::string input;
        while (input.size() < edge - i) input += filler;
        input.resize(edge - i);
        inputs.push_back(input + tail);
      }
    }
  }
  // Inputs that end at the edge, or one byte before or after it.
  for (const std::size_t size : {edge - 1, edge, edge + 1}) {
    inputs.push_back(std::string(size, ' '));
    inputs.push_back("10 " + std::string(size - 3, '0'));
    inputs.push_back(std::string(size - 3, ' ') + "5 2");
  }
  return inputs;
}

// A set of inputs, by name: one test each.
struct Inputs {
  const char* name;
  std::vector<std::string> (*make)();
};
void PrintTo(const Inputs& inputs, std::ostream* os) { *os << inputs.name; }
std::string inputs_name(const testing::TestParamInfo<Inputs>& info) { return info.param.name; }

class HaircutTokensAcross : public testing::TestWithParam<Inputs> {};

TEST_P(HaircutTokensAcross, EveryKindOfTokenAcrossTheReadChunkEdge) { expect_reference_answers(GetParam().make()); }

INSTANTIATE_TEST_SUITE_P(HaircutDifferential, HaircutTokensAcross,
                         testing::Values(Inputs{"first", [] { return tokens_across(read_chunk); }},
                                         Inputs{"second", [] { return tokens_across(2 * read_chunk); }}),
                         inputs_name);

// Leading zeros in counts up to and past every length a 32-bit number can
// have (10 digits, 11 with a sign), past what 64 bits hold (19 and 20), and
// past a read chunk, before values inside and outside the limits, as the
// number `place` puts them (n before " 3", or k after "12 "): however many
// zeros lead, the value decides.
std::vector<std::string> leading_zeros(bool as_n) {
  std::vector<int> counts;
  for (int zeros = 0; zeros <= 12; ++zeros) counts.push_back(zeros);
  const int chunk = static_cast<int>(read_chunk);
  for (int zeros : {18, 19, 20, 21, 40, chunk - 1, chunk, chunk + 1, 40000}) counts.push_back(zeros);
  const std::vector<std::string> values = {"0", "1", "5", "100000", "100001", "2147483647", "2147483648"};
  std::vector<std::string> inputs;
  for (int zeros : counts) {
    const std::string lead(static_cast<std::size_t>(zeros), '0');
    for (const std::string& value : values) {
      for (const char* sign : {"", "+", "-"}) inputs.push_back(as_n ? sign + lead + value + " 3\n" : "12 " + (sign + lead + value));
    }
    if (as_n) inputs.push_back(lead + "7 " + lead + "3");  // both
  }
  return inputs;
}

class HaircutLeadingZeros : public testing::TestWithParam<Inputs> {};

TEST_P(HaircutLeadingZeros, UpToAndPastEveryLengthRule) { expect_reference_answers(GetParam().make()); }

INSTANTIATE_TEST_SUITE_P(HaircutDifferential, HaircutLeadingZeros,
                         testing::Values(Inputs{"before_n", [] { return leading_zeros(true); }},
                                         Inputs{"before_k", [] { return leading_zeros(false); }}),
                         inputs_name);

// n and k at and around every limit: the checks' bounds, the 32-bit bounds
// in both signs, and numbers of 10, 11, 19, 20 and 21 digits.
TEST(HaircutDifferential, ValuesAroundEveryLimit) {
  const std::vector<std::string> numbers = {
      "-1", "0", "-0", "1", "2", "99999", "100000", "100001", "2147483647", "2147483648", "-2147483648",
      "-2147483649", "4294967296", "-4294967294", "9223372036854775807", "9223372036854775808",
      "18446744073709551617", "99999999999999999999"};
  std::vector<std::string> inputs;
  for (const std::string& n : numbers) {
    for (const std::string& k : numbers) inputs.push_back(n + " " + k);
    inputs.push_back(n);
  }
  for (int n : {2, 3, 99999, 100000}) {
    for (int k : {-1, 0, 1, 2, n - 1, n, n + 1}) inputs.push_back(input_of(n, k));
  }
  expect_reference_answers(inputs);
}

// Answers whose length reaches the end of the output buffer (one, two and
// three times over) a few bytes before, on and after it, with run numbers of
// every length: the buffer then ends inside a number, on a blank, on the
// line break, or with too little room for the next copy.
std::vector<std::string> output_buffer_edges() {
  std::vector<std::string> inputs;
  for (int k : {1, 2, 3, 7, 9, 10, 11, 99, 100, 101, 999, 1000, 1001, 4000, 9999, 10000, 10001, 16000}) {
    for (std::size_t target : {output_buffer, 2 * output_buffer, 3 * output_buffer}) {
      // The length grows with n: find the least n that reaches the edge.
      int low = std::max(k, 2), high = max_n;
      if (output_length(high, k) < target) continue;
      while (low < high) {
        const int middle = low + (high - low) / 2;
        if (output_length(middle, k) >= target) {
          high = middle;
        } else {
          low = middle + 1;
        }
      }
      for (int n = std::max(low - 3, std::max(k, 2)); n <= std::min(low + 3, max_n); ++n) {
        inputs.push_back(input_of(n, k));
      }
    }
  }
  return inputs;
}

TEST(HaircutDifferential, AnswersAcrossOutputBufferEdges) { expect_reference_answers(output_buffer_edges()); }

// Numbers of runs around each change of digit count (a run number's text
// grows by a byte), and run sizes around powers of two, where the copies
// of one run's text stop doubling and the last copy is a part.
std::vector<std::string> run_lengths_and_sizes() {
  std::vector<std::string> inputs;
  for (int k : {9, 10, 11, 99, 100, 101, 999, 1000, 1001, 9999, 10000, 10001, 99999, 100000}) {
    for (long long n : {k, k + 1, 2 * k - 1, 2 * k, 2 * k + 1, 3 * k - 1, 100000}) {
      if (n >= 2 && n >= k && n <= 100000) inputs.push_back(input_of(n, k));
    }
  }
  for (int size : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256, 257, 1023, 1024,
                   1025, 4095, 4096, 4097, 32767, 32768, 32769, 49999, 50000}) {
    for (int k : {1, 2, 3, 11}) {
      for (long long n : {1LL * size * k, 1LL * size * k + 1, 1LL * size * k + k - 1}) {
        if (n >= 2 && n <= 100000) inputs.push_back(input_of(n, k));
      }
    }
  }
  return inputs;
}

TEST(HaircutDifferential, RunNumbersChangingLengthAndRunSizesAroundPowersOfTwo) {
  expect_reference_answers(run_lengths_and_sizes());
}

// The writer's core, in this process, on the inputs of the two classes
// above: its output as the reference has it, and not a byte written past its
// buffer. A copy laid past the buffer's end would still reach the output
// (the flush takes it from there), so only the bytes after the buffer show it.
TEST(HaircutDifferential, CoreWritesNothingPastItsOutputBuffer) {
  struct Guarded {
    haircut::Sink sink;
    unsigned char after[64];
  };
  static Guarded guarded;
  static haircut::Source source;
  unsigned char* const past = reinterpret_cast<unsigned char*>(guarded.sink.buffer) + haircut::Sink::chunk;
  unsigned char* const end = reinterpret_cast<unsigned char*>(&guarded + 1);
  std::vector<std::string> inputs = output_buffer_edges();
  const std::vector<std::string> more = run_lengths_and_sizes();
  inputs.insert(inputs.end(), more.begin(), more.end());
  for (const std::string& input : inputs) {
    std::fill(past, end, static_cast<unsigned char>(0xa5));
    std::string output;
    haircut::Refusal refusal;
    haircut::open_memory(source, input.data(), input.size());
    haircut::open_memory(guarded.sink, append_to_string, &output);
    ASSERT_EQ(haircut::run(source, guarded.sink, refusal), haircut::Outcome::done) << describe(input);
    ASSERT_EQ(output, haircut_reference::answer(input).output) << describe(input);
    ASSERT_TRUE(std::all_of(past, end, [](unsigned char c) { return c == 0xa5; })) << describe(input) << ": written past the buffer";
  }
}

// Short inputs made of random tokens: numbers, signs, zeros, white space,
// CR, LF, CR LF, byte 26 and other bytes.
TEST(HaircutDifferential, RandomTokens) {
  std::mt19937 random(20250125);
  const std::vector<std::string> tokens = {
      " ",  "  ", "\t", "\r", "\n", "\r\n", "\v", "\f", "\x1a", "+", "-", "0", "000000000000", "x", std::string(1, '\0'),
      "\xff", "2147483647", "2147483648", "-2147483648", "100000", "100001", "99999999999999999999"};
  std::vector<std::string> inputs;
  for (int i = 0; i < 600; ++i) {
    std::string input;
    const int count = std::uniform_int_distribution<int>(1, 8)(random);
    for (int t = 0; t < count; ++t) {
      const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, tokens.size() + 3)(random);
      input += pick < tokens.size() ? tokens[pick] : std::to_string(std::uniform_int_distribution<int>(0, 120)(random));
    }
    inputs.push_back(input);
  }
  expect_reference_answers(inputs);
}

// Valid n and k at random, k spread evenly over its digit counts, with
// white space at random.
TEST(HaircutDifferential, RandomValidInputs) {
  std::mt19937 random(20250126);
  const std::vector<std::string> blanks = {" ", "\n", "\r\n", "\t", " \r\n\v\f"};
  auto blank = [&] { return blanks[std::uniform_int_distribution<std::size_t>(0, blanks.size() - 1)(random)]; };
  std::vector<std::string> inputs;
  for (int i = 0; i < 80; ++i) {
    const int n = std::uniform_int_distribution<int>(2, max_n)(random);
    const double spread = std::uniform_real_distribution<double>(0, std::log10(n))(random);
    const int k = std::clamp(static_cast<int>(std::pow(10.0, spread)), 1, n);
    inputs.push_back(blank() + std::to_string(n) + blank() + std::to_string(k) + blank());
  }
  expect_reference_answers(inputs);
}

// Inputs delivered through a FIFO in pieces of every small size, so that a
// read ends inside each kind of token somewhere: between a CR and its LF,
// between a sign and its digits, inside a run of leading zeros, just before
// byte 26.
TEST(HaircutDifferential, InputInPiecesOfEverySmallSizeThroughAFifo) {
  harness::Setup setup;
  setup.input = harness::FifoInput{"", {1}};
  SKIP_IF_UNSUPPORTED(setup);
  const std::vector<std::string> inputs = {
      "10 3",          "10 3\n",          "\r\n10\r\n3\r\n", "+0010 -0003",          "  00000000000000000007   03 ",
      "10\r3\r\n",     "10 3\x1a 5",       "10\x1a 3",        "\x1a",                 "",
      "+ 10 3",        "10 -",            "10x3",            "99999 7",              "100001 3",
      "2147483647 1",  "2147483648 1",    "10 2147483648",   "-2147483648 1",        "-2147483649 1",
      "10 \r\n\r\n\t\v\f 4",              "0000000000000000000000000100000 000000000000000000099999"};
  int disagreements = 0;
  std::size_t case_number = 0;
  for (const std::string& input : inputs) {
    for (std::size_t piece = 1; piece <= 9; ++piece) {
      if (case_number++ % stride() != 0) continue;
      setup.input = harness::FifoInput{input, {piece}};
      const harness::Run run = harness::run(PROGRAM_PATH, "haircut", setup);
      if (!agrees(run, haircut_reference::answer(input), input, " in pieces of " + std::to_string(piece)) && ++disagreements == 5) {
        return;
      }
    }
  }
}

}  // namespace
