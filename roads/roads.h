// roads: picks roads out of a road network in two greedy passes, so that they
// join all towns into one tree with exactly k roads of type 1 among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dsu.h"

namespace roads {

inline constexpr const char* input_name = "roads.in";
inline constexpr const char* output_name = "roads.out";
inline constexpr std::int32_t capacity = dsu::capacity;  // towns and roads alike

// A byte source over memory or a file, read in fixed-size chunks so that
// memory stays bounded whatever the input's size. A byte 26 always stands
// just after the bytes held, so that every scan stops at the end of the
// buffer as it does at a byte 26 of the input.
struct Source {
  static constexpr std::size_t chunk = 1 << 16;
  int fd = -1;                            // -1: the bytes come from memory
  const unsigned char* memory = nullptr;  // the bytes not yet taken into the buffer
  std::size_t memory_left = 0;
  const unsigned char* next = nullptr;    // the next byte to read, in `buffer`
  const unsigned char* end = nullptr;     // where the held bytes end (at the byte 26)
  bool drained = false;                   // no more bytes will come into the buffer
  int read_error = 0;                     // errno of a failed read, 0 otherwise
  std::int64_t line = 1;                  // the line `next` stands on, counted from 1 by LF bytes
  unsigned char buffer[chunk + 64];       // room for the byte 26 and for scans that look ahead
};

// Precondition: `data` outlives the source.
void open_memory(Source& in, const void* data, std::size_t size);
// Precondition: `fd` is open for reading.
void open_file(Source& in, int fd);

// Where the output goes, through a fixed-size buffer: appended to a string, or
// written to a file.
struct Sink {
  static constexpr std::size_t chunk = 1 << 16;
  int fd = -1;                 // -1: bytes are appended to *text
  std::string* text = nullptr;
  std::size_t used = 0;        // bytes waiting in the buffer
  int write_error = 0;         // errno of a failed write, 0 otherwise; later bytes are dropped
  char buffer[chunk + 64];     // room for whole small copies past `chunk`
};

// Precondition: `text` outlives the sink.
void open_memory(Sink& out, std::string& text);
// Precondition: `fd` is open for writing.
void open_file(Sink& out, int fd);

enum class Outcome {
  done,          // the whole answer went to the sink
  refused,       // the input lies outside what the program handles; nothing was written
  read_failed,   // the input could not be read (`in.read_error`); nothing was written
  write_failed,  // the answer could not be written (`out.write_error`)
};

// Why an input was refused: the line of roads.in and what is wrong there.
struct Refusal {
  std::int64_t line = 0;
  std::string message;
};

// Reads the network from `in`, selects the roads and writes the answer to
// `out`, which is flushed on return. Reads nothing after the m-th road. All
// state is set up afresh, so runs may follow one another in one process.
Outcome run(Source& in, Sink& out, Refusal& refusal);

}  // namespace roads
