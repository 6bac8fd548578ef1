// roads' disjoint-set forest, in-process: roots, ranks and path compression.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dsu.h"

namespace {

void make_sets(std::int32_t n) {
  for (std::int32_t i = 1; i <= n; ++i) {
    dsu::parent[i] = i;
    dsu::rank[i] = 0;
  }
}

// The root of x, found without changing any parent.
std::int32_t root_of(std::int32_t x) {
  while (dsu::parent[x] != x) x = dsu::parent[x];
  return x;
}

std::int32_t depth_of(std::int32_t x) {
  std::int32_t depth = 0;
  for (; dsu::parent[x] != x; x = dsu::parent[x]) ++depth;
  return depth;
}

// Unites the sets of 1..n pairwise in rounds of doubling width, so that equal
// ranks meet and the trees grow as high as union by rank lets them.
void build_highest_trees(std::int32_t n) {
  for (std::int32_t width = 1; width < n; width *= 2) {
    for (std::int32_t i = 1; i + width <= n; i += 2 * width) dsu::unite(root_of(i), root_of(i + width));
  }
}

TEST(Dsu, LoneTownIsItsOwnRoot) {
  make_sets(5);
  for (std::int32_t i = 1; i <= 5; ++i) EXPECT_EQ(dsu::find(i), i);
  EXPECT_EQ(dsu::parent[3], 3);
  EXPECT_EQ(dsu::rank[3], 0);
}

TEST(Dsu, UniteByRank) {
  struct Case {
    std::int32_t rank_x, rank_y;
    std::int32_t root;       // 1 for x, 2 for y
    std::int32_t root_rank;  // afterwards
  };
  const Case cases[] = {
      {0, 0, 2, 1},  // equal: the first root goes under the second, whose rank grows
      {3, 3, 2, 4},
      {2, 1, 1, 2},  // x higher: x stays the root
      {1, 2, 2, 2},  // y higher: y becomes the root
  };
  for (const Case& c : cases) {
    make_sets(2);
    dsu::rank[1] = c.rank_x;
    dsu::rank[2] = c.rank_y;
    dsu::unite(1, 2);
    const std::int32_t other = 3 - c.root;
    EXPECT_EQ(dsu::parent[c.root], c.root) << c.rank_x << " " << c.rank_y;
    EXPECT_EQ(dsu::parent[other], c.root) << c.rank_x << " " << c.rank_y;
    EXPECT_EQ(dsu::rank[c.root], c.root_rank) << c.rank_x << " " << c.rank_y;
    EXPECT_EQ(dsu::rank[other], c.root == 1 ? c.rank_y : c.rank_x) << "a non-root's rank never changes";
  }
}

TEST(Dsu, FindPointsTheWholePathAtTheRoot) {
  make_sets(16);
  build_highest_trees(16);
  std::int32_t deepest = 1;
  for (std::int32_t i = 1; i <= 16; ++i) {
    if (depth_of(i) > depth_of(deepest)) deepest = i;
  }
  ASSERT_EQ(depth_of(deepest), 4);
  std::vector<std::int32_t> path;
  for (std::int32_t x = deepest; dsu::parent[x] != x; x = dsu::parent[x]) path.push_back(x);
  const std::int32_t root = root_of(deepest);
  const std::vector<std::int32_t> before(dsu::parent + 1, dsu::parent + 17);

  EXPECT_EQ(dsu::find(deepest), root);
  for (std::int32_t x : path) EXPECT_EQ(dsu::parent[x], root) << "town " << x;
  for (std::int32_t i = 1; i <= 16; ++i) {
    bool on_path = false;
    for (std::int32_t x : path) on_path = on_path || x == i;
    if (!on_path) {
      EXPECT_EQ(dsu::parent[i], before[static_cast<std::size_t>(i - 1)]) << "town " << i << " is off the path";
    }
  }
}

// Union by rank keeps even the highest trees over the whole capacity at
// floor(log2(capacity)) levels, and find flattens them.
TEST(Dsu, HighestTreesOverTheWholeCapacity) {
  const std::int32_t n = dsu::capacity;
  make_sets(n);
  build_highest_trees(n);
  std::int32_t highest = 0;
  for (std::int32_t i = 1; i <= n; ++i) highest = std::max(highest, depth_of(i));
  std::int32_t log2_n = 0;
  while ((std::int64_t{2} << log2_n) <= n) ++log2_n;
  EXPECT_EQ(highest, log2_n);
  const std::int32_t root = root_of(1);
  for (std::int32_t i = n; i >= 1; --i) ASSERT_EQ(dsu::find(i), root) << "town " << i;
  for (std::int32_t i = 1; i <= n; ++i) ASSERT_EQ(dsu::parent[i], root) << "town " << i;
}

// A chain through the whole capacity, laid straight into the table (unite
// never builds one): a find that recursed once per town would run out of stack.
TEST(Dsu, FindOnAChainOfTheWholeCapacity) {
  const std::int32_t n = dsu::capacity;
  make_sets(n);
  for (std::int32_t i = 1; i < n; ++i) dsu::parent[i] = i + 1;
  EXPECT_EQ(dsu::find(1), n);
  for (std::int32_t i = 1; i <= n; ++i) ASSERT_EQ(dsu::parent[i], n) << "town " << i;
}

}  // namespace
