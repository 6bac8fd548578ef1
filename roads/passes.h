// The two greedy passes over the roads read into the tables.
#pragma once

#include "read.h"

namespace roads {

// Sets up the forest for towns 1 to n and clears the taken flags of roads 1
// to m, then takes roads of type 1 in input order until k are taken, then
// roads of type 0 until the tree is complete, each pass skipping a road whose
// towns are already joined, and marks each road taken in the taken flag
// table. True when k roads of type 1 were taken and the roads taken join all
// n towns. Where the roads' count of each type already rules that out, it
// returns false at once, and neither the forest nor the flags are touched.
// `instructions` picks how the roads of a pass's type are found (tests run each);
// the answer is the same for all.
bool select_roads(const Network& network, InstructionSet instructions = best_instruction_set());

}  // namespace roads
