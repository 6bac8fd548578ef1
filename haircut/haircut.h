// haircut: cuts the positions 1 to n, standing in a circle, into k runs of
// consecutive positions and gives every position the number of its run.
#pragma once

#include "sink.h"
#include "stream.h"

namespace haircut {

inline constexpr const char* input_name = "haircut.in";
inline constexpr const char* output_name = "haircut.out";
inline constexpr const char* n_condition = "2 <= n && n <= 100000";
inline constexpr const char* k_condition = "1 <= k && k <= n";
inline constexpr int max_n = 100000;

// Reads n and k from `in`, checks n and then k, and writes the runs to `out`,
// which is flushed on return. A refusal fills `refusal`: n_condition when n
// is missing, unreadable (the reason says why) or outside 2..100000;
// k_condition when n is valid and k is missing, unreadable or outside 1..n.
// Reads nothing after the byte that ends k.
Outcome run(Source& in, Sink& out, Refusal& refusal);

// Writes the output line for valid n and k to `out` and flushes it: the run
// number of positions 1 to n, separated by single blanks, then CR LF.
// Precondition: 2 <= n <= max_n and 1 <= k <= n.
void assign_runs(int n, int k, Sink& out);

}  // namespace haircut
