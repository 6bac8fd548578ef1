// A disjoint-set forest over elements 1 to n: union by rank with full path
// compression, in two tables that the caller owns and hands over.
//
// Preconditions, for every use:
// - `parent` and `rank` each hold n + 1 entries (entry 0 is never used) and
//   outlive the forest, and n is at most INT32_MAX - 1;
// - reset(n) has run before the first find or unite;
// - every element given lies in 1..n;
// - unite is given two roots of different sets (as find returns them).
//
// The forest is two pointers and asks for no memory: copies of it share the
// tables.
#pragma once

#include <cstdint>

namespace dsu {

struct Forest {
  std::int32_t* parent;  // an element whose parent is itself is a root
  std::int32_t* rank;    // a root's bound on the height below it

  // Makes every element of 1..n a set of its own.
  void reset(std::int32_t n) const;

  // The root of the set that holds x. Every element on the path from x to the
  // root is left pointing straight at the root; no set changes. Under union
  // by rank a path over n elements is at most log2(n) steps long, but any
  // forest the tables hold is walked without recursion. Inline: roads' passes
  // call it twice a road, and most calls end at the first or second element.
  std::int32_t find(std::int32_t x) const {
    // Most elements are roots or point straight at their root, which one test
    // tells (and the walks would change nothing): this saves a branch that
    // goes either way at random.
    const std::int32_t up = parent[x];
    if (parent[up] == up) return up;
    // Two walks instead of recursion: the first finds the root, the second
    // points every element on the way at it. The result is the same, and the
    // stack stays flat however long a path the tables hold.
    std::int32_t root = up;
    while (parent[root] != root) root = parent[root];
    while (parent[x] != root) {
      const std::int32_t next = parent[x];
      parent[x] = root;
      x = next;
    }
    return root;
  }

  // Joins the sets of roots x and y. The root of the lower rank goes under
  // the other; on equal ranks x goes under y and y's rank grows by one.
  // Inline and without branches (the ranks compare at random): both roots are
  // written, the new root's entry with the value it has, and y's rank, which
  // grows only on equal ranks, when y is the new root.
  void unite(std::int32_t x, std::int32_t y) const {
    const std::int32_t rank_x = rank[x], rank_y = rank[y];
    const std::int32_t root = rank_y < rank_x ? x : y;
    parent[x] = root;
    parent[y] = root;
    rank[y] = rank_y + (rank_x == rank_y);
  }
};

}  // namespace dsu
