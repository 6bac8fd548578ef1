// roads' two greedy passes over the tables: type 1 roads, then type 0 roads.
#include "passes.h"

#include <cstdint>
#include <initializer_list>

#include "dsu.h"
#include "tables.h"

namespace roads {

namespace {

// The forest's tables are larger than the core's own caches, and the passes
// visit them in random order, so finds wait for memory unless the entries are
// asked for early. The passes therefore go through the roads in blocks: the
// roads of a block that the pass may take are listed first (without a branch
// per road, since the types come in random order), then their towns' parent
// entries are prefetched two blocks ahead and the entries those point to
// (mostly the roots, after path compression) one block ahead, so that by the
// time a block's finds run, the walks mostly hit the cache.
constexpr std::int32_t block_size = 32;

struct Block {
  std::int32_t count = 0;
  std::int32_t road[block_size];
};

struct Roads {
  const std::int32_t* first_town = tables::start(tables::first_town);
  const std::int32_t* second_town = tables::start(tables::second_town);
  const std::int32_t* road_type = tables::start(tables::road_type);
  std::int32_t* taken_flag = tables::start(tables::taken_flag);
};

// Lists the roads of block `index` (roads 1 + index * block_size on, none
// past `road_count`) of the pass's type that join two different towns: only
// those have towns in 1..n.
void collect(const Roads& roads, std::int32_t type, std::int32_t index, std::int32_t road_count, Block& block) {
  const std::int32_t first = 1 + index * block_size;
  const std::int32_t end = road_count - first < block_size ? road_count + 1 : first + block_size;
  std::int32_t count = 0;
  for (std::int32_t i = first; i < end; ++i) {
    block.road[count] = i;
    count += (roads.road_type[i] == type) & (roads.first_town[i] != roads.second_town[i]);  // & rather than &&: no branch
  }
  block.count = count;
}

inline void prefetch(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// Inlined by force, as is prefetch_parents: GCC takes a function that does
// nothing but prefetch for one without effects, and drops its calls.
[[gnu::always_inline]] inline void prefetch_towns(const Roads& roads, const Block& block) {
  for (std::int32_t j = 0; j < block.count; ++j) {
    const std::int32_t i = block.road[j];
    prefetch(&dsu::parent[roads.first_town[i]]);
    prefetch(&dsu::parent[roads.second_town[i]]);
  }
}

// The towns' parent entries were asked for a block ago; now the entries they
// point to, and those roots' ranks, which unite reads.
[[gnu::always_inline]] inline void prefetch_parents(const Roads& roads, const Block& block) {
  for (std::int32_t j = 0; j < block.count; ++j) {
    const std::int32_t i = block.road[j];
    for (const std::int32_t town : {roads.first_town[i], roads.second_town[i]}) {
      const std::int32_t parent = dsu::parent[town];
      prefetch(&dsu::parent[parent]);
      prefetch(&dsu::rank[parent]);
    }
  }
}

// Runs `take` on every listed road of the pass's type in input order, with
// the blocks ahead prefetched, until it returns false (the pass is complete).
template <typename Take>
void pass(const Roads& roads, std::int32_t type, std::int32_t road_count, Take take) {
  Block blocks[3];  // the block being taken, and the two ahead of it
  const std::int32_t block_count = (road_count + block_size - 1) / block_size;
  auto start_block = [&](std::int32_t index) {
    Block& block = blocks[index % 3];
    collect(roads, type, index, road_count, block);
    prefetch_towns(roads, block);
  };
  start_block(0);
  if (block_count > 1) start_block(1);
  prefetch_parents(roads, blocks[0]);
  for (std::int32_t index = 0; index < block_count; ++index) {
    if (index + 2 < block_count) start_block(index + 2);
    if (index + 1 < block_count) prefetch_parents(roads, blocks[(index + 1) % 3]);
    const Block& block = blocks[index % 3];
    for (std::int32_t j = 0; j < block.count; ++j) {
      if (!take(block.road[j])) return;
    }
  }
}

}  // namespace

bool select_roads(const Network& network) {
  const Roads roads;
  for (std::int32_t i = 1; i <= network.towns; ++i) {
    dsu::parent[i] = i;
    dsu::rank[i] = 0;
  }
  // A tree over n towns has n - 1 roads; 64 bits keep n - 1 exact for any n.
  const std::int64_t tree_size = std::int64_t{network.towns} - 1;
  std::int32_t missing_type_1 = network.k;  // counts down as roads of type 1 are taken
  std::int64_t taken = 0;

  // First pass: roads of type 1 until k of them are taken. Once k are, no
  // later road can be taken in this pass.
  if (missing_type_1 > 0) {
    pass(roads, 1, network.roads, [&](std::int32_t i) {
      const std::int32_t x = dsu::find(roads.first_town[i]), y = dsu::find(roads.second_town[i]);
      if (x == y || taken + 1 > tree_size) return true;
      --missing_type_1;
      ++taken;
      dsu::unite(x, y);
      roads.taken_flag[i] = 1;
      return missing_type_1 > 0;
    });
  }
  // Second pass: roads of type 0 until the tree is complete.
  if (taken < tree_size) {
    pass(roads, 0, network.roads, [&](std::int32_t i) {
      const std::int32_t x = dsu::find(roads.first_town[i]), y = dsu::find(roads.second_town[i]);
      if (x == y) return true;
      ++taken;
      dsu::unite(x, y);
      roads.taken_flag[i] = 1;
      return taken < tree_size;
    });
  }
  return missing_type_1 <= 0 && taken == tree_size;
}

}  // namespace roads
