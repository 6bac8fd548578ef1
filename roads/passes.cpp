// roads' two greedy passes over the tables: type 1 roads, then type 0 roads.
#include "passes.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "dsu.h"
#include "tables.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#define ROADS_X86_64 1
#endif

namespace roads {

namespace {

// The passes go through the roads in blocks of 32. For each block, a mask
// first tells which of its roads the pass may take at all: those of its type
// that join two different towns (only those have towns in 1..n). It is made
// without a branch per road, since the types come in random order, and with
// vector compares where the processor has them. The forest's tables are
// larger than the core's own caches and the finds visit them in random
// order, so the towns' parent entries of the roads in a block's mask are
// asked for two blocks before its finds run, and the entries those point to
// (mostly the roots, after path compression) one block before, so that the
// finds mostly hit the cache. The second step pays off once the tables are
// far larger than the caches (millions of towns); below, it neither gains nor
// costs.
constexpr std::int32_t block_size = 32;

struct Roads {
  const std::int32_t* first_town = tables::start(tables::first_town);
  const std::int32_t* second_town = tables::start(tables::second_town);
  const std::int32_t* road_type = tables::start(tables::road_type);
  std::int32_t* taken_flag = tables::start(tables::taken_flag);
};

// Bit j of the block mask from road `first`: road first + j, below `end`, is
// of `type` and joins two different towns.
using BlockMask = std::uint32_t (*)(const Roads& roads, std::int32_t type, std::int32_t first, std::int32_t end);

std::uint32_t plain_mask(const Roads& roads, std::int32_t type, std::int32_t first, std::int32_t end) {
  const std::int32_t count = end - first < block_size ? end - first : block_size;
  std::uint32_t mask = 0;
  for (std::int32_t j = 0; j < count; ++j) {
    const std::int32_t i = first + j;
    // & rather than &&: no branch.
    const bool may_take = (roads.road_type[i] == type) & (roads.first_town[i] != roads.second_town[i]);
    mask |= std::uint32_t{may_take} << j;
  }
  return mask;
}

#if defined(ROADS_X86_64)
// Four roads a compare, with SSE2 (in every x86-64 processor). The last
// block, which may be short, is left to the plain mask, so that no load
// reaches past the tables.
std::uint32_t sse2_mask(const Roads& roads, std::int32_t type, std::int32_t first, std::int32_t end) {
  if (end - first < block_size) return plain_mask(roads, type, first, end);
  const __m128i wanted = _mm_set1_epi32(type);
  std::uint32_t mask = 0;
  for (std::int32_t j = 0; j < block_size; j += 4) {
    const auto load = [&](const std::int32_t* table) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + first + j)); };
    const __m128i of_type = _mm_cmpeq_epi32(load(roads.road_type), wanted);
    const __m128i one_town = _mm_cmpeq_epi32(load(roads.first_town), load(roads.second_town));
    const int four = _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(one_town, of_type)));
    mask |= static_cast<std::uint32_t>(four) << j;
  }
  return mask;
}
#else
constexpr BlockMask sse2_mask = plain_mask;
#endif

inline void prefetch(const void* address) { __builtin_prefetch(address); }

inline std::int32_t lowest_bit(std::uint32_t mask) { return __builtin_ctz(mask); }

// Inlined by force, as is prefetch_parents: GCC takes a function that does
// nothing but prefetch for one without effects, and drops its calls.
[[gnu::always_inline]] inline void prefetch_towns(const Roads& roads, const dsu::Forest& forest, std::int32_t first, std::uint32_t mask) {
  for (; mask != 0; mask &= mask - 1) {
    const std::int32_t i = first + lowest_bit(mask);
    prefetch(&forest.parent[roads.first_town[i]]);
    prefetch(&forest.parent[roads.second_town[i]]);
  }
}

// The towns' parent entries were asked for a block ago; now the entries they
// point to, and those roots' ranks, which unite reads.
[[gnu::always_inline]] inline void prefetch_parents(const Roads& roads, const dsu::Forest& forest, std::int32_t first, std::uint32_t mask) {
  for (; mask != 0; mask &= mask - 1) {
    const std::int32_t i = first + lowest_bit(mask);
    for (const std::int32_t town : {roads.first_town[i], roads.second_town[i]}) {
      const std::int32_t parent = forest.parent[town];
      prefetch(&forest.parent[parent]);
      prefetch(&forest.rank[parent]);
    }
  }
}

// Runs `take` on every road of the pass's type that joins two different
// towns, in input order, with the blocks ahead prefetched, until it returns
// false (the pass is complete). Inlined by force, so that what `take`
// counts stays in registers.
template <BlockMask block_mask, typename Take>
[[gnu::always_inline]] inline void pass(const Roads& roads, const dsu::Forest& forest, std::int32_t type, std::int32_t road_count, Take take) {
  std::uint32_t masks[3];  // the block being taken, and the two ahead of it
  const std::int32_t block_count = (road_count + block_size - 1) / block_size;
  const auto start_block = [&](std::int32_t index) {
    const std::int32_t first = 1 + index * block_size;
    const std::uint32_t mask = block_mask(roads, type, first, road_count + 1);
    masks[index % 3] = mask;
    prefetch_towns(roads, forest, first, mask);
  };
  start_block(0);
  if (block_count > 1) start_block(1);
  prefetch_parents(roads, forest, 1, masks[0]);
  for (std::int32_t index = 0; index < block_count; ++index) {
    if (index + 2 < block_count) start_block(index + 2);
    if (index + 1 < block_count) prefetch_parents(roads, forest, 1 + (index + 1) * block_size, masks[(index + 1) % 3]);
    const std::int32_t first = 1 + index * block_size;
    for (std::uint32_t mask = masks[index % 3]; mask != 0; mask &= mask - 1) {
      if (!take(first + lowest_bit(mask))) return;
    }
  }
}

template <BlockMask block_mask>
bool select_roads(const Network& network) {
  const Roads roads;
  // A tree over n towns has n - 1 roads; 64 bits keep n - 1 exact for any n.
  const std::int64_t tree_size = std::int64_t{network.towns} - 1;

  // The roads that each pass could take at all. Where the first pass cannot
  // find k, or k of type 1 with every one of type 0 make fewer than n - 1,
  // no tree can come out, and the passes need not run.
  std::int32_t type_1_count = 0, type_0_count = 0;
  for (std::int32_t i = 1; i <= network.roads; ++i) {
    const bool joins_two = roads.first_town[i] != roads.second_town[i];
    type_1_count += joins_two & (roads.road_type[i] == 1);
    type_0_count += joins_two & (roads.road_type[i] == 0);
  }
  const std::int64_t most_type_1 = network.k > 0 ? network.k : 0;
  if (network.k > type_1_count || most_type_1 + type_0_count < tree_size) return false;

  const dsu::Forest forest{tables::start(tables::parent), tables::start(tables::rank)};
  forest.reset(network.towns);
  // Cleared only now: with the answer -1 from the counts, the table is never
  // touched.
  if (network.roads > 0) std::memset(roads.taken_flag + 1, 0, static_cast<std::size_t>(network.roads) * sizeof *roads.taken_flag);
  std::int32_t missing_type_1 = network.k;  // counts down as roads of type 1 are taken
  std::int64_t taken = 0;
  // Takes road i if its towns are not yet joined.
  const auto take_if_apart = [&](std::int32_t i) {
    const std::int32_t x = forest.find(roads.first_town[i]), y = forest.find(roads.second_town[i]);
    if (x == y) return false;
    forest.unite(x, y);
    roads.taken_flag[i] = 1;
    ++taken;
    return true;
  };

  // First pass: roads of type 1 until k of them are taken. Once k are, no
  // later road can be taken in this pass; once the tree is complete, no
  // later road joins two sets.
  if (missing_type_1 > 0) {
    pass<block_mask>(roads, forest, 1, network.roads, [&](std::int32_t i) {
      if (take_if_apart(i)) --missing_type_1;
      return missing_type_1 > 0 && taken < tree_size;
    });
  }
  if (missing_type_1 > 0) return false;
  // Second pass: roads of type 0 until the tree is complete.
  if (taken < tree_size) {
    pass<block_mask>(roads, forest, 0, network.roads, [&](std::int32_t i) {
      take_if_apart(i);
      return taken < tree_size;
    });
  }
  return taken == tree_size;
}

}  // namespace

bool select_roads(const Network& network, InstructionSet instructions) {
  if (instructions != InstructionSet::plain && available(instructions)) return select_roads<sse2_mask>(network);
  return select_roads<plain_mask>(network);
}

}  // namespace roads
