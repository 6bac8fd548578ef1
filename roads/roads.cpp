#include "roads.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "dsu.h"

namespace roads {

namespace {

// The road tables, indexed by road number from 1; entry 0 is never used.
std::int32_t first_town[capacity + 1];
std::int32_t second_town[capacity + 1];
std::int32_t road_type[capacity + 1];
std::int32_t taken_flag[capacity + 1];

constexpr std::size_t longest_number = 32;  // a longer run of bytes is cut here
constexpr unsigned char end_mark = 26;      // ends the input, and stands after the buffer's bytes

// Moves the last `keep` bytes held to the front of the buffer and adds the
// next chunk of input after them. Returns the first kept byte.
const unsigned char* refill(Source& in, std::size_t keep) {
  std::memmove(in.buffer, in.end - keep, keep);
  const std::size_t room = Source::chunk - keep;
  std::size_t got = 0;
  if (in.fd >= 0) {
    while (got < room) {
      const ssize_t n = ::read(in.fd, in.buffer + keep + got, room - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) in.read_error = errno;
        in.drained = true;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
  } else {
    got = in.memory_left < room ? in.memory_left : room;
    if (got > 0) std::memcpy(in.buffer + keep, in.memory, got);
    in.memory += got;
    in.memory_left -= got;
    in.drained = in.memory_left == 0;
  }
  in.buffer[keep + got] = end_mark;
  in.next = in.buffer;
  in.end = in.buffer + keep + got;
  return in.buffer;
}

// Called at a byte 26 under `p`: either the end of the held bytes, after
// which more may come, or the input's end. False at the input's end, which
// holds for good: `p` is left on the final mark.
bool go_on_at_mark(Source& in, const unsigned char*& p) {
  if (p == in.end && !in.drained) {
    p = refill(in, 0);
    return true;
  }
  in.drained = true;
  p = in.end;
  return false;
}

// Skips the bytes of value 32 or less before a number, counting line feeds.
// Leaves `p` on the number's first byte with at least 33 bytes held from
// there, or all the rest of the input; false when the input ends first.
inline bool skip_separators(Source& in, const unsigned char*& p, std::int64_t& line) {
  for (;;) {
    const unsigned char c = *p;
    if (c > 32) break;
    if (c == end_mark) {
      if (!go_on_at_mark(in, p)) return false;
      continue;
    }
    line += c == '\n';
    ++p;
  }
  if (in.end - p <= static_cast<std::ptrdiff_t>(longest_number) && !in.drained) {
    p = refill(in, static_cast<std::size_t>(in.end - p));
  }
  return true;
}

// Consumes everything up to and including the next LF, unlooked at.
inline void skip_line(Source& in, const unsigned char*& p, std::int64_t& line) {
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

// Parses one run of 1 to 32 bytes above 32: an optional sign, then decimal
// digits or a hexadecimal prefix ($, x, X, 0x, 0X) and hexadecimal digits.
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

  // At most 32 digits: a magnitude kept below 2^33 cannot overflow.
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

// The run in double quotes, with quotes, backslashes and bytes above 126 escaped.
std::string quote(const unsigned char* run, std::size_t length) {
  std::string text = "\"";
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = run[i];
    if (c == '"' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c > 126) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      text += escaped;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text + "\"";
}

// One number as read from the input.
struct Number {
  std::int32_t value = 0;
  std::int64_t line = 0;  // the line it starts on
  bool missing = false;   // the input ended before it: it reads as 0
};

// Reads the next number; false, with `refusal` filled in, when its bytes are
// no number.
// Inlined at its four calls: it runs once per number, and keeping the
// reading position in registers matters more than code size.
[[gnu::always_inline]] inline bool read_number(Source& in, const unsigned char*& p, std::int64_t& line, Number& number, Refusal& refusal) {
  number.value = 0;
  number.missing = !skip_separators(in, p, line);
  number.line = line;
  if (number.missing) return true;

  // Fast path for the usual case: 1 to 9 plain decimal digits, then a
  // separator. The buffer holds 33 bytes from `p` on, or a byte 26 sooner.
  const unsigned char* q = p;
  const unsigned char* const limit = p + 9;
  std::uint32_t value = 0;
  for (std::uint32_t digit; q < limit && (digit = static_cast<std::uint32_t>(*q) - '0') < 10; ++q) value = value * 10 + digit;
  if (q != p && *q <= 32) {
    p = q;
    number.value = static_cast<std::int32_t>(value);
    return true;
  }

  std::size_t length = 0;
  while (length < longest_number && p[length] > 32) ++length;
  const unsigned char* const run = p;
  p += length;
  switch (parse(run, length, number.value)) {
    case Form::number: return true;
    case Form::malformed: refusal.message = quote(run, length) + " is not a number"; break;
    case Form::decimal_too_wide: refusal.message = quote(run, length) + " is outside the signed 32-bit range"; break;
    case Form::hex_too_wide: refusal.message = quote(run, length) + " is wider than 32 bits"; break;
  }
  refusal.line = number.line;
  return false;
}

// A refusal stands only when the input was read without fault: a failed read
// cuts the input short, which may be all that is wrong with it.
Outcome refuse(const Source& in) { return in.read_error ? Outcome::read_failed : Outcome::refused; }

Outcome refuse(const Source& in, Refusal& refusal, std::int64_t line, std::string message) {
  refusal.line = line;
  refusal.message = std::move(message);
  return refuse(in);
}

std::string above_capacity(const char* name, std::int32_t value) {
  return std::string(name) + " = " + std::to_string(value) + " is above the capacity of " + std::to_string(capacity);
}

std::string outside(std::int32_t town, std::int32_t towns) {
  return "town " + std::to_string(town) + " is outside 1.." + std::to_string(towns);
}

void flush(Sink& out) {
  if (out.used > 0 && out.write_error == 0) {
    if (out.fd < 0) {
      out.text->append(out.buffer, out.used);
    } else {
      const char* p = out.buffer;
      std::size_t left = out.used;
      while (left > 0) {
        const ssize_t written = ::write(out.fd, p, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
          out.write_error = written < 0 ? errno : EIO;
          break;
        }
        p += written;
        left -= static_cast<std::size_t>(written);
      }
    }
  }
  out.used = 0;
}

void put(Sink& out, const char* bytes, std::size_t length) {
  if (out.used + length > Sink::chunk) flush(out);
  std::memcpy(out.buffer + out.used, bytes, length);
  out.used += length;
}

// The decimal text of the road numbers 1, 2, 3, ... followed by a blank,
// counted up in place: the roads are written in order, and counting up costs
// less than converting each number anew.
struct RoadText {
  char text[16] = {'0', ' '};  // digits, then the blank, from the front
  std::size_t digits = 1;

  void count_up() {
    std::size_t i = digits;
    while (i > 0 && text[i - 1] == '9') text[--i] = '0';
    if (i > 0) {
      ++text[i - 1];
      return;
    }
    text[0] = '1';  // all nines: one digit more
    text[digits] = '0';
    text[++digits] = ' ';
  }
};

// Writes a road number and its blank: a whole 16-byte copy, since the buffer
// has room past its chunk.
void put_road(Sink& out, const RoadText& road) {
  if (out.used > Sink::chunk) flush(out);
  std::memcpy(out.buffer + out.used, road.text, sizeof road.text);
  out.used += road.digits + 1;
}

// The forest's tables are larger than the cache and the passes visit them in
// random order; asking for a road's towns some roads ahead hides most of the
// wait for memory.
constexpr std::int32_t prefetch_distance = 32;

void prefetch_towns(std::int32_t road) {
#if defined(__GNUC__)
  for (const std::int32_t town : {first_town[road], second_town[road]}) {
    if (static_cast<std::uint32_t>(town) - 1u < static_cast<std::uint32_t>(capacity)) {
      __builtin_prefetch(&dsu::parent[town]);
      __builtin_prefetch(&dsu::rank[town]);
    }
  }
#else
  (void)road;
#endif
}

}  // namespace

void open_memory(Source& in, const void* data, std::size_t size) {
  in.fd = -1;
  in.memory = static_cast<const unsigned char*>(data);
  in.memory_left = size;
  in.next = in.end = in.buffer;
  in.buffer[0] = end_mark;
  in.drained = false;
  in.read_error = 0;
  in.line = 1;
}

void open_file(Source& in, int fd) {
  open_memory(in, nullptr, 0);
  in.fd = fd;
}

void open_memory(Sink& out, std::string& text) {
  out.fd = -1;
  out.text = &text;
  out.used = 0;
  out.write_error = 0;
}

void open_file(Sink& out, int fd) {
  out.fd = fd;
  out.text = nullptr;
  out.used = 0;
  out.write_error = 0;
}

Outcome run(Source& in, Sink& out, Refusal& refusal) {
  refusal = Refusal{};
  const unsigned char* p = in.next;
  std::int64_t line = in.line;
  Number n, m, k;
  if (!read_number(in, p, line, n, refusal)) return refuse(in);
  if (n.value > capacity) return refuse(in, refusal, n.line, above_capacity("n", n.value));
  if (!read_number(in, p, line, m, refusal)) return refuse(in);
  if (m.value > capacity) return refuse(in, refusal, m.line, above_capacity("m", m.value));
  if (!read_number(in, p, line, k, refusal)) return refuse(in);
  skip_line(in, p, line);
  const std::int32_t towns = n.value, road_count = m.value;

  for (std::int32_t i = 1; i <= towns; ++i) {
    dsu::parent[i] = i;
    dsu::rank[i] = 0;
  }

  for (std::int32_t i = 1; i <= road_count; ++i) {
    Number a, b, type;
    if (!read_number(in, p, line, a, refusal) || !read_number(in, p, line, b, refusal) ||
        !read_number(in, p, line, type, refusal)) {
      return refuse(in);
    }
    skip_line(in, p, line);
    first_town[i] = a.value;
    second_town[i] = b.value;
    road_type[i] = type.value;
    taken_flag[i] = 0;
    // Only roads of type 0 or 1 joining two different towns ever reach the forest.
    if (static_cast<std::uint32_t>(type.value) > 1 || a.value == b.value) continue;
    if (a.value < 1 || a.value > towns) return refuse(in, refusal, a.line, outside(a.value, towns));
    if (b.missing) {
      return refuse(in, refusal, a.line, "road " + std::to_string(i) + " is cut short by the end of the input after its first town");
    }
    if (b.value < 1 || b.value > towns) return refuse(in, refusal, b.line, outside(b.value, towns));
  }
  in.next = p;
  in.line = line;
  if (in.read_error) return Outcome::read_failed;

  // A tree over n towns has n - 1 roads; 64 bits keep n - 1 exact for any n.
  const std::int64_t tree_size = std::int64_t{towns} - 1;
  std::int32_t missing_type_1 = k.value;  // counts down as roads of type 1 are taken
  std::int32_t taken = 0;

  // First pass: roads of type 1 until k of them are taken. Once k are, no
  // later road can be taken in this pass.
  for (std::int32_t i = 1; i <= road_count && missing_type_1 > 0; ++i) {
    if (i + prefetch_distance <= road_count) prefetch_towns(i + prefetch_distance);
    if (road_type[i] != 1 || first_town[i] == second_town[i]) continue;
    const std::int32_t x = dsu::find(first_town[i]), y = dsu::find(second_town[i]);
    if (x == y || taken + 1 > tree_size) continue;
    --missing_type_1;
    ++taken;
    dsu::unite(x, y);
    taken_flag[i] = 1;
  }
  // Second pass: roads of type 0 until the tree is complete.
  for (std::int32_t i = 1; i <= road_count && taken < tree_size; ++i) {
    if (i + prefetch_distance <= road_count) prefetch_towns(i + prefetch_distance);
    if (road_type[i] != 0 || first_town[i] == second_town[i]) continue;
    const std::int32_t x = dsu::find(first_town[i]), y = dsu::find(second_town[i]);
    if (x == y) continue;
    ++taken;
    dsu::unite(x, y);
    taken_flag[i] = 1;
  }

  if (missing_type_1 > 0 || taken != tree_size) {
    put(out, "-1\r\n", 4);
  } else {
    RoadText road;
    for (std::int32_t i = 1; i <= road_count; ++i) {
      road.count_up();
      if (taken_flag[i]) put_road(out, road);
    }
  }
  flush(out);
  return out.write_error ? Outcome::write_failed : Outcome::done;
}

}  // namespace roads
