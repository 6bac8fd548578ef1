// brief's core: reads and checks the input, shortens the links, writes it out.
#include "brief.h"

#include <cstdint>
#include <cstring>

namespace brief {
namespace {

constexpr Unreadable unreadable_limit = {"no limit before the end of the input", "no number where the limit should be",
                                         "the limit is beyond 32 bits"};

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

// The refusal of an input, read without fault, that breaks `condition`.
Outcome refuse(Refusal& refusal, const char* condition) {
  refusal.condition = condition;
  return Outcome::refused;
}

}  // namespace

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

Outcome run(Source& in, Sink& out, Refusal& refusal) {
  refusal = Refusal{};
  std::int32_t limit = 0;
  bool have_limit = read_int(in, unreadable_limit, limit, refusal.reason);
  if (in.read_error) return Outcome::read_failed;
  if (!have_limit || limit < 1 || limit > max_limit) return refuse(refusal, limit_condition);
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
      if (size + span > max_message) return refuse(refusal, message_condition);  // a 10001st byte
      std::memcpy(message + size, in.next, span);
      size += span;
      in.next = stop;
      if (stop == in.end) continue;
    }
    const int c = get(in);
    if (c == end_of_input || c == '\n') break;
    if (size == max_message) return refuse(refusal, message_condition);
    message[size++] = static_cast<char>(c);
  }
  if (in.read_error) return Outcome::read_failed;
  if (size < 2) return refuse(refusal, message_condition);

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
