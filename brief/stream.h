// brief's input: read in fixed-size chunks, over memory or a file, and the
// characters and numbers the core reads from it. The reads are made here, so
// that the core makes none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brief {

// A byte source over memory or a file, read in fixed-size chunks so that
// memory stays bounded whatever the input's size. A read takes what the
// system has at hand, so bytes from a pipe are looked at as soon as they come.
struct Source {
  static constexpr std::size_t chunk = 1 << 14;
  int fd = -1;                // -1: the bytes in [next, end) are all there is
  const unsigned char* next = nullptr;
  const unsigned char* end = nullptr;
  bool ended = false;         // a byte 26 or the end of the input was reached
  int read_error = 0;         // errno of a failed read, 0 otherwise
  unsigned char buffer[chunk] = {};
};

// Precondition: `data` outlives the source.
void open_memory(Source& in, const void* data, std::size_t size);
// Precondition: `fd` is open for reading.
void open_file(Source& in, int fd);

// What get() and peek() return at the end of the input.
inline constexpr int end_of_input = -1;

// Makes at least one byte available; false at the end of the input.
bool fill(Source& in);
// The next character of the text: a CR directly before a LF is dropped with
// it, and a byte 26 ends the input for good.
int get(Source& in);
// The next character without consuming it. A CR is reported as such even when
// a LF follows; callers only compare the result with white space and digits.
int peek(Source& in);

inline bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

void skip_space(Source& in);

// Why a number could not be read.
struct Unreadable {
  const char* missing;    // the input ended before it
  const char* no_number;  // a byte other than a sign or a digit stands there
  const char* too_wide;   // it does not fit in 32 bits
};

// Why an input was refused: the condition it breaks, and why a number could
// not be read where that is the cause, or empty.
struct Refusal {
  const char* condition = "";
  const char* reason = "";
};

// Reads an optionally signed decimal integer after any white space; false
// with `reason` set from `why` when there is none or it does not fit in 32
// bits. Stops at the first byte that is not a digit and leaves it unread.
bool read_int(Source& in, const Unreadable& why, std::int32_t& value, const char*& reason);

}  // namespace brief
