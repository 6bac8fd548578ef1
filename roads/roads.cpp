#include "roads.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "dsu.h"

namespace roads {

static_assert(capacity == dsu::capacity, "the town tables hold as many towns as roads may name");

namespace {

// The road tables, indexed by road number from 1; entry 0 is never used.
std::int32_t first_town[capacity + 1];
std::int32_t second_town[capacity + 1];
std::int32_t road_type[capacity + 1];
std::int32_t taken_flag[capacity + 1];

constexpr std::size_t longest_number = 32;  // a longer run of bytes is cut here

// Makes at least one byte available; false at the end of the input.
bool fill(Source& in) {
  if (in.next < in.end) return true;
  if (in.file == nullptr || in.ended) return false;
  std::size_t got = std::fread(in.buffer, 1, sizeof in.buffer, in.file);
  if (got == 0) {
    if (std::ferror(in.file)) in.read_error = errno ? errno : EIO;
    in.ended = true;
    return false;
  }
  in.next = in.buffer;
  in.end = in.buffer + got;
  return true;
}

// A byte 26 ends the input for good: nothing after it is read.
void end_input(Source& in) {
  in.ended = true;
  in.next = in.end;
}

// Skips the bytes of value 32 or less before a number; false when the input
// ends first.
bool skip_separators(Source& in) {
  for (;;) {
    if (in.next == in.end && !fill(in)) return false;
    const unsigned char c = *in.next;
    if (c > 32) return true;
    if (c == 26) {
      end_input(in);
      return false;
    }
    if (c == '\n') ++in.line;
    ++in.next;
  }
}

// Consumes everything up to and including the next LF, unlooked at.
void skip_line(Source& in) {
  while (fill(in)) {
    const unsigned char* p = in.next;
    while (p < in.end && *p != '\n' && *p != 26) ++p;
    if (p == in.end) {
      in.next = p;
      continue;
    }
    if (*p == 26) {
      end_input(in);
      return;
    }
    in.next = p + 1;
    ++in.line;
    return;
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
bool read_number(Source& in, Number& number, Refusal& refusal) {
  number.value = 0;
  number.missing = !skip_separators(in);
  number.line = in.line;
  if (number.missing) return true;

  // Fast path for the usual case: up to 9 plain decimal digits wholly in the
  // buffer and followed by a separator.
  const unsigned char* p = in.next;
  if (in.end - p > 9) {
    unsigned digit = static_cast<unsigned>(*p) - '0';
    if (digit < 10) {
      const unsigned char* const stop = p + 9;
      std::int32_t value = 0;
      do {
        value = value * 10 + static_cast<std::int32_t>(digit);
        digit = static_cast<unsigned>(*++p) - '0';
      } while (digit < 10 && p < stop);
      if (*p <= 32) {
        in.next = p;
        number.value = value;
        return true;
      }
    }
  }

  unsigned char run[longest_number];
  std::size_t length = 0;
  while (length < longest_number && fill(in) && *in.next > 32) run[length++] = *in.next++;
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

void flush(Sink& out) {
  if (out.used > 0 && out.write_error == 0) {
    if (out.file == nullptr) {
      out.text->append(out.buffer, out.used);
    } else if (std::fwrite(out.buffer, 1, out.used, out.file) != out.used) {
      out.write_error = errno ? errno : EIO;
    }
  }
  out.used = 0;
}

void put(Sink& out, const char* bytes, std::size_t length) {
  if (out.used + length > sizeof out.buffer) flush(out);
  std::memcpy(out.buffer + out.used, bytes, length);
  out.used += length;
}

// Writes a road number in decimal, then a blank.
void put_road(Sink& out, std::int32_t road) {
  char text[12];
  char* start = text + sizeof text;
  *--start = ' ';
  auto rest = static_cast<std::uint32_t>(road);
  do {
    *--start = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  put(out, start, static_cast<std::size_t>(text + sizeof text - start));
}

}  // namespace

void open_memory(Source& in, const void* data, std::size_t size) {
  in.file = nullptr;
  in.next = static_cast<const unsigned char*>(data);
  in.end = in.next + size;
  in.ended = false;
  in.read_error = 0;
  in.line = 1;
}

void open_file(Source& in, std::FILE* file) {
  in.file = file;
  in.next = in.end = in.buffer;
  in.ended = false;
  in.read_error = 0;
  in.line = 1;
}

void open_memory(Sink& out, std::string& text) {
  out.file = nullptr;
  out.text = &text;
  out.used = 0;
  out.write_error = 0;
}

void open_file(Sink& out, std::FILE* file) {
  out.file = file;
  out.text = nullptr;
  out.used = 0;
  out.write_error = 0;
}

Outcome run(Source& in, Sink& out, Refusal& refusal) {
  refusal = Refusal{};
  const std::string cap_text = std::to_string(capacity);

  Number n, m, k;
  if (!read_number(in, n, refusal)) return refuse(in);
  if (n.value > capacity) return refuse(in, refusal, n.line, "n = " + std::to_string(n.value) + " is above the capacity of " + cap_text);
  if (!read_number(in, m, refusal)) return refuse(in);
  if (m.value > capacity) return refuse(in, refusal, m.line, "m = " + std::to_string(m.value) + " is above the capacity of " + cap_text);
  if (!read_number(in, k, refusal)) return refuse(in);
  skip_line(in);
  const std::int32_t towns = n.value, road_count = m.value;

  for (std::int32_t i = 1; i <= towns; ++i) {
    dsu::parent[i] = i;
    dsu::rank[i] = 0;
  }

  for (std::int32_t i = 1; i <= road_count; ++i) {
    Number a, b, type;
    if (!read_number(in, a, refusal) || !read_number(in, b, refusal) || !read_number(in, type, refusal)) return refuse(in);
    skip_line(in);
    first_town[i] = a.value;
    second_town[i] = b.value;
    road_type[i] = type.value;
    taken_flag[i] = 0;
    // Only roads of type 0 or 1 joining two different towns ever reach the forest.
    if ((type.value != 0 && type.value != 1) || a.value == b.value) continue;
    const std::string range = " is outside 1.." + std::to_string(towns);
    if (a.value < 1 || a.value > towns) return refuse(in, refusal, a.line, "town " + std::to_string(a.value) + range);
    if (b.missing) {
      return refuse(in, refusal, a.line, "road " + std::to_string(i) + " is cut short by the end of the input after its first town");
    }
    if (b.value < 1 || b.value > towns) return refuse(in, refusal, b.line, "town " + std::to_string(b.value) + range);
  }
  if (in.read_error) return Outcome::read_failed;

  // A tree over n towns has n - 1 roads; 64 bits keep n - 1 exact for any n.
  const std::int64_t tree_size = std::int64_t{towns} - 1;
  std::int32_t missing_type_1 = k.value;  // counts down as roads of type 1 are taken
  std::int32_t taken = 0;

  // First pass: roads of type 1 until k of them are taken. Once k are, no
  // later road can be taken in this pass.
  for (std::int32_t i = 1; i <= road_count && missing_type_1 > 0; ++i) {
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
    for (std::int32_t i = 1; i <= road_count; ++i) {
      if (taken_flag[i]) put_road(out, i);
    }
  }
  flush(out);
  return out.write_error ? Outcome::write_failed : Outcome::done;
}

}  // namespace roads
