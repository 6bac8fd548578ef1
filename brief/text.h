// A line of text built in fixed storage, and texts compared, with no
// function of the C library: the run's lines (steps.cpp) and the stop
// handlers' (system_*.cpp), which may call none, are built alike, and the
// dynamic loader has no more of the library's functions to look up.
#pragma once

#include <cstddef>

namespace brief {

// `size` bytes, the last two kept for the line's end: a part that does not
// fit is cut, and the end always has its place. Every member has an
// initialiser, so that a line in static storage is set up as the program is
// loaded.
template <std::size_t size>
struct Line {
  static_assert(size > 2, "a line has room for its end");
  char text[size] = {};
  std::size_t length = 0;

  void put(char c) {
    if (length < size - 2) text[length++] = c;
  }
  void add(const char* part) {
    for (; *part != '\0'; ++part) put(*part);
  }
  // In decimal.
  void add(long long number) {
    unsigned long long magnitude = static_cast<unsigned long long>(number);
    if (number < 0) {
      put('-');
      magnitude = 0 - magnitude;
    }
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude > 0);
    while (count > 0) put(digits[--count]);
  }
  // Ends the line with `line_end`: "\n", or "\r\n" where the handle takes
  // the bytes as they are.
  void end(const char* line_end) {
    for (; *line_end != '\0' && length < size; ++line_end) text[length++] = *line_end;
  }
};

// Whether the two texts are the same, as strcmp would say.
inline bool same_text(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace brief
