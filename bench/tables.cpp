// tables: writes one entry in every page of six tables the size of roads'
// (400,001 signed 32-bit entries each), then ends. Its time is what the first
// touch of that memory costs on this machine, below which roads cannot go.
#include <cstdint>
#include <unistd.h>

namespace {
std::int32_t tables[6][400001];
}

int main() {
  const long page = sysconf(_SC_PAGESIZE);
  const std::size_t step = page > 0 ? static_cast<std::size_t>(page) / sizeof(std::int32_t) : 1024;
  for (auto& table : tables) {
    for (std::size_t i = 0; i < sizeof table / sizeof table[0]; i += step) table[i] = 1;
  }
  // Read one entry back, so the writes cannot be dropped.
  return tables[5][0] == 1 ? 0 : 1;
}
