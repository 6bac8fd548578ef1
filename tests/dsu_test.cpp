// roads' disjoint-set forest, on its own: roots, ranks, path compression, and
// random unions held to a plain forest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "dsu.h"

namespace {

// A forest over 1..n in tables of its own, reset. The tables start out
// holding -1, so that what reset leaves in them is its own doing.
struct Tables {
  std::vector<std::int32_t> parent, rank;
  dsu::Forest forest;

  explicit Tables(std::int32_t n)
      : parent(static_cast<std::size_t>(n) + 1, -1), rank(static_cast<std::size_t>(n) + 1, -1), forest{parent.data(), rank.data()} {
    forest.reset(n);
  }
  Tables(const Tables&) = delete;  // the forest points into these tables
  Tables& operator=(const Tables&) = delete;

  std::int32_t& parent_of(std::int32_t x) { return parent[static_cast<std::size_t>(x)]; }
  std::int32_t& rank_of(std::int32_t x) { return rank[static_cast<std::size_t>(x)]; }

  // The root of x, found without changing any parent.
  std::int32_t root_of(std::int32_t x) {
    while (parent_of(x) != x) x = parent_of(x);
    return x;
  }

  std::int32_t depth_of(std::int32_t x) {
    std::int32_t depth = 0;
    for (; parent_of(x) != x; x = parent_of(x)) ++depth;
    return depth;
  }

  // Unites the sets of 1..n pairwise in rounds of doubling width, so that
  // equal ranks meet and the trees grow as high as union by rank lets them.
  void build_highest_trees(std::int32_t n) {
    for (std::int32_t width = 1; width < n; width *= 2) {
      for (std::int32_t i = 1; i + width <= n; i += 2 * width) forest.unite(root_of(i), root_of(i + width));
    }
  }
};

// Large enough that a find recursing once per element on a path through all
// of them would run out of any thread's usual stack.
constexpr std::int32_t large = 1000000;

TEST(Dsu, LoneTownIsItsOwnRoot) {
  Tables t(5);
  for (std::int32_t i = 1; i <= 5; ++i) EXPECT_EQ(t.forest.find(i), i);
  EXPECT_EQ(t.parent_of(3), 3);
  EXPECT_EQ(t.rank_of(3), 0);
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
    Tables t(2);
    t.rank_of(1) = c.rank_x;
    t.rank_of(2) = c.rank_y;
    t.forest.unite(1, 2);
    const std::int32_t other = 3 - c.root;
    EXPECT_EQ(t.parent_of(c.root), c.root) << c.rank_x << " " << c.rank_y;
    EXPECT_EQ(t.parent_of(other), c.root) << c.rank_x << " " << c.rank_y;
    EXPECT_EQ(t.rank_of(c.root), c.root_rank) << c.rank_x << " " << c.rank_y;
    EXPECT_EQ(t.rank_of(other), c.root == 1 ? c.rank_y : c.rank_x) << "a non-root's rank never changes";
  }
}

TEST(Dsu, FindPointsTheWholePathAtTheRoot) {
  Tables t(16);
  t.build_highest_trees(16);
  std::int32_t deepest = 1;
  for (std::int32_t i = 1; i <= 16; ++i) {
    if (t.depth_of(i) > t.depth_of(deepest)) deepest = i;
  }
  ASSERT_EQ(t.depth_of(deepest), 4);
  std::vector<std::int32_t> path;
  for (std::int32_t x = deepest; t.parent_of(x) != x; x = t.parent_of(x)) path.push_back(x);
  const std::int32_t root = t.root_of(deepest);
  const std::vector<std::int32_t> before = t.parent;

  EXPECT_EQ(t.forest.find(deepest), root);
  for (std::int32_t x : path) EXPECT_EQ(t.parent_of(x), root) << "town " << x;
  for (std::int32_t i = 1; i <= 16; ++i) {
    if (std::find(path.begin(), path.end(), i) == path.end()) {
      EXPECT_EQ(t.parent_of(i), before[static_cast<std::size_t>(i)]) << "town " << i << " is off the path";
    }
  }
}

// Union by rank keeps even the highest trees over many towns at
// floor(log2(n)) levels, and find flattens them.
TEST(Dsu, HighestTreesOverManyTowns) {
  const std::int32_t n = large;
  Tables t(n);
  t.build_highest_trees(n);
  std::int32_t highest = 0;
  for (std::int32_t i = 1; i <= n; ++i) highest = std::max(highest, t.depth_of(i));
  std::int32_t log2_n = 0;
  while ((std::int64_t{2} << log2_n) <= n) ++log2_n;
  EXPECT_EQ(highest, log2_n);
  const std::int32_t root = t.root_of(1);
  for (std::int32_t i = n; i >= 1; --i) ASSERT_EQ(t.forest.find(i), root) << "town " << i;
  for (std::int32_t i = 1; i <= n; ++i) ASSERT_EQ(t.parent_of(i), root) << "town " << i;
}

// A chain through many towns, laid straight into the table (unite never
// builds one): a find that recursed once per town would run out of stack.
TEST(Dsu, FindOnALongChain) {
  const std::int32_t n = large;
  Tables t(n);
  for (std::int32_t i = 1; i < n; ++i) t.parent_of(i) = i + 1;
  EXPECT_EQ(t.forest.find(1), n);
  for (std::int32_t i = 1; i <= n; ++i) ASSERT_EQ(t.parent_of(i), n) << "town " << i;
}

// Random finds and unions, held after every step to a plain forest that keeps
// each town's set number and renumbers a whole set on a union; and at the end
// of each round the invariants of union by rank: a town's rank is below its
// parent's, and a root of rank r holds at least 2^r towns.
TEST(Dsu, RandomUnionsAgreeWithAPlainForest) {
  constexpr std::int32_t n = 40;
  std::mt19937 random(33);  // fixed: the same steps on every run
  const auto any_town = [&] { return 1 + static_cast<std::int32_t>(random() % n); };
  for (int round = 0; round < 300; ++round) {
    Tables t(n);
    std::vector<std::int32_t> set(n + 1);
    for (std::int32_t i = 1; i <= n; ++i) set[static_cast<std::size_t>(i)] = i;
    const auto set_of = [&](std::int32_t x) -> std::int32_t& { return set[static_cast<std::size_t>(x)]; };
    for (int step = 0; step < 2 * n; ++step) {
      const std::int32_t a = any_town(), b = any_town();
      const std::int32_t x = t.forest.find(a), y = t.forest.find(b);
      ASSERT_EQ(x == y, set_of(a) == set_of(b)) << "round " << round << ", step " << step << ": towns " << a << " and " << b;
      ASSERT_EQ(t.parent_of(x), x) << "find gives a root";
      ASSERT_EQ(t.parent_of(a), x) << "find leaves the town pointing at its root";
      if (x == y) continue;
      t.forest.unite(x, y);
      const std::int32_t root = t.root_of(x);
      ASSERT_TRUE(root == x || root == y) << "one of the two roots stays a root";
      ASSERT_EQ(t.root_of(y), root);
      const std::int32_t joined = set_of(b);
      for (std::int32_t i = 1; i <= n; ++i) {
        if (set_of(i) == joined) set_of(i) = set_of(a);
      }
    }
    for (std::int32_t i = 1; i <= n; ++i) {
      for (std::int32_t j = 1; j <= n; ++j) {
        ASSERT_EQ(t.root_of(i) == t.root_of(j), set_of(i) == set_of(j)) << "round " << round << ": towns " << i << " and " << j;
      }
      if (t.parent_of(i) != i) {
        ASSERT_LT(t.rank_of(i), t.rank_of(t.parent_of(i))) << "round " << round << ": town " << i;
      } else {
        const auto size = std::count(set.begin() + 1, set.end(), set_of(i));
        ASSERT_GE(size, std::int64_t{1} << t.rank_of(i)) << "round " << round << ": root " << i;
      }
    }
  }
}

}  // namespace
