// Runs a built program as a black box: in a fresh temporary folder, with the
// exact input bytes given, and collects its output file, exit status and
// standard error.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace harness {

// What stands where the program's output file goes before it runs.
enum class OutputSlot {
  absent,     // nothing: the program creates the file
  directory,  // a folder of that name, so the file cannot be created
  full_disk,  // a symbolic link to /dev/full, so every write fails
};

struct Setup {
  std::optional<std::string> input;  // the input file's bytes; none: no input file
  std::uint64_t input_size = 0;      // when larger than the input, the file is extended
                                     // to this size with zero bytes (sparse, so cheap)
  OutputSlot output = OutputSlot::absent;
  // The input file is a FIFO: a writer opens it, writes the input's bytes and
  // holds it open until the program has ended (or fifo_deadline_seconds have
  // passed), so that a program waiting for the end of its input shows.
  bool input_fifo = false;
  int fifo_deadline_seconds = 20;
};

struct Run {
  int status = -1;           // exit status; -1 when the program did not exit normally
  bool output_exists = false;
  std::string output;        // the output file's bytes
  std::string error;         // everything written to standard error
  bool deadline_passed = false;  // input_fifo: the program had not ended when the writer gave up
};

// Runs `program` in a new temporary folder that holds `<name>.in` as `setup`
// says, then reads back `<name>.out`. The folder is removed afterwards.
Run run(const std::string& program, const std::string& name, const Setup& setup);

// One row of a table of black-box cases: the exact input bytes and what the
// run must show.
struct Case {
  const char* name;
  std::string input;
  std::string output;      // the expected output file
  int status = 0;
  std::string error = "";  // the expected standard error
};

// Runs the case and checks the exit status, standard error and output bytes.
void expect_case(const std::string& program, const std::string& name, const Case& c);

// Checks that an output file which cannot be created (a folder in its place)
// or written (a full disk) is reported with the system's reason and status 1.
void expect_output_failures(const std::string& program, const std::string& name, const std::string& input);

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os);
// The case's name as a test name: letters and digits, the rest as '_'.
std::string case_name(const testing::TestParamInfo<Case>& info);

}  // namespace harness
