// roads: picks roads out of a road network in two greedy passes, so that they
// join all towns into one tree with exactly k roads of type 1 among them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "read.h"
#include "sink.h"
#include "tables.h"

namespace roads {

inline constexpr const char* input_name = "roads.in";
inline constexpr const char* output_name = "roads.out";
inline constexpr std::int32_t capacity = tables::capacity;  // towns and roads alike

// Reads the network from `in`, selects the roads and writes the answer to
// `out`, which is flushed on return. Reads nothing after the byte that ends
// the m-th road's type (k's, when m is at most 0). All state is set up afresh,
// so runs may follow one another in one process. `instructions` picks how lines are
// read (tests run each); the output is the same for all.
Outcome run(Input& in, Sink& out, Refusal& refusal, InstructionSet instructions = best_instruction_set());

}  // namespace roads
