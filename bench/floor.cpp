// floor <name> <bytes>: the least any of the programs must do. Reads
// <name>.in through to its end in fixed-size chunks and writes <bytes> bytes
// to <name>.out, both through a buffer the size of roads' output buffer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../roads/sink.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor <name> <bytes>\n");
    return 2;
  }
  const std::string name = argv[1];
  unsigned long long left = std::strtoull(argv[2], nullptr, 10);
  static char buffer[roads::Sink::chunk];

  std::FILE* out = std::fopen((name + ".out").c_str(), "wb");
  std::FILE* in = std::fopen((name + ".in").c_str(), "rb");
  if (out == nullptr || in == nullptr) return 1;
  std::setvbuf(out, nullptr, _IONBF, 0);
  while (std::fread(buffer, 1, sizeof buffer, in) == sizeof buffer) {
  }
  std::fclose(in);

  // Only as many bytes as one write takes: a short answer fills no more.
  std::memset(buffer, '0', left < sizeof buffer ? static_cast<std::size_t>(left) : sizeof buffer);
  while (left > 0) {
    const std::size_t chunk = left < sizeof buffer ? static_cast<std::size_t>(left) : sizeof buffer;
    if (std::fwrite(buffer, 1, chunk, out) != chunk) return 1;
    left -= chunk;
  }
  if (std::fclose(out) != 0) return 1;
  return 0;
}
