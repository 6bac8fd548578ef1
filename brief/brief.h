// brief: fits a one-line message into a length limit by shortening the web
// links in it from left to right.
#pragma once

#include <cstddef>

namespace brief {

inline constexpr const char* input_name = "brief.in";
inline constexpr const char* output_name = "brief.out";
inline constexpr const char* limit_condition = "1 <= l && l <= 10000";
inline constexpr const char* message_condition = "1 < s.size() && s.size() <= 10000";
inline constexpr int max_limit = 10000;
inline constexpr std::size_t max_message = 10000;

// A byte source over memory or a file, read in fixed-size chunks so that
// memory stays bounded whatever the input's size. A read takes what the
// system has at hand, so bytes from a pipe are looked at as soon as they come.
struct Source {
  int fd = -1;                // -1: the bytes in [next, end) are all there is
  const unsigned char* next = nullptr;
  const unsigned char* end = nullptr;
  bool ended = false;         // a byte 26 or the end of the input was reached
  int read_error = 0;         // errno of a failed read, 0 otherwise
  unsigned char buffer[1 << 14] = {};
};

// Precondition: `data` outlives the source.
void open_memory(Source& in, const void* data, std::size_t size);
// Precondition: `fd` is open for reading.
void open_file(Source& in, int fd);

// What a sink in memory hands its bytes to, in order, with its context.
using Append = void (*)(void* context, const char* bytes, std::size_t size);

// Where the answer goes: handed to a function, or written to a file. Its
// buffer holds a whole answer, so that a run asks for no memory: the message
// is read into it and shortened there.
struct Sink {
  static constexpr std::size_t chunk = 1 << 14;
  int fd = -1;                  // -1: bytes go to append(context, ...)
  Append append = nullptr;
  void* context = nullptr;
  std::size_t used = 0;         // bytes waiting in the buffer
  int write_error = 0;          // errno of a failed write, 0 otherwise
  char buffer[chunk] = {};
};
static_assert(Sink::chunk >= max_message + 16, "the buffer holds the message, its excess and two line ends");

// Precondition: `context` stays valid while the sink is used.
void open_memory(Sink& out, Append append, void* context);
// Precondition: `fd` is open for writing.
void open_file(Sink& out, int fd);

enum class Outcome {
  done,             // the whole output went to the sink
  limit_refused,    // the limit is missing, unreadable or outside 1..10000; nothing was written
  message_refused,  // the message is shorter than 2 or longer than 10000 bytes; nothing was written
  read_failed,      // the input could not be read (`in.read_error`); nothing was written
  write_failed,     // the output could not be written (`out.write_error`)
};

// Reads the limit and the message from `in`, checks them in that order and
// writes the shortened message and its excess to `out`, which is flushed on
// return. On a refusal `reason` may say more (why no limit could be read);
// it is empty otherwise. Reads nothing after the message line.
// Precondition: `out` was opened and has not been written to since.
Outcome run(Source& in, Sink& out, const char*& reason);

// Shortens the links of the `size` bytes at `message`, in place, from left to
// right until they are at most `limit` bytes long or no link is left; `size`
// becomes the new length. Returns the excess that remains.
// Precondition: limit < size.
int shorten(char* message, std::size_t& size, int limit);

}  // namespace brief
