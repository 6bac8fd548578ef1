// The two greedy passes over the roads read into the tables.
#pragma once

#include "read.h"

namespace roads {

// Sets up the forest for towns 1 to n, then takes roads of type 1 in input
// order until k are taken, then roads of type 0 until the tree is complete,
// each pass skipping a road whose towns are already joined; marks each road
// taken in the taken flag table. True when k roads of type 1 were taken and
// the roads taken join all n towns. Where the roads' count of each type
// already rules that out, the passes do not run and no road is marked.
// `path` picks how the roads of a pass's type are found (tests run each);
// the answer is the same for all.
bool select_roads(const Network& network, Path path = best_path());

}  // namespace roads
