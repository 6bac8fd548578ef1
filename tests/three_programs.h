// The three programs as the tests that run them alike know them: their
// inputs, answers and lines, once. Needs BRIEF_PATH, HAIRCUT_PATH,
// ROADS_PATH and ROADS_CAPACITY.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace three_programs {

struct Program {
  const char* name;
  std::string path;
  std::string small, small_answer;  // an input with a short answer, a few bytes each
  std::string input;                // an input with an answer of several writes, where the program has them
  // An answer of well over a kilobyte (a megabyte for roads and haircut),
  // made on a test's first call and kept: GoogleTest copies the parameters
  // many times over while it registers the tests, in every test process,
  // which under an emulator took seconds a process when they were strings.
  const std::string& (*large_input)();
  const std::string& (*large_answer)();
  std::string refused, refused_line;  // an input it refuses, and the line that says so
  std::string cannot_open;            // the line for an input that cannot be opened, before the reason
  std::string after_reason;           // and after it
  // The line of a run that started under an address space too tight for the
  // memory it maps as it starts (roads' tables), empty for a program that maps none.
  std::string cannot_map;
  // Inputs whose answers take each of the program's output forms, for the
  // runs whose output cannot be created or written.
  std::vector<std::string> output_forms;
  // A valid input in a file past 4 GiB: `start`, zero bytes, `end`; and its
  // answer. brief reads nothing after the message line, nor haircut after k,
  // so those two end in the zero bytes. roads takes zero bytes as
  // separators: its last roads come after them, so that it reads the whole
  // file.
  std::string large_file_start, large_file_end, large_file_answer;
};

// brief's message of 9990 bytes, links and blanks.
inline std::string brief_long_message() {
  std::string message;
  while (message.size() < 9990) message += "http://abcdefghij/klm ";
  message.resize(9990);
  return message;
}

// A chain of n towns, where every road is taken, and its answer.
inline std::string roads_chain(int n) {
  std::string input = std::to_string(n) + " " + std::to_string(n - 1) + " 0\n";
  for (int i = 1; i < n; ++i) input += std::to_string(i) + " " + std::to_string(i + 1) + " 0\n";
  return input;
}
inline std::string roads_chain_answer(int n) {
  std::string answer;
  for (int i = 1; i < n; ++i) answer += std::to_string(i) + " ";
  return answer;
}

// A chain as long as roads' tables allow, up to `towns`.
constexpr int roads_towns(int towns) { return ROADS_CAPACITY < towns ? ROADS_CAPACITY : towns; }

inline std::vector<Program> programs() {
  return {
      {"brief", BRIEF_PATH, "3\nabcdef\n", "abcdef\r\n3\r\n", "10000\n" + brief_long_message() + "\n",
       []() -> const std::string& {
         static const std::string input = "10000\n" + brief_long_message() + "\n";
         return input;
       },
       []() -> const std::string& {
         static const std::string answer = brief_long_message() + "\r\n0\r\n";
         return answer;
       },
       "0\nabc\n", "brief: brief.in: input limit violated: 1 <= l && l <= 10000", "brief: cannot open brief.in: ",
       "; input limit violated: 1 <= l && l <= 10000", "", {"3\nabcdef\n"},
       "20\nsee http://abcdefg/some/long/path now\n", "", "see http://ab... now\r\n0\r\n"},
      // n and k of the input give an answer of about 150 kB: three writes of haircut's buffer.
      {"haircut", HAIRCUT_PATH, "10 3\n", "3 1 1 1 1 2 2 2 3 3\r\n", "25000 25000\n",
       []() -> const std::string& {
         static const std::string input = "100000 100000\n";
         return input;
       },
       []() -> const std::string& {
         static const std::string answer = [] {
           std::string line = "100000";
           for (int i = 1; i < 100000; ++i) line += " " + std::to_string(i);
           return line + "\r\n";
         }();
         return answer;
       },
       "1 1\n", "haircut: haircut.in: input limit violated: 2 <= n && n <= 100000", "haircut: cannot open haircut.in: ",
       "; input limit violated: 2 <= n && n <= 100000", "", {"100000 7\n"}, "10 3\n", "", "3 1 1 1 1 2 2 2 3 3\r\n"},
      // The input: a chain of six reads and an answer of three writes, where roads' tables hold that many towns.
      {"roads", ROADS_PATH, "3 1 0\n2 3 0\n", "-1\r\n", roads_chain(roads_towns(25000)),
       []() -> const std::string& {
         static const std::string input = roads_chain(roads_towns(100000));
         return input;
       },
       []() -> const std::string& {
         static const std::string answer = roads_chain_answer(roads_towns(100000));
         return answer;
       },
       "x\n", "roads: roads.in:1: \"x\" is not a number", "roads: cannot open roads.in: ", "",
       "roads: cannot map its tables: Cannot allocate memory", {"2 1 0\n1 2 0\n", "2 0 0\n"}, "4 4 1\n1 2 1\n2 3 0\n",
       "3 4 1\n1 4 0\n", "1 2 4 "},
  };
}

// An old output longer than any answer to the small inputs.
inline const std::string old_output = "an earlier answer, longer than any answer to the small inputs\n";

inline void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }
inline std::string program_name(const testing::TestParamInfo<Program>& info) { return info.param.name; }

}  // namespace three_programs
