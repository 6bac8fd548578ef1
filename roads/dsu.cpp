#include "dsu.h"

namespace dsu {

std::int32_t parent[capacity + 1];
std::int32_t rank[capacity + 1];

std::int32_t find(std::int32_t x) {
  // Two walks instead of recursion: the first finds the root, the second
  // points every town on the way at it. The result is the same, and the stack
  // stays flat however long a path the tables hold.
  std::int32_t root = x;
  while (parent[root] != root) root = parent[root];
  while (parent[x] != root) {
    const std::int32_t next = parent[x];
    parent[x] = root;
    x = next;
  }
  return root;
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
