// haircut: cuts the positions 1 to n, standing in a circle, into k runs of
// consecutive positions and gives every position the number of its run.
#pragma once

#include <cstddef>

namespace haircut {

inline constexpr const char* input_name = "haircut.in";
inline constexpr const char* output_name = "haircut.out";
inline constexpr const char* n_condition = "2 <= n && n <= 100000";
inline constexpr const char* k_condition = "1 <= k && k <= n";
inline constexpr int max_n = 100000;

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

// Where the output goes, through a fixed-size buffer, so that memory does not
// grow with n: handed to a function, or written to a file.
struct Sink {
  static constexpr std::size_t chunk = 1 << 16;
  int fd = -1;                  // -1: bytes go to append(context, ...)
  Append append = nullptr;
  void* context = nullptr;
  std::size_t used = 0;         // bytes waiting in the buffer
  int write_error = 0;          // errno of a failed write, 0 otherwise; later bytes are dropped
  char buffer[chunk] = {};
};

// Precondition: `context` stays valid while the sink is used.
void open_memory(Sink& out, Append append, void* context);
// Precondition: `fd` is open for writing.
void open_file(Sink& out, int fd);

enum class Outcome {
  done,          // the whole output went to the sink
  n_refused,     // n is missing, unreadable or outside 2..100000; nothing was written
  k_refused,     // n is valid and k is missing, unreadable or outside 1..n; nothing was written
  read_failed,   // the input could not be read (`in.read_error`); nothing was written
  write_failed,  // the output could not be written (`out.write_error`)
};

// Reads n and k from `in`, checks n and then k, and writes the runs to `out`,
// which is flushed on return. On a refusal `reason` may say more (why a
// number could not be read); it is empty otherwise. Reads nothing after the
// byte that ends k.
Outcome run(Source& in, Sink& out, const char*& reason);

// Writes the output line for valid n and k to `out` and flushes it: the run
// number of positions 1 to n, separated by single blanks, then CR LF.
// Precondition: 2 <= n <= max_n and 1 <= k <= n.
void assign_runs(int n, int k, Sink& out);

}  // namespace haircut
