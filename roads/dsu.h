// A disjoint-set forest over towns 1 to the build's capacity (400,000 unless
// ROADS_CAPACITY says otherwise): union by rank with full path compression,
// kept in two global tables.
#pragma once

#include <cstdint>

#include "tables.h"

namespace dsu {

inline constexpr std::int32_t capacity = tables::capacity;

// Indexed by town from 1; entry 0 is never used. Before the first operation
// the caller sets parent[i] = i and rank[i] = 0 for every town i it uses.
extern std::int32_t* const parent;  // a town whose parent is itself is a root
extern std::int32_t* const rank;    // a root's bound on the height below it

// The root of the set that holds x. Every town on the path from x to the root
// is left pointing straight at the root; no set changes.
// Precondition: 1 <= x <= capacity, and x is one of the towns the caller set up.
// Under union by rank a path has at most about log2(capacity) = 19 towns, but
// any forest the tables hold is walked without recursion. Inline: the passes
// call it twice a road, and most calls end at the first or second town.
inline std::int32_t find(std::int32_t x) {
  // Most towns are roots or point straight at their root, which one test
  // tells (and the walks would change nothing): this saves a branch that
  // goes either way at random.
  const std::int32_t up = parent[x];
  if (parent[up] == up) return up;
  // Two walks instead of recursion: the first finds the root, the second
  // points every town on the way at it. The result is the same, and the stack
  // stays flat however long a path the tables hold.
  std::int32_t root = up;
  while (parent[root] != root) root = parent[root];
  while (parent[x] != root) {
    const std::int32_t next = parent[x];
    parent[x] = root;
    x = next;
  }
  return root;
}

// Joins the sets of roots x and y. The root of the lower rank goes under the
// other; on equal ranks x goes under y and y's rank grows by one.
// Precondition: x and y are roots of two different sets.
// Inline and without branches (the ranks compare at random): both roots are
// written, the new root's entry with the value it has, and y's rank, which
// grows only on equal ranks, when y is the new root.
inline void unite(std::int32_t x, std::int32_t y) {
  const std::int32_t rank_x = rank[x], rank_y = rank[y];
  const std::int32_t root = rank_y < rank_x ? x : y;
  parent[x] = root;
  parent[y] = root;
  rank[y] = rank_y + (rank_x == rank_y);
}

}  // namespace dsu
