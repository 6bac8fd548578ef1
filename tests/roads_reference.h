// What roads answers, stated plainly for the tests to hold the program to:
// the whole input in one string, read one number at a time from the front,
// and a forest without ranks or path compression. It shares no code with
// roads and has no buffers, blocks or vector paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace roads_reference {

struct Road {
  std::int64_t first = 0, second = 0, type = 0;
};

// roads.in as read by the input's rules, or the first reason to refuse it:
// a run of bytes that is no number, n or m above the capacity, or a road of
// type 0 or 1 between two different towns that names a town outside 1..n.
struct Network {
  std::int64_t n = 0, m = 0, k = 0;
  std::vector<Road> roads;  // roads 1 to m, as read; those after a refused one are missing
  bool refused = false;
  std::int64_t refusal_line = 0;  // the line of roads.in, from 1
  std::string refusal;            // what is wrong there
};

Network read(const std::string& input, std::int64_t capacity);

// What a run of roads leaves: roads.out's bytes, the exit status and the
// standard-error line (empty when none).
struct Answer {
  std::string output;
  int status = 0;
  std::string error;
};

// The answer of a roads built with `capacity` for an input file `input`.
Answer answer(const std::string& input, std::int64_t capacity);

}  // namespace roads_reference
