// brief: fits a one-line message into a length limit by shortening the web
// links in it from left to right.
#pragma once

#include <cstddef>

#include "sink.h"
#include "stream.h"

namespace brief {

inline constexpr const char* input_name = "brief.in";
inline constexpr const char* output_name = "brief.out";
inline constexpr const char* limit_condition = "1 <= l && l <= 10000";
inline constexpr const char* message_condition = "1 < s.size() && s.size() <= 10000";
inline constexpr int max_limit = 10000;
inline constexpr std::size_t max_message = 10000;

// The message is read into the sink's buffer and shortened there, so that
// a run asks for no memory.
static_assert(Sink::chunk >= max_message + 16, "the buffer holds the message, its excess and two line ends");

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
