// roads' disjoint-set forest: setting up its sets (find and unite are inline).
#include "dsu.h"

namespace dsu {

void Forest::reset(std::int32_t n) const {
  for (std::int32_t i = 1; i <= n; ++i) {
    parent[i] = i;
    rank[i] = 0;
  }
}

}  // namespace dsu
