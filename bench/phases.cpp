// phases [runs]: where roads' time goes. In the current folder, reads
// roads.in into the tables and runs the two passes over them, <runs> times
// in one process (30 by default), and prints the milliseconds each phase took
// on the first run, when the tables are touched for the first time, and the
// fastest and median of the later runs, when the tables and the input are in
// the caches. Process start-up and writing the answer are not in them.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "passes.h"
#include "read.h"
#include "tables.h"

namespace {

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// "first fastest median" of the times, the first being times[0].
void print(const char* phase, std::vector<double> times) {
  const double first = times[0];
  times.erase(times.begin());
  std::sort(times.begin(), times.end());
  std::printf("%s\t%.2f\t%.2f\t%.2f\n", phase, first, times[0], times[times.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  const long runs = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 30;
  if (argc > 2 || runs < 2) {
    std::fprintf(stderr, "usage: phases [runs, 2 or more]\n");
    return 2;
  }
  if (const int error = tables::map()) {
    std::fprintf(stderr, "phases: cannot map the tables: %s\n", std::strerror(error));
    return 1;
  }
  const int fd = ::open("roads.in", O_RDONLY);
  if (fd < 0) {
    std::perror("phases: roads.in");
    return 1;
  }
  static roads::Input in;
  std::vector<double> read_times, pass_times;
  for (long run = 0; run < runs; ++run) {
    if (::lseek(fd, 0, SEEK_SET) != 0) {
      std::perror("phases: roads.in");
      return 1;
    }
    roads::open_file(in, fd);
    roads::Network network;
    roads::Refusal refusal;
    const auto start = std::chrono::steady_clock::now();
    if (roads::read_network(in, network, refusal, roads::best_instruction_set()) != roads::Outcome::done) {
      std::fprintf(stderr, "phases: roads.in is not read whole\n");
      return 1;
    }
    read_times.push_back(milliseconds_since(start));
    const auto passes_start = std::chrono::steady_clock::now();
    roads::select_roads(network);
    pass_times.push_back(milliseconds_since(passes_start));
  }
  std::printf("phase\tfirst\tfastest\tmedian\n");
  print("read", read_times);
  print("passes", pass_times);
  return 0;
}
