// The cores' sinks in memory, collected into a string: the function that each
// core's open_memory(sink, append, context) takes, with the string as context.
#pragma once

#include <cstddef>
#include <string>

inline void append_to_string(void* text, const char* bytes, std::size_t size) {
  static_cast<std::string*>(text)->append(bytes, size);
}
