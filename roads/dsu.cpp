#include "dsu.h"

namespace dsu {

std::int32_t parent[capacity + 1];
std::int32_t rank[capacity + 1];

std::int32_t find(std::int32_t x) {
  if (parent[x] == x) return x;
  parent[x] = find(parent[x]);
  return parent[x];
}

void unite(std::int32_t x, std::int32_t y) {
  if (rank[y] < rank[x]) {
    parent[y] = x;
    return;
  }
  parent[x] = y;
  if (rank[x] == rank[y]) ++rank[y];
}

}  // namespace dsu
