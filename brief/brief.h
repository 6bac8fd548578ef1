// brief: fits a one-line message into a length limit by shortening the web
// links in it from left to right.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
  unsigned char buffer[1 << 14];
};

// Precondition: `data` outlives the source.
void open_memory(Source& in, const void* data, std::size_t size);
// Precondition: `fd` is open for reading.
void open_file(Source& in, int fd);

enum class Outcome {
  done,             // `output` holds the whole output file
  limit_refused,    // the limit is missing, unreadable or outside 1..10000
  message_refused,  // the message is shorter than 2 or longer than 10000 bytes
  read_failed,      // the input could not be read; `in.read_error` says why
};

// Reads the limit and the message from `in`, checks them in that order and
// shortens the message. On a refusal `reason` may say more (why no limit could
// be read). Reads nothing after the message line.
Outcome run(Source& in, std::string& output, std::string& reason);

// Shortens the links of `message` from left to right until it is at most
// `limit` bytes long or no link is left. Returns the excess that remains.
// Precondition: limit < message.size().
int shorten(std::string_view message, int limit, std::string& result);

}  // namespace brief
