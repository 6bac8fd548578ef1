// The six tables of roads, each of capacity + 1 signed 32-bit entries (entry 0
// is never used): parent and rank of the forest, indexed by town, and first
// town, second town, type and taken flag, indexed by road.
#pragma once

#include <cstddef>
#include <cstdint>

// The build sets it (CMake cache setting ROADS_CAPACITY), so that the program,
// its tests and its fuzzer never disagree on it.
#ifndef ROADS_CAPACITY
#error "ROADS_CAPACITY is not defined"
#endif

namespace tables {

inline constexpr std::int32_t capacity = ROADS_CAPACITY;  // towns and roads alike
inline constexpr std::size_t entries = std::size_t{capacity} + 1;

enum Table { parent, rank, first_town, second_town, road_type, taken_flag, count };

// Maps the block that holds the six tables, one after another from a 2 MiB
// boundary, zero-filled: 0, or the errno value that says why the system
// would not. Called once, as the run starts, so that a run that has started
// asks for no memory, and a tight address space ends it with a line of its
// own rather than as it loads; later calls do nothing.
int map();

// The first entry of a table, once the block is mapped.
std::int32_t* start(Table table);

// Asks the system to back the block with 2 MiB pages when the tables will be
// touched over much of their length (`entries_used`, the larger of n and m):
// one page fault instead of 512 per 2 MiB on the first touch, which on a new
// process costs more than all the reading. For a small network a whole 2 MiB
// page would be cleared for each table's few entries, which costs more than
// the faults it saves. Quietly does nothing where the system says no. Call it
// before the tables are first touched; later calls do nothing.
void use_huge_pages(std::int32_t entries_used);

}  // namespace tables
