// brief, run as a process on real files, against the plain second brief of
// brief_reference.h: output, exit status and standard error byte for byte,
// on generated inputs from fixed seeds. Each generator aims at one part of
// the program's fast code:
//  - its reads of brief::Source::chunk bytes: every kind of token on,
//    just before and just after the end of the first and the second read;
//  - its line reading, which copies spans up to a CR, LF or byte 26 and
//    stops at the 10001st byte: messages of 9996 to 10004 bytes, each ending
//    in every way, with a read's end inside them or not;
//  - its reads from a pipe, which return what has arrived: the input in
//    pieces of every size from 1 to 16 bytes, and a CR that ends one piece
//    with the LF that starts the next;
//  - its shortening in place, which skips to the next blank with memchr and
//    compares prefixes with memcmp (both may work in vector widths of up to
//    64 bytes): every token at every offset from 0 to 72 and from 120 to 136
//    of the message;
//  - its arithmetic of the excess: limits that leave each link 0 to 3 bytes
//    of its own before the "...", that use the excess up exactly at a link,
//    or leave 1 to 3 bytes of it for the next.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "brief_reference.h"
#include "harness.h"
#include "stream.h"

namespace {

constexpr std::size_t read_size = brief::Source::chunk;

// The input with control bytes spelled out and long runs of one byte
// counted, so that a failing case can be read.
std::string describe(const std::string& input) {
  std::string text;
  for (std::size_t k = 0; k < input.size();) {
    std::size_t run = 1;
    while (k + run < input.size() && input[k + run] == input[k]) ++run;
    const unsigned char c = static_cast<unsigned char>(input[k]);
    std::string shown;
    if (c == '\n') shown = "\\n";
    else if (c == '\r') shown = "\\r";
    else if (c == '\t') shown = "\\t";
    else if (c < 32 || c >= 127) shown = "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    else shown = std::string(1, static_cast<char>(c));
    if (run > 6) {
      text += "<" + std::to_string(run) + " x " + shown + ">";
    } else {
      for (std::size_t r = 0; r < run; ++r) text += shown;
    }
    k += run;
  }
  return text;
}

// Runs brief on `input` as `setup` delivers it and compares with the
// reference; false, with a failure that shows the input, when they differ.
// A FIFO input in `setup` gets the input's bytes; any other input is a
// regular file of them.
bool same_as_reference(const std::string& what, const std::string& input, harness::Setup setup = {}) {
  if (auto* fifo = std::get_if<harness::FifoInput>(&setup.input)) {
    fifo->bytes = input;
  } else {
    setup.input = input;
  }
  const harness::Run run = harness::run(PROGRAM_PATH, "brief", setup);
  const brief_reference::Answer expected = brief_reference::run(input);
  const bool same = run.status == expected.status && run.error == expected.error && run.output_exists &&
                    run.output == expected.output && !run.timed_out;
  EXPECT_TRUE(same) << what << "\ninput: " << describe(input) << "\nstatus " << run.status << ", expected "
                    << expected.status << "\nerror:  " << describe(run.error) << "\nexpected: " << describe(expected.error)
                    << "\noutput: " << describe(run.output) << "\nexpected: " << describe(expected.output);
  return same;
}

// Under qemu-user or Wine, or built with AddressSanitizer, a run costs 3 to
// 25 times what it costs in a plain native build: there the random classes
// run every 8th of their cases and the sweeps every other one, alternating
// with the token, so that each edge still meets some token. The cases are
// generated all the same, and are the same on every system.
bool thinned(std::size_t index, std::size_t every) {
  static const bool slow = !harness::emulator().empty() || harness::under_wine() || harness::address_sanitizer;
  return slow && index % every != 0;
}

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
  bool one_in(std::size_t n) { return below(n) == 0; }
  template <typename T>
  const T& of(const std::vector<T>& items) { return items[below(items.size())]; }
  std::string letters(std::size_t count, const std::string& alphabet) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k) text += alphabet[below(alphabet.size())];
    return text;
  }

 private:
  std::mt19937 engine_;
};

const std::string link_alphabet = "abcdefghijklmnopqrstuvwxyz0123456789.:/";
const std::string foreign_bytes = std::string("A_-?=&%#\t\x80\xff\v\f") + '\0';

// The kinds of token the generators place, by name.
enum class Token { number, sign, cr, lf, cr_lf, byte_26, link, foreign_link, https, blank, tab, word, bare_prefix };
const std::vector<Token> all_tokens = {Token::number, Token::sign,         Token::cr,    Token::lf,    Token::cr_lf,
                                       Token::byte_26, Token::link,        Token::foreign_link, Token::https,
                                       Token::blank,  Token::tab,          Token::word,  Token::bare_prefix};

std::string token_name(Token token) {
  switch (token) {
    case Token::number: return "a number";
    case Token::sign: return "a sign";
    case Token::cr: return "a CR";
    case Token::lf: return "a LF";
    case Token::cr_lf: return "a CR LF";
    case Token::byte_26: return "a byte 26";
    case Token::link: return "a link";
    case Token::foreign_link: return "a link with a foreign byte";
    case Token::https: return "an https:// link";
    case Token::blank: return "a blank";
    case Token::tab: return "a tab";
    case Token::word: return "a word";
    case Token::bare_prefix: return "http:// alone";
  }
  return "";
}

std::string link(Random& random) { return "http://" + random.letters(1 + random.below(20), link_alphabet); }

// The bytes of one token; `at` is set to the offset of the byte that matters
// most in it (the foreign byte, the LF of a CR LF, the byte after the prefix).
std::string make(Token token, Random& random, std::size_t& at) {
  at = 0;
  switch (token) {
    case Token::number: return random.of<std::string>({"7", "0", "00012", "10000", "10001", "-3", "+25", "2147483648"});
    case Token::sign: return random.one_in(2) ? "+" : "-";
    case Token::cr: return "\r";
    case Token::lf: return "\n";
    case Token::cr_lf: at = 1; return "\r\n";
    case Token::byte_26: return "\x1a";
    case Token::link: at = 7; return link(random);
    case Token::foreign_link: {
      std::string text = link(random);
      at = 7 + random.below(text.size() - 6);
      text.insert(at, 1, foreign_bytes[random.below(foreign_bytes.size())]);
      return text;
    }
    case Token::https: at = 8; return "https://" + random.letters(1 + random.below(12), link_alphabet);
    case Token::blank: return " ";
    case Token::tab: return "\t";
    case Token::word: return random.letters(1 + random.below(8), "wxyzWXYZ019.:/");
    case Token::bare_prefix: return "http://";
  }
  return "";
}

std::string make(Token token, Random& random) {
  std::size_t at = 0;
  return make(token, random, at);
}

// A message of blank-separated tokens, mostly words and links.
std::string random_message(Random& random, std::size_t tokens) {
  std::string message;
  for (std::size_t t = 0; t < tokens; ++t) {
    if (t > 0) message += random.one_in(8) ? make(random.of(all_tokens), random) : " ";
    message += random.one_in(3) ? make(random.of(all_tokens), random) : random.one_in(2) ? link(random) : make(Token::word, random);
  }
  return message;
}

// A message of exactly `length` bytes of words, links and blanks, with no
// CR, LF or byte 26 in it.
std::string plain_message(Random& random, std::size_t length) {
  std::string message;
  while (message.size() < length) {
    if (!message.empty()) message += ' ';
    message += random.one_in(2) ? link(random) : make(Token::word, random);
  }
  message.resize(length);
  return message;
}

// A limit for `message` that puts the excess where the shortening changes
// its course: each link (with those before it cut to "...") keeping 0 to 3
// bytes, the excess used up exactly at it or 1 to 3 bytes short; or the
// message's length or one byte either side of it; or anything at all.
int limit_for(const std::string& message, Random& random) {
  const int length = static_cast<int>(message.size());
  std::vector<int> excesses = {1, 2, length - 1, 0, -1};
  int before = 0;  // what the links so far take away when each becomes "..."
  for (std::size_t k = 0; k + 7 < message.size(); ++k) {
    if ((k == 0 || message[k - 1] == ' ') && message.compare(k, 7, "http://") == 0) {
      std::size_t end = message.find(' ', k);
      if (end == std::string::npos) end = message.size();
      const int link_length = static_cast<int>(end - k);
      for (int slip = -3; slip <= 3; ++slip) excesses.push_back(before + link_length - 3 + slip);
      before += link_length - 3;
    }
  }
  int excess = random.one_in(4) ? static_cast<int>(random.below(static_cast<std::size_t>(length) + 3)) : random.of(excesses);
  const int limit = length - excess;
  return limit < 1 ? 1 : limit > 10000 ? 10000 : limit;
}

// How the limit may be written: signs, leading zeros, white space around.
std::string limit_text(int limit, Random& random) {
  std::string text = random.one_in(6) ? random.of<std::string>({" ", "\t", "\r\n", "\n\n", "\v\f "}) : "";
  if (random.one_in(8)) text += "+";
  if (random.one_in(8)) text += std::string(1 + random.below(12), '0');
  return text + std::to_string(limit);
}

std::string separator(Random& random) {
  return random.of<std::string>({"\n", "\r\n", "\n", "\r\n", " ", "\n\n\t ", "\r\n\r\n", "\r\r\n", "\n\v\f", ""});
}

std::string ending(Random& random) {
  return random.of<std::string>({"\n", "\r\n", "", "\r", "\x1a", "\r\x1a", "\nhttp://next/line\n", "\r\n\x1a", "\n\r\n"});
}

// `size` bytes of white space: blanks, blank lines, CR LF line breaks or
// tabs, which the program skips before the limit and before the message.
std::string padding(std::size_t size, Random& random) {
  const std::string unit = random.of<std::string>({" ", "\n", "\r\n", "\t", " \r\n"});
  std::string text;
  while (text.size() + unit.size() <= size) text += unit;
  return text + std::string(size - text.size(), '\n');
}

std::string random_input(Random& random, std::size_t max_tokens) {
  const std::string message = random_message(random, 1 + random.below(max_tokens));
  const int limit = limit_for(message, random);
  return limit_text(limit, random) + separator(random) + message + ending(random);
}

// Random messages of every kind of token, limits around their links, and
// the ways of writing the limit, the line breaks and the end of the input;
// in four shards of their own seeds, which run side by side.
class RandomMessages : public testing::TestWithParam<int> {};

TEST_P(RandomMessages, SameAsReference) {
  Random random(20270102u + static_cast<std::uint32_t>(GetParam()));
  for (std::size_t round = 0; round < 400; ++round) {
    const std::string input = random_input(random, 10);
    if (thinned(round, 8)) continue;
    if (!same_as_reference("random message, seed shard " + std::to_string(GetParam()) + ", case " + std::to_string(round),
                           input)) {
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BriefReference, RandomMessages, testing::Range(0, 4));

// Broken inputs: limits of every form, refused or not, before messages of
// 0 to 3 bytes and nothing, white space or byte 26 in between.
TEST(BriefReference, LimitsAndShortMessages) {
  Random random(20270103);
  const std::vector<std::string> limits = {"", "+", "-", "-0", "0", "00", "1", "+1", "01", "10000", "010000", "10001",
                                           "-2147483648", "-2147483649", "2147483647", "2147483648", "4294967297",
                                           "99999999999", "0000000000000000000003", "x", "+-1", "- 1", "\x1a" "3"};
  for (std::size_t round = 0; round < 600; ++round) {
    std::string input = random.one_in(3) ? random.of<std::string>({" ", "\n", "\r\n", "\t\v", "\r"}) : "";
    input += random.of(limits);
    if (!random.one_in(4)) input += separator(random);
    input += random.letters(random.below(4), "ab \r\t\x1a");
    input += ending(random);
    if (thinned(round, 8)) continue;
    if (!same_as_reference("limit and short message, case " + std::to_string(round), input)) return;
  }
}

std::string token_test_name(const testing::TestParamInfo<Token>& info) {
  std::string name;
  for (char c : token_name(info.param)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Every kind of token (one test each) with the byte that matters most in it
// on, just before and just after the end of the first and of the second
// read: in the white space and the digits before the message (a
// number, a sign, a CR LF, a byte 26) and in the message itself (all kinds).
class TokensOnTheReadEdges : public testing::TestWithParam<Token> {};

TEST_P(TokensOnTheReadEdges, SameAsReference) {
  const Token token = GetParam();
  Random random(20270104u + static_cast<std::uint32_t>(token));
  for (std::size_t edge : {read_size, 2 * read_size}) {
    for (int offset = -9; offset <= 9; ++offset) {
      std::size_t at = 0;
      const std::string piece = make(token, random, at);
      const std::size_t place = edge + static_cast<std::size_t>(offset);  // where piece[at] goes
      std::string input;
      const bool in_header = (token == Token::number || token == Token::sign || token == Token::cr_lf ||
                              token == Token::byte_26) && random.one_in(2);
      if (in_header) {
        // White space up to the token, then the limit: the token is the
        // limit's digits or sign, or stands in the white space before it.
        const std::string head = token == Token::number ? piece : piece + "12";
        input = padding(place - at, random) + head + " " + random_message(random, 4) + "\n";
      } else {
        const std::string before = plain_message(random, random.below(30)) + (random.one_in(4) ? "" : " ");
        const std::string after = (random.one_in(4) ? "" : " ") + random_message(random, 1 + random.below(4));
        const std::string message = before + piece + after;
        const std::string head = std::to_string(limit_for(message, random)) + "\n";
        const std::size_t fill = place - at - before.size() - head.size();
        input = head + padding(fill, random) + message + ending(random);
      }
      ASSERT_EQ(input.compare(place - at, piece.size(), piece), 0) << "the token is where the case says";
      if (thinned(static_cast<std::size_t>(offset + 9) + static_cast<std::size_t>(token), 2)) continue;
      if (!same_as_reference(token_name(token) + " at byte " + std::to_string(place) + " (read edge " +
                                 std::to_string(edge) + (in_header ? ", before the message)" : ", in the message)"),
                             input)) {
        return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BriefReference, TokensOnTheReadEdges, testing::ValuesIn(all_tokens), token_test_name);

// Messages of 9996 to 10004 bytes, the last ones accepted and the first ones
// refused, ending in every way (a LF, a CR LF, a lone CR, a CR before a
// CR LF, a byte 26, the end of the input) and in a link, http:// or a word;
// read in one piece, with a read's end somewhere inside, or with it right at
// the message's end.
TEST(BriefReference, MessagesAtTheLengthLimit) {
  Random random(20270105);
  const std::vector<std::string> endings = {"\n", "\r\n", "", "\r", "\x1a", "\r\x1a", "\r\r\n", "\n\x1a"};
  const std::vector<std::string> tails = {"", " http://a", " http://", " http://ab/c", " x"};
  for (std::size_t length = 9996; length <= 10004; ++length) {
    for (const std::string& end : endings) {
      for (int placement = 0; placement < 3; ++placement) {
        std::string message = plain_message(random, length);
        const std::string& tail = random.of(tails);
        message.replace(length - tail.size(), tail.size(), tail);
        const std::string head = std::to_string(random.one_in(4) ? 10000 : limit_for(message, random)) + "\n";
        // Before the message: nothing, or enough for the end of a read
        // (`edge`, the first one past the message without it) to fall inside
        // it, or within 3 bytes of its end.
        const std::size_t edge = (head.size() + length + 3 + read_size - 1) / read_size * read_size;
        std::size_t fill = 0;
        if (placement == 1) fill = edge - head.size() - 1 - random.below(length);
        if (placement == 2) fill = edge - head.size() - length - 3 + random.below(7);
        const std::string input = head + padding(fill, random) + message + end;
        const std::size_t message_end = head.size() + fill + length;
        ASSERT_TRUE(placement != 1 || (edge > message_end - length && edge < message_end)) << "the read ends inside";
        ASSERT_TRUE(placement != 2 || (edge + 3 >= message_end && edge <= message_end + 3)) << "the read ends near the end";
        if (thinned(length + static_cast<std::size_t>(placement), 2)) continue;
        if (!same_as_reference("message of " + std::to_string(length) + " bytes, placement " + std::to_string(placement), input)) {
          return;
        }
      }
    }
  }
}

// Every token starting at each offset from 0 to 72 and from 120 to 136 of
// the message, most often right after a blank, and the cases where the link
// that starts there runs to the end of the message. brief has no block of
// its own at these offsets: they are the edges of the vector widths (16, 32,
// 64 bytes) that the C library's memchr and memcmp may work in, which
// brief's search for a blank and its comparison with http:// call, so that
// a message is held to the reference whatever their widths.
class TokensOnVectorEdges : public testing::TestWithParam<Token> {};

TEST_P(TokensOnVectorEdges, SameAsReference) {
  const Token token = GetParam();
  Random random(20270106u + static_cast<std::uint32_t>(token));
  std::vector<std::size_t> offsets;
  for (std::size_t o = 0; o <= 72; ++o) offsets.push_back(o);
  for (std::size_t o = 120; o <= 136; ++o) offsets.push_back(o);
  for (std::size_t offset : offsets) {
    std::string message = plain_message(random, offset);
    if (offset > 0 && !random.one_in(4)) message.back() = ' ';
    message += make(token, random);
    if (!random.one_in(4)) message += " " + random_message(random, 1 + random.below(3));
    if (message.size() < 2) message += "zz";
    const std::string input = limit_text(limit_for(message, random), random) + "\n" + message + ending(random);
    if (thinned(offset + static_cast<std::size_t>(token), 2)) continue;
    if (!same_as_reference(token_name(token) + " at message offset " + std::to_string(offset), input)) return;
  }
}

INSTANTIATE_TEST_SUITE_P(BriefReference, TokensOnVectorEdges,
                         testing::Values(Token::link, Token::foreign_link, Token::https, Token::blank, Token::bare_prefix,
                                         Token::word, Token::tab, Token::cr, Token::byte_26),
                         token_test_name);

// The input through a pipe, in pieces of 1 to 16 bytes (one test each), so
// that each of the program's reads is short: every token of a short input
// comes at a read's end somewhere.
class PipedInPieces : public testing::TestWithParam<std::size_t> {};

TEST_P(PipedInPieces, SameAsReference) {
  Random random(20270107u + static_cast<std::uint32_t>(GetParam()));
  harness::Setup setup;
  setup.input = harness::FifoInput{"", {GetParam()}};
  SKIP_IF_UNSUPPORTED(setup);
  for (std::size_t round = 0; round < 25; ++round) {
    const std::string input = random_input(random, 6);
    if (thinned(round + GetParam(), 8)) continue;
    if (!same_as_reference("pieces of " + std::to_string(GetParam()) + " bytes, case " + std::to_string(round), input,
                           setup)) {
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BriefReference, PipedInPieces, testing::Range(std::size_t{1}, std::size_t{17}),
                         [](const testing::TestParamInfo<std::size_t>& pieces) { return "of_" + std::to_string(pieces.param) + "_bytes"; });

// A CR LF split between two reads of a pipe: the CR ends one piece and the
// LF starts the next, in the white space before the limit, after it, and at
// the end of the message line, with the pieces after it of 1 to 16 bytes.
TEST(BriefReference, CrLfSplitBetweenReads) {
  Random random(20270108);
  harness::Setup setup;
  setup.input = harness::FifoInput{};
  SKIP_IF_UNSUPPORTED(setup);
  for (std::size_t round = 0; round < 300; ++round) {
    std::string input = random_input(random, 6);
    if (input.find("\r\n") == std::string::npos || random.one_in(2)) {
      const std::size_t line_end = input.find('\n', input.find_first_not_of(" \t\r\n\v\f"));
      if (line_end != std::string::npos) input.insert(line_end, "\r");
      input += random.one_in(2) ? "\r\n" : "\r\nnext\r\n";
    }
    std::vector<std::size_t> breaks;
    for (std::size_t k = 0; k + 1 < input.size(); ++k) {
      if (input[k] == '\r' && input[k + 1] == '\n') breaks.push_back(k);
    }
    const std::size_t cr = random.of(breaks);
    setup.input = harness::FifoInput{"", {cr + 1, 1 + random.below(16)}};
    if (thinned(round, 8)) continue;
    if (!same_as_reference("CR LF split after byte " + std::to_string(cr), input, setup)) return;
  }
}

}  // namespace
