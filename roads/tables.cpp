// roads' six global tables, and the huge pages asked for them.
#include "tables.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tables {

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;
// Whole 2 MiB pages, so that the last table's page is not shared with other data.
constexpr std::size_t block_bytes = (count * entries * sizeof(std::int32_t) + huge_page - 1) / huge_page * huge_page;

// One page more than the block, so that an aligned block fits whatever
// address the loader gives; the part before the aligned start is never
// touched and costs no memory.
alignas(4096) std::int32_t storage[(block_bytes + huge_page) / sizeof(std::int32_t)];

std::int32_t* block() {
  const auto address = reinterpret_cast<std::uintptr_t>(storage);
  return storage + (huge_page - address % huge_page) % huge_page / sizeof(std::int32_t);
}

}  // namespace

std::int32_t* start(Table table) {
  return block() + static_cast<std::size_t>(table) * entries;
}

void use_huge_pages(std::int32_t entries_used) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Half a 2 MiB page of each table, or more.
  constexpr std::int32_t worth_it = huge_page / 2 / sizeof(std::int32_t);
  static bool asked = false;
  if (asked || entries_used < worth_it) return;
  asked = true;
  // A refusal (no transparent huge pages in this kernel, or turned off) leaves ordinary pages.
  (void)::madvise(block(), block_bytes, MADV_HUGEPAGE);
#else
  (void)entries_used;
#endif
}

}  // namespace tables
