// haircut's core: reads and checks n and k, writes every position's run number.
#include "haircut.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace haircut {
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

// Why a number could not be read, for each of the two.
struct Unreadable {
  const char* missing;     // the input ended before it
  const char* no_number;   // a byte other than a sign or a digit stands there
  const char* too_wide;    // it does not fit in 32 bits
};
constexpr Unreadable unreadable_n = {"no n before the end of the input", "no number where n should be", "n is beyond 32 bits"};
constexpr Unreadable unreadable_k = {"no k before the end of the input", "no number where k should be", "k is beyond 32 bits"};

// Reads an optionally signed decimal integer; false with `reason` set from
// `why` when there is none or it does not fit in 32 bits. Stops at the first
// byte that is not a digit and leaves it unread.
bool read_int(Source& in, const Unreadable& why, std::int32_t& value, const char*& reason) {
  while (is_space(peek(in))) get(in);
  if (peek(in) == end_of_input) {
    reason = why.missing;
    return false;
  }
  bool negative = false;
  if (peek(in) == '+' || peek(in) == '-') negative = get(in) == '-';
  if (!is_digit(peek(in))) {
    reason = why.no_number;
    return false;
  }
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : INT32_MAX;
  std::int64_t magnitude = 0;
  while (is_digit(peek(in))) {
    magnitude = magnitude * 10 + (get(in) - '0');
    if (magnitude > limit) {
      // Nothing after an unreadable number matters, so stop reading here.
      reason = why.too_wide;
      return false;
    }
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

// Writes `value` (at least 0) in decimal at `p`; returns the end.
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

// Hands the buffered bytes on. After a failed write the rest is dropped: the
// output is lost either way, and the first error is the one to report.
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

// Puts `count` copies of the `length` bytes at `text`: one copy, then copies
// of what is laid, doubling, so that a long run costs a few large moves
// instead of one small one per position.
void put_copies(Sink& out, const char* text, std::size_t length, int count) {
  while (count > 0) {
    const std::size_t room = (Sink::chunk - out.used) / length;
    if (room == 0) {
      flush(out);
      continue;
    }
    const std::size_t copies = room < static_cast<std::size_t>(count) ? room : static_cast<std::size_t>(count);
    char* const start = out.buffer + out.used;
    const std::size_t size = copies * length;
    std::memcpy(start, text, length);
    for (std::size_t laid = length; laid < size; laid *= 2) std::memcpy(start + laid, start, laid < size - laid ? laid : size - laid);
    out.used += size;
    count -= static_cast<int>(copies);
  }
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

void assign_runs(int n, int k, Sink& out) {
  const int q = n / k;
  const int r = n % k;

  // The runs are laid on positions 2, 3, ..., n, 1: the first r of them take
  // q + 1 positions, the others q. Position 1 is thus the last position of
  // run k and comes first in the output; the rest follow in the order laid.
  out.used = static_cast<std::size_t>(put_number(out.buffer, k) - out.buffer);
  for (int run = 1; run <= k; ++run) {
    int size = run <= r ? q + 1 : q;
    if (run == k) --size;  // its last position is position 1, written above
    char number[16];  // a blank and the digits of any int
    number[0] = ' ';
    const std::size_t length = static_cast<std::size_t>(put_number(number + 1, run) - number);
    put_copies(out, number, length, size);
  }
  put_copies(out, "\r\n", 2, 1);
  flush(out);
}

Outcome run(Source& in, Sink& out, const char*& reason) {
  reason = "";
  // Both numbers are read before either is checked; an unreadable number
  // counts as outside its limits.
  std::int32_t n = 0, k = 0;
  bool have_n = read_int(in, unreadable_n, n, reason);
  if (in.read_error) return Outcome::read_failed;
  if (!have_n) return Outcome::n_refused;
  const char* k_reason = "";
  bool have_k = read_int(in, unreadable_k, k, k_reason);
  if (in.read_error) return Outcome::read_failed;

  if (n < 2 || n > max_n) return Outcome::n_refused;
  if (!have_k || k < 1 || k > n) {
    reason = k_reason;
    return Outcome::k_refused;
  }
  assign_runs(n, k, out);
  return out.write_error ? Outcome::write_failed : Outcome::done;
}

}  // namespace haircut
