// roads' reader: roads.in's numbers into the tables, with its refusals.
#include "read.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <initializer_list>

#include "tables.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define ROADS_X86_64 1
#endif

namespace roads {

namespace {

constexpr unsigned char last_separator = ' ';  // bytes up to this one (blanks, line ends, controls) separate numbers
constexpr std::size_t longest_number = 32;     // bytes of a number as read and quoted: a longer run is cut here
constexpr unsigned char end_mark = 26;         // ends the input, and stands after the buffer's bytes
// Decimal digits that the usual case reads without a check for overflow:
// 999,999,999 fits in 32 bits.
constexpr std::size_t digits_that_fit = 9;

// Moves the last `keep` bytes held to the front of the buffer and adds what
// the input has next after them: one read, which may be short (a pipe gives
// what its writer has written so far). Returns the first kept byte.
const unsigned char* refill(Input& in, std::size_t keep) {
  std::memmove(in.buffer, in.end - keep, keep);
  const std::size_t room = Input::chunk - keep;
  std::size_t got = 0;
  if (in.fd >= 0) {
    ssize_t result;
    do {
      // At most a buffer: a count that every system's read() takes
      // (Windows' C runtime takes an unsigned int).
      result = ::read(in.fd, in.buffer + keep, static_cast<unsigned>(room));
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
      in.read_error = errno ? errno : EIO;
      in.drained = true;
    } else if (result == 0) {
      in.drained = true;
    } else {
      got = static_cast<std::size_t>(result);
    }
  } else {
    got = in.memory_left < room ? in.memory_left : room;
    if (got > in.memory_piece) got = in.memory_piece;
    if (got > 0) std::memcpy(in.buffer + keep, in.memory, got);
    in.memory += got;
    in.memory_left -= got;
    in.drained = got == 0;
  }
  in.buffer[keep + got] = end_mark;
  in.next = in.buffer;
  in.end = in.buffer + keep + got;
  return in.buffer;
}

// Called at an end_mark under `p`: either the end of the held bytes, after
// which more may come, or the input's end. False at the input's end, which
// holds for good: `p` is left on the final mark.
bool go_on_at_mark(Input& in, const unsigned char*& p) {
  if (p == in.end && !in.drained) {
    p = refill(in, 0);
    return true;
  }
  in.drained = true;
  p = in.end;
  return false;
}

// Skips the separators before a number, counting line feeds.
// Leaves `p` on the number's first byte; false when the input ends first.
inline bool skip_separators(Input& in, const unsigned char*& p, std::int64_t& line) {
  for (;;) {
    const unsigned char c = *p;
    if (c > last_separator) return true;
    if (c == end_mark) {
      if (!go_on_at_mark(in, p)) return false;
      continue;
    }
    line += c == '\n';
    ++p;
  }
}

// Consumes everything up to and including the next LF, unlooked at.
inline void skip_line(Input& in, const unsigned char*& p, std::int64_t& line) {
  for (;;) {
    const unsigned char c = *p;
    if (c == '\n') {
      ++line;
      ++p;
      return;
    }
    if (c == end_mark) {
      if (!go_on_at_mark(in, p)) return;
      continue;
    }
    ++p;
  }
}

int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class Form { number, malformed, decimal_too_wide, hex_too_wide };

// Parses one run of 1 to longest_number bytes that are no separators: an
// optional sign, then decimal digits or a hexadecimal prefix ($, x, X, 0x,
// 0X) and hexadecimal digits.
Form parse(const unsigned char* run, std::size_t length, std::int32_t& value) {
  std::size_t i = 0;
  const bool negative = run[0] == '-';
  if (run[0] == '+' || run[0] == '-') i = 1;
  bool hex = false;
  if (i < length && (run[i] == '$' || run[i] == 'x' || run[i] == 'X')) {
    hex = true;
    i += 1;
  } else if (i + 1 < length && run[i] == '0' && (run[i + 1] == 'x' || run[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == length) return Form::malformed;  // a bare sign or prefix

  // Held at 2^33 once past it: above every value of 32 bits, and far enough
  // below 2^64 that no further digit overflows.
  constexpr std::uint64_t cap = std::uint64_t{1} << 33;
  std::uint64_t magnitude = 0;
  if (hex) {
    for (; i < length; ++i) {
      const int digit = hex_digit(run[i]);
      if (digit < 0) return Form::malformed;
      magnitude = magnitude * 16 + static_cast<std::uint64_t>(digit);
      if (magnitude > cap) magnitude = cap;
    }
    if (magnitude > 0xFFFFFFFFu) return Form::hex_too_wide;
    // The bits are the value; a minus negates it in 32 bits, so -$80000000 is the lowest.
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return Form::number;
  }
  for (; i < length; ++i) {
    const unsigned digit = static_cast<unsigned>(run[i]) - '0';
    if (digit > 9) return Form::malformed;
    magnitude = magnitude * 10 + digit;
    if (magnitude > cap) magnitude = cap;
  }
  const std::int64_t signed_value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  if (signed_value < INT32_MIN || signed_value > INT32_MAX) return Form::decimal_too_wide;
  value = static_cast<std::int32_t>(signed_value);
  return Form::number;
}

// A run of at most longest_number bytes as a refusal quotes it, in double
// quotes, each byte escaped to at most escaped_byte bytes.
constexpr std::size_t escaped_byte = sizeof "\\xff" - 1;  // the longest escape
struct Quoted {
  char text[2 + escaped_byte * longest_number + 1];  // the two quotes, the bytes, the terminating NUL
};
// The longest message: the longest run quoted, and the longest thing
// read_number says of it.
static_assert(sizeof Refusal::message >= sizeof Quoted::text + sizeof " is outside the signed 32-bit range" - 1,
              "a refusal's message holds the longest one");

// The run in double quotes, with quotes, backslashes and bytes above 126 escaped.
// Precondition: length <= longest_number.
Quoted quote(const unsigned char* run, std::size_t length) {
  Quoted quoted;
  char* to = quoted.text;
  *to++ = '"';
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = run[i];
    if (c == '"' || c == '\\') {
      *to++ = '\\';
      *to++ = static_cast<char>(c);
    } else if (c > 126) {
      constexpr char hex[] = "0123456789abcdef";
      *to++ = '\\';
      *to++ = 'x';
      *to++ = hex[c >> 4];
      *to++ = hex[c & 15];
    } else {
      *to++ = static_cast<char>(c);
    }
  }
  *to++ = '"';
  *to = '\0';
  return quoted;
}

// A part of a refusal's message: a text, or a number in decimal.
struct Part {
  Part(const char* part) : text(part) {}
  Part(std::int32_t part) : number(part) {}
  const char* text = nullptr;
  std::int32_t number = 0;
};

// Fills the refusal at `line`, with the message that `parts` make, in the
// refusal's own storage and through no stream of the C library: a refusal
// asks for no memory and little stack. A message too long is cut.
void describe(Refusal& refusal, std::int64_t line, std::initializer_list<Part> parts) {
  refusal.line = line;
  std::size_t length = 0;
  const auto put = [&](char c) {
    if (length < sizeof refusal.message - 1) refusal.message[length++] = c;
  };
  for (const Part& part : parts) {
    if (part.text != nullptr) {
      for (const char* c = part.text; *c != '\0'; ++c) put(*c);
      continue;
    }
    std::uint32_t magnitude = static_cast<std::uint32_t>(part.number);
    if (part.number < 0) put('-'), magnitude = 0 - magnitude;
    char digits[10];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude > 0);
    while (count > 0) put(digits[--count]);
  }
  refusal.message[length] = '\0';
}

// One number as read from the input.
struct Number {
  std::int32_t value = 0;
  std::int64_t line = 0;  // the line it starts on
  bool missing = false;   // the input ended before it: it reads as 0
};

// Reads the next number; false, with `refusal` filled in, when its bytes are
// no number. The byte after the number is looked at only to see that the
// number ends there, and more input is asked for only when the number runs
// into the end of the held bytes.
// Inlined at its calls: it runs once per number, and keeping the reading
// position in registers matters more than code size.
[[gnu::always_inline]] inline bool read_number(Input& in, const unsigned char*& p, std::int64_t& line, Number& number, Refusal& refusal) {
  number.value = 0;
  number.missing = !skip_separators(in, p, line);
  number.line = line;
  if (number.missing) return true;

  // The usual case: 1 to digits_that_fit plain decimal digits, then a
  // separator that is not the end of the held bytes.
  const unsigned char* q = p;
  const unsigned char* const limit = p + digits_that_fit;
  std::uint32_t value = 0;
  for (std::uint32_t digit; q < limit && (digit = static_cast<std::uint32_t>(*q) - '0') < 10; ++q) value = value * 10 + digit;
  if (q != p && *q <= last_separator && (q != in.end || in.drained)) {
    p = q;
    number.value = static_cast<std::int32_t>(value);
    return true;
  }

  std::size_t length = 0;
  for (;;) {
    while (length < longest_number && p[length] > last_separator) ++length;
    if (length == longest_number || p + length != in.end || in.drained) break;
    p = refill(in, length);  // the run goes on past the held bytes, or the input ends here
  }
  const unsigned char* const run = p;
  p += length;
  const char* wrong = "";
  switch (parse(run, length, number.value)) {
    case Form::number: return true;
    case Form::malformed: wrong = "is not a number"; break;
    case Form::decimal_too_wide: wrong = "is outside the signed 32-bit range"; break;
    case Form::hex_too_wide: wrong = "is wider than 32 bits"; break;
  }
  describe(refusal, number.line, {quote(run, length).text, " ", wrong});
  return false;
}

// A refusal stands only when the input was read without fault: a failed read
// cuts the input short, which may be all that is wrong with it.
Outcome refuse(const Input& in) { return in.read_error ? Outcome::read_failed : Outcome::refused; }

// The refusal at `line`, with the message that `parts` make (describe).
Outcome refuse(const Input& in, Refusal& refusal, std::int64_t line, std::initializer_list<Part> parts) {
  describe(refusal, line, parts);
  return refuse(in);
}


Outcome refuse_above_capacity(const Input& in, Refusal& refusal, const Number& number, const char* name) {
  return refuse(in, refusal, number.line, {name, " = ", number.value, " is above the capacity of ", tables::capacity});
}

Outcome refuse_outside(const Input& in, Refusal& refusal, const Number& town, std::int32_t towns) {
  if (towns <= 0) return refuse(in, refusal, town.line, {"town ", town.value, " is named, but n = ", towns, " leaves no towns"});
  return refuse(in, refusal, town.line, {"town ", town.value, " is outside 1..", towns});
}

// The road tables that the reader fills, indexed by road.
struct RoadTables {
  std::int32_t* first_town = tables::start(tables::first_town);
  std::int32_t* second_town = tables::start(tables::second_town);
  std::int32_t* road_type = tables::start(tables::road_type);
};

inline void store_road(const RoadTables& roads, std::int32_t road, std::int32_t first, std::int32_t second, std::int32_t type) {
  roads.first_town[road] = first;
  roads.second_town[road] = second;
  roads.road_type[road] = type;
}

// Lines whose layout is recognised whole: bit i of each mask stands for the
// byte p[i] of a window of window_bytes bytes, which mostly holds three or
// four lines.
struct Window {
  std::uint64_t blank;  // blanks
  std::uint64_t other;  // bytes neither blank nor digit: where a line may end
};
constexpr unsigned window_bytes = sizeof(std::uint64_t) * CHAR_BIT;  // one bit of a mask each
static_assert(Input::spare >= window_bytes, "a window that starts at the held bytes' end stays in the buffer");

// The most digits of each number of a line recognised whole: as many as one
// 64-bit word holds, a byte each.
constexpr unsigned word_digits = sizeof(std::uint64_t);

// Reads roads from `road` to `last` for as long as their lines are recognised
// whole (read_lines below); a path without one reads numbers one at a time.
using LineReader = std::int32_t (*)(const unsigned char*& p, std::int32_t road, std::int32_t last, std::uint32_t town_limit);

#if defined(ROADS_X86_64)

// 16 bytes' masks, with SSE2 (in every x86-64 processor).
inline Window window16(__m128i bytes) {
  const __m128i digit = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));  // 0 to 9 for digits, above 9 unsigned otherwise
  const int blank = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
  const int digits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit));
  return {static_cast<std::uint16_t>(blank), static_cast<std::uint16_t>(~(blank | digits))};
}

// The value of 1 to word_digits decimal digits at `run`, without a loop: the
// digits go to the top of a 64-bit word (little-endian), zeros below them,
// and three multiplications add neighbouring digits, pairs and quadruples.
inline std::int32_t word_value(const unsigned char* run, unsigned length) {
  std::uint64_t word;
  std::memcpy(&word, run, sizeof word);
  word <<= CHAR_BIT * (word_digits - length);
  word = (word & 0x0F0F0F0F0F0F0F0Fu) * (10 * 256 + 1) >> 8;
  word = (word & 0x00FF00FF00FF00FFu) * (100 * 65536 + 1) >> 16;
  return static_cast<std::int32_t>((word & 0x0000FFFF0000FFFFu) * (10000 * (std::uint64_t{1} << 32) + 1) >> 32);
}

// The SSE2 path's window, and its conversion of a line's towns.
struct Sse2Window {
  // The first two numbers of a line, `length_1` and `length_2` digits (1 to
  // word_digits) with one blank between them.
  static void towns(const unsigned char* line, unsigned length_1, unsigned length_2, std::int32_t values[2]) {
    values[0] = word_value(line, length_1);
    values[1] = word_value(line + length_1 + 1, length_2);
  }
  static Window window(const unsigned char* p) {
    Window w{0, 0};
    constexpr unsigned part_bytes = sizeof(__m128i);
    for (unsigned part = 0; part < window_bytes / part_bytes; ++part) {
      const Window masks = window16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + part_bytes * part)));
      w.blank |= masks.blank << (part_bytes * part);
      w.other |= masks.other << (part_bytes * part);
    }
    return w;
  }
};

// 32 bytes' masks in one load and two compares. Not inlined by force: only a
// caller compiled for AVX2 may take it in.
[[gnu::target("avx2,bmi,bmi2")]] inline Window window32(const unsigned char* p) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i digit = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
  const int blank = _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')));
  const int digits = _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit));
  return {static_cast<std::uint32_t>(blank), static_cast<std::uint32_t>(~(blank | digits))};
}

// For the first two numbers of a line, of 1 to word_digits digits each, the
// shuffle that sets each number's digits at the right end of a 64-bit half,
// zeros before them (a shuffle's byte 0x80 makes a zero).
struct TownShuffles {
  unsigned char at[word_digits * word_digits][sizeof(__m128i)];
};

constexpr unsigned shuffle_index(unsigned length_1, unsigned length_2) { return (length_1 - 1) * word_digits + length_2 - 1; }

constexpr TownShuffles town_shuffles() {
  TownShuffles table{};
  for (unsigned length_1 = 1; length_1 <= word_digits; ++length_1) {
    for (unsigned length_2 = 1; length_2 <= word_digits; ++length_2) {
      unsigned char* const shuffle = table.at[shuffle_index(length_1, length_2)];
      for (unsigned j = 0; j < word_digits; ++j) {
        const unsigned zeros_1 = word_digits - length_1, zeros_2 = word_digits - length_2;
        shuffle[j] = static_cast<unsigned char>(j < zeros_1 ? 0x80 : j - zeros_1);
        shuffle[word_digits + j] = static_cast<unsigned char>(j < zeros_2 ? 0x80 : length_1 + 1 + j - zeros_2);
      }
    }
  }
  return table;
}

alignas(16) constexpr TownShuffles shuffles = town_shuffles();

// The AVX2 path's window and conversion.
struct Avx2Window {
  // As Sse2Window::towns, both at once: the digits are shuffled into two
  // 64-bit halves, and three multiply-adds join neighbouring digits, pairs
  // and quadruples. The 16 bytes from the line's start hold both numbers
  // and the blank between them unless both have word_digits digits, when
  // length_1 + length_2 is 16.
  [[gnu::target("avx2,bmi,bmi2")]] static void towns(const unsigned char* line, unsigned length_1, unsigned length_2, std::int32_t values[2]) {
    if (length_1 + length_2 >= sizeof(__m128i)) {
      Sse2Window::towns(line, length_1, length_2, values);
      return;
    }
    const __m128i digits = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line)), _mm_set1_epi8('0'));
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles.at[shuffle_index(length_1, length_2)]));
    const __m128i pairs = _mm_maddubs_epi16(_mm_shuffle_epi8(digits, shuffle), _mm_set1_epi16(1 << 8 | 10));
    const __m128i quadruples = _mm_madd_epi16(pairs, _mm_set1_epi32(1 << 16 | 100));
    const __m128i numbers = _mm_madd_epi16(_mm_packus_epi32(quadruples, quadruples), _mm_set1_epi32(1 << 16 | 10000));
    values[0] = _mm_cvtsi128_si32(numbers);
    values[1] = _mm_extract_epi32(numbers, 1);
  }
  [[gnu::target("avx2,bmi,bmi2")]] static Window window(const unsigned char* p) {
    constexpr unsigned half = window_bytes / 2;
    const Window low = window32(p), high = window32(p + half);
    return {low.blank | high.blank << half, low.other | high.other << half};
  }
};

// Reads roads `road` to `last` into the tables for as long as their lines are
// recognised whole, from `p` on, and leaves `p` after the last line read.
// Returns the next road to read. A line is recognised in its usual layout:
// three runs of 1 to word_digits decimal digits with one blank between them,
// then LF or CR LF, all inside one window; any other layout is left to the
// plain reader, and so is a line that names a town outside 1..n
// (`town_limit` as in read_roads), which the plain reader then reads again
// and refuses. A function of its own, so that the few values of its loop stay
// in registers.
//
// In a window, the bytes that are no digit (blanks, line ends and anything
// else) are the ends of the numbers: a usual line's are its two blanks, then
// its line end, the next three such bytes from the line's start. The window
// may reach past the held bytes into the buffer's spare room: the end_mark
// after them is such a byte and no line end, so no line is recognised past
// it. The digit loads read at most 16 bytes from a line's start, and a CR at
// the window's last byte is looked at with the byte after it, all inside the
// buffer's spare room.
template <typename Windows>
[[gnu::always_inline]] inline std::int32_t read_lines(const unsigned char*& p, std::int32_t road, std::int32_t last, std::uint32_t town_limit) {
  const RoadTables roads;
  const unsigned char* q = p;
  for (;;) {
    const Window w = Windows::window(q);
    std::uint64_t ends = w.blank | w.other;  // from the line at `at` on
    unsigned at = 0;
    while (road <= last) {
      const std::uint64_t after_first = ends & (ends - 1), after_second = after_first & (after_first - 1);
      if (after_second == 0) break;  // the line goes on past the window
      // Two blanks first: a line end, or anything else, before them makes the
      // line no usual one.
      if ((w.blank & (ends ^ after_second)) != (ends ^ after_second)) break;
      const unsigned first_gap = static_cast<unsigned>(__builtin_ctzll(ends));
      const unsigned second_gap = static_cast<unsigned>(__builtin_ctzll(after_first));
      const unsigned end = static_cast<unsigned>(__builtin_ctzll(after_second));
      unsigned next;  // where the next line starts
      std::uint64_t rest = after_second & (after_second - 1);
      if (q[end] == '\n') {
        next = end + 1;
      } else if (q[end] == '\r' && q[end + 1] == '\n') {
        next = end + 2;
        rest &= rest - 1;  // the LF, unless it lies past the window, where no end is left
      } else {
        break;
      }
      const unsigned length_1 = first_gap - at, length_2 = second_gap - first_gap - 1, length_3 = end - second_gap - 1;
      if (((length_1 - 1) | (length_2 - 1) | (length_3 - 1)) >= word_digits) break;  // an empty run wraps around
      std::int32_t values[3];  // first town, second town, type: digits only, so none below 0
      Windows::towns(q + at, length_1, length_2, values);
      // Types are mostly one digit, which needs no multiplication.
      values[2] = length_3 == 1 ? q[second_gap + 1] - '0' : word_value(q + second_gap + 1, length_3);
      if (values[2] <= 1 && values[0] != values[1] &&
          ((static_cast<std::uint32_t>(values[0] - 1) >= town_limit) | (static_cast<std::uint32_t>(values[1] - 1) >= town_limit))) {
        break;
      }
      store_road(roads, road, values[0], values[1], values[2]);
      at = next;
      ends = rest;
      ++road;
    }
    q += at;
    if (at == 0 || road > last) break;
  }
  p = q;
  return road;
}

std::int32_t read_lines_sse2(const unsigned char*& p, std::int32_t road, std::int32_t last, std::uint32_t town_limit) {
  return read_lines<Sse2Window>(p, road, last, town_limit);
}

[[gnu::target("avx2,bmi,bmi2")]] std::int32_t read_lines_avx2(const unsigned char*& p, std::int32_t road, std::int32_t last, std::uint32_t town_limit) {
  return read_lines<Avx2Window>(p, road, last, town_limit);
}

#else

constexpr LineReader read_lines_sse2 = nullptr;
constexpr LineReader read_lines_avx2 = nullptr;

#endif

// The roads, read into the tables and checked as each comes. `lines`, where
// there is one, recognises roads' whole lines; where it cannot (a layout
// other than the usual, or a line that runs past the held bytes), the numbers
// are read one at a time.
template <LineReader lines>
[[gnu::always_inline]] inline Outcome read_roads(Input& in, const Network& network, Refusal& refusal) {
  const RoadTables roads;
  const std::int32_t towns = network.towns;
  // A town t lies in 1..n when t - 1 is below n as unsigned numbers; with n
  // of 0 or below none does.
  const std::uint32_t town_limit = towns > 0 ? static_cast<std::uint32_t>(towns) : 0;
  const unsigned char* p = in.next;
  std::int64_t line = in.line;
  const std::int32_t road_count = network.roads;
  for (std::int32_t i = 1; i <= road_count;) {
    if constexpr (lines != nullptr) {
      // Every line recognised whole holds one road and one LF.
      const std::int32_t next = lines(p, i, road_count, town_limit);
      line += next - i;
      i = next;
      if (i > road_count) break;
    }
    Number a, b, type;
    if (!read_number(in, p, line, a, refusal) || !read_number(in, p, line, b, refusal) || !read_number(in, p, line, type, refusal)) {
      return refuse(in);
    }
    store_road(roads, i, a.value, b.value, type.value);
    // Only roads of type 0 or 1 joining two different towns ever reach the forest.
    if (static_cast<std::uint32_t>(type.value) <= 1 && a.value != b.value) {
      if (a.value < 1 || a.value > towns) return refuse_outside(in, refusal, a, towns);
      if (b.missing) {
        return refuse(in, refusal, a.line, {"road ", i, " is cut short by the end of the input after its first town"});
      }
      if (b.value < 1 || b.value > towns) return refuse_outside(in, refusal, b, towns);
    }
    // The rest of the last road's line would tell nothing, and may not have come yet.
    if (i < road_count) skip_line(in, p, line);
    ++i;
  }
  in.next = p;
  in.line = line;
  return in.read_error ? Outcome::read_failed : Outcome::done;
}

Outcome read_roads_plain(Input& in, const Network& network, Refusal& refusal) {
  return read_roads<nullptr>(in, network, refusal);
}

Outcome read_roads_sse2(Input& in, const Network& network, Refusal& refusal) {
  return read_roads<read_lines_sse2>(in, network, refusal);
}

Outcome read_roads_avx2(Input& in, const Network& network, Refusal& refusal) {
  return read_roads<read_lines_avx2>(in, network, refusal);
}

#if defined(ROADS_X86_64)
// AVX2 needs the processor's flag and a system that saves the 32-byte
// registers, asked of the processor directly.
bool processor_has_avx2() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  unsigned saved_low, saved_high;
  __asm__("xgetbv" : "=a"(saved_low), "=d"(saved_high) : "c"(0));
  (void)saved_high;
  // XCR0's bits 1 and 2: the system saves the 16- and 32-byte registers.
  constexpr unsigned vector_states = 1u << 1 | 1u << 2;
  if ((saved_low & vector_states) != vector_states) return false;
  // The AVX2 path also takes BMI1 and BMI2 (shifts by a register, bit
  // counts), which every processor with AVX2 has.
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2) != 0 && (b & bit_BMI) != 0 && (b & bit_BMI2) != 0;
}

// Asked once, as the program starts, rather than at each use: cpuid is slow.
const bool has_avx2 = processor_has_avx2();
#endif

}  // namespace

void open_memory(Input& in, const void* data, std::size_t size, std::size_t piece) {
  in.fd = -1;
  in.memory = static_cast<const unsigned char*>(data);
  in.memory_left = size;
  in.memory_piece = piece;
  in.next = in.end = in.buffer;
  in.buffer[0] = end_mark;
  in.drained = false;
  in.read_error = 0;
  in.line = 1;
}

void open_file(Input& in, int fd) {
  open_memory(in, nullptr, 0);
  in.fd = fd;
}

bool available(InstructionSet instructions) {
  switch (instructions) {
    case InstructionSet::plain: return true;
#if defined(ROADS_X86_64)
    case InstructionSet::sse2: return true;
    case InstructionSet::avx2: return has_avx2;
#else
    case InstructionSet::sse2:
    case InstructionSet::avx2: return false;
#endif
  }
  return false;
}

InstructionSet best_instruction_set() {
  for (const InstructionSet instructions : {InstructionSet::avx2, InstructionSet::sse2}) {
    if (available(instructions)) return instructions;
  }
  return InstructionSet::plain;
}

const char* name(InstructionSet instructions) {
  switch (instructions) {
    case InstructionSet::plain: return "plain";
    case InstructionSet::sse2: return "sse2";
    case InstructionSet::avx2: return "avx2";
  }
  return "?";
}

Outcome read_network(Input& in, Network& network, Refusal& refusal, InstructionSet instructions) {
  refusal = Refusal{};
  network = Network{};
  const unsigned char* p = in.next;
  std::int64_t line = in.line;
  Number n, m, k;
  if (!read_number(in, p, line, n, refusal)) return refuse(in);
  if (n.value > tables::capacity) return refuse_above_capacity(in, refusal, n, "n");
  if (!read_number(in, p, line, m, refusal)) return refuse(in);
  if (m.value > tables::capacity) return refuse_above_capacity(in, refusal, m, "m");
  if (!read_number(in, p, line, k, refusal)) return refuse(in);
  network = {n.value, m.value, k.value};
  tables::use_huge_pages(n.value > m.value ? n.value : m.value);
  // With no roads to read the answer needs nothing after k.
  if (m.value > 0) skip_line(in, p, line);
  in.next = p;
  in.line = line;
  if (in.read_error) return Outcome::read_failed;
  if (m.value <= 0) return Outcome::done;
  if (!available(instructions)) instructions = InstructionSet::plain;
  switch (instructions) {
    case InstructionSet::avx2: return read_roads_avx2(in, network, refusal);
    case InstructionSet::sse2: return read_roads_sse2(in, network, refusal);
    case InstructionSet::plain: break;
  }
  return read_roads_plain(in, network, refusal);
}

}  // namespace roads
