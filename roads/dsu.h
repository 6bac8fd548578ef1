// A disjoint-set forest over towns 1 to the build's capacity (400,000 unless
// ROADS_CAPACITY says otherwise): union by rank with full path compression,
// kept in two global tables.
#pragma once

#include <cstdint>

// The build sets it (CMake cache setting ROADS_CAPACITY), so that the program,
// its tests and its fuzzer never disagree on it.
#ifndef ROADS_CAPACITY
#error "ROADS_CAPACITY is not defined"
#endif

namespace dsu {

inline constexpr std::int32_t capacity = ROADS_CAPACITY;

// Indexed by town from 1; entry 0 is never used. Before the first operation
// the caller sets parent[i] = i and rank[i] = 0 for every town i it uses.
extern std::int32_t parent[capacity + 1];  // a town whose parent is itself is a root
extern std::int32_t rank[capacity + 1];    // a root's bound on the height below it

// The root of the set that holds x. Every town on the path from x to the root
// is left pointing straight at the root; no set changes.
// Precondition: 1 <= x <= capacity, and x is one of the towns the caller set up.
// Under union by rank a path has at most about log2(capacity) = 19 towns, but
// any forest the tables hold is walked without recursion.
std::int32_t find(std::int32_t x);

// Joins the sets of roots x and y. The root of the lower rank goes under the
// other; on equal ranks x goes under y and y's rank grows by one.
// Precondition: x and y are roots of two different sets.
void unite(std::int32_t x, std::int32_t y);

}  // namespace dsu
