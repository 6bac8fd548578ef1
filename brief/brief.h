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

// Reads the limit and the message from `in`, checks them in that order and
// writes the shortened message and its excess to `out`, which is flushed on
// return. A refusal fills `refusal`: limit_condition when the limit is
// missing, unreadable (the reason says why) or outside 1..10000;
// message_condition when the message is shorter than 2 or longer than 10000
// bytes. Reads nothing after the message line.
// Precondition: `out` was opened and has not been written to since.
Outcome run(Source& in, Sink& out, Refusal& refusal);

// Shortens the links of the `size` bytes at `message`, in place, from left to
// right until they are at most `limit` bytes long or no link is left; `size`
// becomes the new length. Returns the excess that remains.
// Precondition: limit < size.
int shorten(char* message, std::size_t& size, int limit);

}  // namespace brief
