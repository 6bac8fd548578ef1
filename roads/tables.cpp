// roads' six tables in one block mapped as the run starts, and the huge pages
// asked for them. The one call that maps it is the system's own: mmap on
// POSIX systems, VirtualAlloc on Windows.
#include "tables.h"

#include <cerrno>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace tables {

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;
// Whole 2 MiB pages, so that the last table's page is not shared with other data.
constexpr std::size_t block_bytes = (count * entries * sizeof(std::int32_t) + huge_page - 1) / huge_page * huge_page;
// Where the system does not put the block on a 2 MiB boundary, one page
// more, so that an aligned block fits; the part before the aligned start is
// never touched and costs no memory.
constexpr std::size_t mapped_bytes = block_bytes + huge_page;

std::int32_t* block = nullptr;

// The mapping, zero-filled, or null with `error` set.
void* map_pages(int& error) {
#if defined(_WIN32)
  void* pages = ::VirtualAlloc(nullptr, mapped_bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  // It fails for want of memory or of commit charge alone, with these sizes.
  if (pages == nullptr) error = ENOMEM;
  return pages;
#else
  // Recent 64-bit Linux kernels put a mapping of whole 2 MiB pages on a
  // 2 MiB boundary: there the block alone is mapped, which takes the least
  // address space; elsewhere it is mapped again with the page more.
  void* pages = ::mmap(nullptr, block_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) {
    error = errno;
    return nullptr;
  }
  if (reinterpret_cast<std::uintptr_t>(pages) % huge_page == 0) return pages;
  (void)::munmap(pages, block_bytes);
  pages = ::mmap(nullptr, mapped_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages != MAP_FAILED) return pages;
  error = errno;
  return nullptr;
#endif
}

}  // namespace

int map() {
  if (block != nullptr) return 0;
  int error = 0;
  void* const pages = map_pages(error);
  if (pages == nullptr) return error;
  const auto address = reinterpret_cast<std::uintptr_t>(pages);
  block = static_cast<std::int32_t*>(pages) + (huge_page - address % huge_page) % huge_page / sizeof(std::int32_t);
  return 0;
}

std::int32_t* start(Table table) {
  return block + static_cast<std::size_t>(table) * entries;
}

void use_huge_pages(std::int32_t entries_used) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Half a 2 MiB page of each table, or more.
  constexpr std::int32_t worth_it = huge_page / 2 / sizeof(std::int32_t);
  static bool asked = false;
  if (asked || entries_used < worth_it) return;
  asked = true;
  // A refusal (no transparent huge pages in this kernel, or turned off) leaves ordinary pages.
  (void)::madvise(block, block_bytes, MADV_HUGEPAGE);
#else
  (void)entries_used;
#endif
}

}  // namespace tables
