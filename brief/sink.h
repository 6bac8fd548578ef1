// brief's output: written through a fixed-size buffer, to memory or to a
// file, so that memory does not grow with the output, and the numbers the
// core writes into it. Its flush makes the write calls, so that the core
// makes none.
#pragma once

#include <cstddef>

namespace brief {

// What a sink in memory hands its bytes to, in order, with its context.
using Append = void (*)(void* context, const char* bytes, std::size_t size);

// Where the output goes: handed to a function, or written to a file. A writer
// fills the buffer to `chunk` and flushes; it may lay a small piece, up to
// `spare` bytes, past `chunk` before it flushes, so that it can store whole
// words without a check for each.
struct Sink {
  static constexpr std::size_t chunk = 1 << 16;
  static constexpr std::size_t spare = 64;
  int fd = -1;                  // -1: bytes go to append(context, ...)
  Append append = nullptr;
  void* context = nullptr;
  std::size_t used = 0;         // bytes waiting in the buffer
  int write_error = 0;          // errno of the first failed write, 0 otherwise; later bytes are dropped
  char buffer[chunk + spare] = {};
};

// Precondition: `context` stays valid while the sink is used.
void open_memory(Sink& out, Append append, void* context);
// Precondition: `fd` is open for writing. The sink never closes it.
void open_file(Sink& out, int fd);

// Hands the buffered bytes on. After a failed write the rest is dropped: the
// output is lost either way, and the first error is the one to report.
void flush(Sink& out);

// Writes `value` (at least 0) in decimal at `p`; returns the end. Inline, as
// a core may write a number for every item of its answer.
inline char* put_number(char* p, int value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) *p++ = digits[--count];
  return p;
}

// What a core's run came to. A refusal's why is the core's own to fill in;
// the steps (steps.h) say the other three.
enum class Outcome {
  done,          // the whole answer went to the sink
  refused,       // the input lies outside what the program handles; nothing was written
  read_failed,   // the input could not be read (its source's `read_error`); nothing was written
  write_failed,  // the answer could not be written (`write_error`)
};

}  // namespace brief
