// The three programs as the tests that run them alike know them: each
// program's inputs for an answer of several writes, a refusal and a short
// answer. Needs BRIEF_PATH, HAIRCUT_PATH, ROADS_PATH and ROADS_CAPACITY.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace three_programs {

struct Program {
  const char* name;
  std::string path;
  std::string input;    // an input with an answer of several writes, where the program has them
  std::string refused;  // an input it refuses
  std::string small;    // an input with a short answer
};

inline std::string brief_input() {
  std::string message;
  while (message.size() < 9990) message += "http://abcdefghij/klm ";
  message.resize(9990);
  return "10000\n" + message + "\n";
}

// n and k give an answer of about 150 kB: three writes of haircut's buffer.
inline std::string haircut_input() { return "25000 25000\n"; }

// A chain of towns: an input of six reads and an answer of three writes,
// where roads' tables hold that many towns.
inline std::string roads_input() {
  constexpr int towns = ROADS_CAPACITY < 25000 ? ROADS_CAPACITY : 25000;
  std::string input = std::to_string(towns) + " " + std::to_string(towns - 1) + " 0\n";
  for (int i = 1; i < towns; ++i) input += std::to_string(i) + " " + std::to_string(i + 1) + " 0\n";
  return input;
}

inline std::vector<Program> programs() {
  return {
      {"brief", BRIEF_PATH, brief_input(), "0\nabc\n", "5\nab\n"},
      {"haircut", HAIRCUT_PATH, haircut_input(), "1 1\n", "10 3\n"},
      {"roads", ROADS_PATH, roads_input(), "x\n", "3 1 0\n2 3 0\n"},
  };
}

// An old output longer than any answer to the small inputs.
inline const std::string old_output = "an earlier answer, longer than any answer to the small inputs\n";

inline void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }
inline std::string program_name(const testing::TestParamInfo<Program>& info) { return info.param.name; }

}  // namespace three_programs
