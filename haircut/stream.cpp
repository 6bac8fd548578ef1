// Written from brief/stream.cpp by `cmake -P tools/copy_layers.cmake`: change that file and run it, not this one.
// haircut's byte streams (stream.h).
#include "stream.h"

#include <unistd.h>

#include <cerrno>

namespace haircut {

void open_memory(Source& in, const void* data, std::size_t size) {
  // A negative descriptor marks a source in memory: fill() then never calls read(), and the
  // caller's bytes are used in place, so they must outlive the reading.
  in.fd = -1;
  in.next = static_cast<const unsigned char*>(data);
  in.end = in.next + size;
  in.ended = false;
  in.read_error = 0;
}

void open_file(Source& in, int fd) {
  in.fd = fd;
  // An empty window makes the first fill() read from the descriptor.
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

// True means at least one unread byte is at `next`. The buffer is overwritten only once every byte
// in it has been taken, and a failed read leaves its errno in `read_error`.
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
  // The CR is already held in `c`, so fill() may replace the buffer here, and a CR LF split
  // between two reads still becomes one '\n'. A CR without LF is returned as it is.
  if (c == '\r' && fill(in) && *in.next == '\n') {
    ++in.next;
    return '\n';
  }
  return c;
}

int peek(Source& in) {
  if (in.ended || !fill(in)) return end_of_input;
  int c = *in.next;
  return c == 26 ? end_of_input : c;
}

void skip_space(Source& in) {
  while (is_space(peek(in))) get(in);
}

// On false, `value` is untouched. A failed read also ends the input, so callers check `read_error`
// before they trust `reason`.
bool read_int(Source& in, const Unreadable& why, std::int32_t& value, const char*& reason) {
  skip_space(in);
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
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is too wide.
  // Checking after each digit keeps `magnitude` far from overflowing 64 bits.
  const std::int64_t largest = negative ? std::int64_t{1} << 31 : INT32_MAX;
  std::int64_t magnitude = 0;
  while (is_digit(peek(in))) {
    magnitude = magnitude * 10 + (get(in) - '0');
    if (magnitude > largest) {
      // Nothing after an unreadable number matters, so stop reading here.
      reason = why.too_wide;
      return false;
    }
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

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
  // Emptied even after a failure, so that callers waiting for room, such as put_copies(), still
  // come to an end.
  out.used = 0;
}

}  // namespace haircut
