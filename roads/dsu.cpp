// roads' disjoint-set forest: find with path compression, unite by rank.
#include "dsu.h"

namespace dsu {

std::int32_t* const parent = tables::start(tables::parent);
std::int32_t* const rank = tables::start(tables::rank);

}  // namespace dsu
