// roads: picks roads out of a road network in two greedy passes, so that they
// join all towns into one tree with exactly k roads of type 1 among them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "read.h"
#include "tables.h"

namespace roads {

inline constexpr const char* input_name = "roads.in";
inline constexpr const char* output_name = "roads.out";
inline constexpr std::int32_t capacity = tables::capacity;  // towns and roads alike

// What a sink in memory hands its bytes to, in order, with its context.
using Append = void (*)(void* context, const char* bytes, std::size_t size);

// Where the output goes, through a fixed-size buffer: handed to a function, or
// written to a file descriptor.
struct Sink {
  static constexpr std::size_t chunk = 1 << 16;
  int fd = -1;                  // -1: bytes go to append(context, ...)
  Append append = nullptr;
  void* context = nullptr;
  std::size_t used = 0;         // bytes waiting in the buffer
  int write_error = 0;          // errno of the first failed write, 0 otherwise; later bytes are dropped
  char buffer[chunk + 64] = {}; // room for whole small copies past `chunk`
};

// Precondition: `context` stays valid while the sink is used.
void open_memory(Sink& out, Append append, void* context);
// Precondition: `fd` is open for writing. The sink never closes it.
void open_file(Sink& out, int fd);

// Reads the network from `in`, selects the roads and writes the answer to
// `out`, which is flushed on return. Reads nothing after the byte that ends
// the m-th road's type (k's, when m is at most 0). All state is set up afresh,
// so runs may follow one another in one process. `path` picks how lines are
// read (tests run each); the output is the same for all.
Outcome run(Source& in, Sink& out, Refusal& refusal, Path path = best_path());

}  // namespace roads
