// haircut: cuts the positions 1 to n, standing in a circle, into k runs of
// consecutive positions and gives every position the number of its run.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace haircut {

inline constexpr const char* input_name = "haircut.in";
inline constexpr const char* output_name = "haircut.out";
inline constexpr const char* n_condition = "2 <= n && n <= 100000";
inline constexpr const char* k_condition = "1 <= k && k <= n";
inline constexpr int max_n = 100000;

// A byte source over memory or a file, read in fixed-size chunks so that
// memory stays bounded whatever the input's size.
struct Source {
  std::FILE* file = nullptr;  // null: the bytes in [next, end) are all there is
  const unsigned char* next = nullptr;
  const unsigned char* end = nullptr;
  bool ended = false;         // a byte 26 or the end of the input was reached
  int read_error = 0;         // errno of a failed read, 0 otherwise
  unsigned char buffer[1 << 14];
};

// Precondition: `data` outlives the source.
void open_memory(Source& in, const void* data, std::size_t size);
// Precondition: `file` is open for reading in binary mode.
void open_file(Source& in, std::FILE* file);

enum class Outcome {
  done,         // `output` holds the whole output file
  n_refused,    // n is missing, unreadable or outside 2..100000
  k_refused,    // n is valid and k is missing, unreadable or outside 1..n
  read_failed,  // the input could not be read; `in.read_error` says why
};

// Reads n and k from `in`, checks n and then k, and lays the runs. On a
// refusal `reason` may say more (why a number could not be read). Reads
// nothing after the byte that ends k.
Outcome run(Source& in, std::string& output, std::string& reason);

// The output line for valid n and k: the run number of positions 1 to n,
// separated by single blanks, then CR LF.
// Precondition: 2 <= n <= max_n and 1 <= k <= n.
std::string assign_runs(int n, int k);

}  // namespace haircut
