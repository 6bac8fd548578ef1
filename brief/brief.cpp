// brief's core: reads and checks the input, shortens the links, writes it out.
#include "brief.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace brief {
namespace {

constexpr int end_of_input = -1;

// Makes at least one byte available; false at the end of the input.
bool fill(Source& in) {
  if (in.next < in.end) return true;
  if (in.fd < 0 || in.ended) return false;
  ssize_t got;
  do {
    got = ::read(in.fd, in.buffer, sizeof in.buffer);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    if (got < 0) in.read_error = errno;
    return false;
  }
  in.next = in.buffer;
  in.end = in.buffer + got;
  return true;
}

// The next character of the text: a CR directly before a LF is dropped with
// it, and a byte 26 ends the input for good.
int get(Source& in) {
  if (in.ended || !fill(in)) {
    in.ended = true;
    return end_of_input;
  }
  int c = *in.next++;
  if (c == 26) {
    in.ended = true;
    return end_of_input;
  }
  if (c == '\r' && fill(in) && *in.next == '\n') {
    ++in.next;
    return '\n';
  }
  return c;
}

// The next character without consuming it. A CR is reported as such even when
// a LF follows; callers only compare the result with white space and digits.
int peek(Source& in) {
  if (in.ended || !fill(in)) return end_of_input;
  int c = *in.next;
  return c == 26 ? end_of_input : c;
}

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool is_digit(int c) { return c >= '0' && c <= '9'; }

void skip_space(Source& in) {
  while (is_space(peek(in))) get(in);
}

// Reads an optionally signed decimal integer; false with `reason` set when
// there is none or it does not fit in 32 bits.
bool read_int(Source& in, std::int32_t& value, const char*& reason) {
  skip_space(in);
  if (peek(in) == end_of_input) {
    reason = "no limit before the end of the input";
    return false;
  }
  bool negative = false;
  if (peek(in) == '+' || peek(in) == '-') negative = get(in) == '-';
  if (!is_digit(peek(in))) {
    reason = "no number where the limit should be";
    return false;
  }
  const std::int64_t largest = negative ? std::int64_t{1} << 31 : INT32_MAX;
  std::int64_t magnitude = 0;
  while (is_digit(peek(in))) {
    magnitude = magnitude * 10 + (get(in) - '0');
    if (magnitude > largest) {
      // The limit is refused, and nothing after it is read.
      reason = "the limit is beyond 32 bits";
      return false;
    }
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

// The bytes that may stand inside a link; a blank ends one and any other byte
// makes it foreign. A table, since a link is scanned a byte at a time.
struct LinkAlphabet {
  bool holds[256] = {};
  constexpr LinkAlphabet() {
    for (int c = 'a'; c <= 'z'; ++c) holds[c] = true;
    for (int c = '0'; c <= '9'; ++c) holds[c] = true;
    for (const char* p = ".:/"; *p != '\0'; ++p) holds[static_cast<unsigned char>(*p)] = true;
  }
};
constexpr LinkAlphabet link_alphabet;

// Writes `value`, which is not negative, at `p`; returns the end.
char* put_number(char* p, int value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) *p++ = digits[--count];
  return p;
}

// Hands the buffered bytes on.
void flush(Sink& out) {
  if (out.used > 0 && out.write_error == 0) {
    if (out.fd < 0) {
      out.append(out.context, out.buffer, out.used);
    } else {
      const char* p = out.buffer;
      std::size_t left = out.used;
      while (left > 0) {
        // At most a buffer: a count that every system's write() takes
        // (Windows' C runtime takes an unsigned int).
        const ssize_t written = ::write(out.fd, p, static_cast<unsigned>(left));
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

}  // namespace

void open_memory(Source& in, const void* data, std::size_t size) {
  in.fd = -1;
  in.next = static_cast<const unsigned char*>(data);
  in.end = in.next + size;
  in.ended = false;
  in.read_error = 0;
}

void open_file(Source& in, int fd) {
  in.fd = fd;
  in.next = in.end = in.buffer;
  in.ended = false;
  in.read_error = 0;
}

void open_memory(Sink& out, Append append, void* context) {
  out.fd = -1;
  out.append = append;
  out.context = context;
  out.used = 0;
  out.write_error = 0;
}

void open_file(Sink& out, int fd) {
  out.fd = fd;
  out.append = nullptr;
  out.context = nullptr;
  out.used = 0;
  out.write_error = 0;
}

// In place: a link only ever loses bytes, so what is written, at `kept`, never
// passes what is still to be read, at `i`, and the byte before `i` is always
// still the original one.
int shorten(char* message, std::size_t& size, int limit) {
  const std::size_t length = size;
  int excess = static_cast<int>(length) - limit;
  std::size_t kept = 0;
  const auto keep = [&](std::size_t from, std::size_t count) {
    if (kept != from) std::memmove(message + kept, message + from, count);
    kept += count;
  };
  std::size_t i = 0;
  while (i < length) {
    const bool link_starts = i + 7 < length && (i == 0 || message[i - 1] == ' ') &&
                             std::memcmp(message + i, "http://", 7) == 0 && message[i + 7] != ' ';
    if (!link_starts) {
      // No link starts before the byte after the next blank: keep up to it whole.
      const void* blank = std::memchr(message + i, ' ', length - i);
      const std::size_t next = blank == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(blank) - message) + 1;
      keep(i, next - i);
      i = next;
      continue;
    }
    std::size_t j = i;
    while (j < length && link_alphabet.holds[static_cast<unsigned char>(message[j])]) ++j;
    if (j < length && message[j] != ' ') {
      // A foreign byte refuses the link; what follows it is ordinary text.
      keep(i, j + 1 - i);
      i = j + 1;
      continue;
    }
    const int link_length = static_cast<int>(j - i);
    const int left = link_length - excess - 3 > 0 ? link_length - excess - 3 : 0;
    keep(i, static_cast<std::size_t>(left));
    std::memcpy(message + kept, "...", 3);
    kept += 3;
    excess = excess + 3 + left - link_length;
    if (excess == 0) {
      keep(j, length - j);
      break;
    }
    i = j;
  }
  size = kept;
  return excess;
}

Outcome run(Source& in, Sink& out, const char*& reason) {
  reason = "";
  std::int32_t limit = 0;
  bool have_limit = read_int(in, limit, reason);
  if (in.read_error) return Outcome::read_failed;
  if (!have_limit || limit < 1 || limit > max_limit) return Outcome::limit_refused;
  skip_space(in);

  char* const message = out.buffer;
  std::size_t size = 0;
  for (;;) {
    // Bytes that are no CR, LF or byte 26 are taken a span at a time; those
    // three go through get(), which knows what they mean.
    if (!in.ended && fill(in)) {
      const unsigned char* stop = in.next;
      while (stop < in.end && *stop != '\n' && *stop != '\r' && *stop != 26) ++stop;
      const std::size_t span = static_cast<std::size_t>(stop - in.next);
      if (size + span > max_message) return Outcome::message_refused;  // a 10001st byte
      std::memcpy(message + size, in.next, span);
      size += span;
      in.next = stop;
      if (stop == in.end) continue;
    }
    const int c = get(in);
    if (c == end_of_input || c == '\n') break;
    if (size == max_message) return Outcome::message_refused;
    message[size++] = static_cast<char>(c);
  }
  if (in.read_error) return Outcome::read_failed;
  if (size < 2) return Outcome::message_refused;

  const int excess = static_cast<std::size_t>(limit) >= size ? 0 : shorten(message, size, limit);
  char* end = message + size;
  *end++ = '\r';
  *end++ = '\n';
  end = put_number(end, excess);
  *end++ = '\r';
  *end++ = '\n';
  out.used = static_cast<std::size_t>(end - out.buffer);
  flush(out);
  return out.write_error ? Outcome::write_failed : Outcome::done;
}

}  // namespace brief
