// alternate <runs> <program A> <program B>: runs A and B one after the other,
// <runs> times each, in the current folder (after 5 warm-up runs of each),
// and prints their median and slowest times in milliseconds and in how many
// of the pairs B was the faster. Each pair runs close together in time, so a change in
// the machine's speed falls on both, and the order within a pair alternates.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

// The wall time of one run, in milliseconds; a negative time when it fails.
double run(const char* program) {
  char* argv[] = {const_cast<char*>(program), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
  int status;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const std::size_t half = times.size() / 2;
  return times.size() % 2 ? times[half] : (times[half - 1] + times[half]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const long runs = argc == 4 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (runs < 1) {
    std::fprintf(stderr, "usage: alternate <runs> <program A> <program B>\n");
    return 2;
  }
  const char* const a = argv[2];
  const char* const b = argv[3];
  std::vector<double> times_a, times_b;
  long b_faster = 0;
  for (long i = -5; i < runs; ++i) {
    const bool a_first = i % 2 == 0;
    const double first = run(a_first ? a : b);
    const double second = run(a_first ? b : a);
    if (first < 0 || second < 0) {
      std::fprintf(stderr, "alternate: a run of %s or %s failed\n", a, b);
      return 1;
    }
    if (i < 0) continue;
    const double time_a = a_first ? first : second, time_b = a_first ? second : first;
    times_a.push_back(time_a);
    times_b.push_back(time_b);
    b_faster += time_b < time_a;
  }
  std::printf("A %.2f ms, B %.2f ms (medians); slowest A %.2f ms, B %.2f ms; B faster in %ld of %ld pairs\n", median(times_a),
              median(times_b), *std::max_element(times_a.begin(), times_a.end()), *std::max_element(times_b.begin(), times_b.end()),
              b_faster, runs);
  return 0;
}
