// The Windows layer when Windows' calls fail. Each program's failing-calls
// build (failing-calls/<name>.exe, never installed) makes its Windows calls
// through the stand-ins of tests/failing_calls_windows.h, and the test
// chooses the call that fails by name, occurrence and error: that reaches
// the layer under Wine as on Windows, where no tracer does. The failures are
// Linux's where Windows has the call: the output that cannot be examined,
// the input that cannot be examined in the same-file check, a failed close
// and a failed emptying.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "three_programs.h"

namespace {

using harness::OutputSlot;
using three_programs::Program;
using three_programs::old_output;
using three_programs::program_name;
using three_programs::programs;

// One line of the stand-ins' log.
struct Logged {
  std::string name, file;
  long result = 0;
  bool failed = false;
  int occurrence = 0;  // this call is the occurrence'th of its name, from 1

  bool on(const std::string& base) const {
    return file.size() > base.size() && file.compare(file.size() - base.size() - 1, std::string::npos, "\\" + base) == 0;
  }
};

std::vector<Logged> parse_log(const std::string& log) {
  std::vector<Logged> calls;
  std::map<std::string, int> seen;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::vector<std::string> fields;
    for (std::size_t at = start; at <= end;) {
      std::size_t tab = log.find('\t', at);
      if (tab == std::string::npos || tab > end) tab = end;
      fields.push_back(log.substr(at, tab - at));
      at = tab + 1;
    }
    start = end + 1;
    if (fields.size() < 3) continue;
    calls.push_back({fields[0], fields[1], std::strtol(fields[2].c_str(), nullptr, 10), fields.size() > 3,
                     ++seen[fields[0]]});
  }
  return calls;
}

// The program's failing-calls build.
std::string failing_build(const Program& p) {
  const std::string name = p.name;
  return name == "brief" ? BRIEF_FAILING_CALLS_PATH : name == "haircut" ? HAIRCUT_FAILING_CALLS_PATH : ROADS_FAILING_CALLS_PATH;
}

// The setup with every call logged, and `call` failing with `error` where
// it is given: a Windows error, or an errno value for _close.
harness::Setup failing(harness::Setup setup, const Logged* call = nullptr, unsigned long error = 0) {
  setup.environment = {"FAILING_CALL_LOG=@log"};
  if (call != nullptr) {
    setup.environment.push_back("FAILING_CALL=" + call->name);
    setup.environment.push_back("FAILING_CALL_OCCURRENCE=" + std::to_string(call->occurrence));
    setup.environment.push_back("FAILING_CALL_ERROR=" + std::to_string(error));
  }
  return setup;
}

// The calls of a run without a failure.
std::vector<Logged> record(const Program& p, const harness::Setup& setup) {
  const harness::Run run = harness::run(failing_build(p), p.name, failing(setup));
  std::vector<Logged> calls = parse_log(run.log);
  EXPECT_FALSE(calls.empty()) << "the failing-calls build logged no call; standard error: " << run.error;
  return calls;
}

harness::Run run_failing(const Program& p, const harness::Setup& setup, const Logged& call, unsigned long error) {
  return harness::run(failing_build(p), p.name, failing(setup, &call, error));
}

// The call failed, and the run's line and status.
void expect_failure(const harness::Run& run, const std::string& line) {
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, line);
  EXPECT_NE(run.log.find("\tfailed\n"), std::string::npos) << "the call was not made to fail; the log:\n" << run.log;
}

// Windows errors and the errno values the layer reads them as.
const std::vector<std::pair<unsigned long, int>> io_errors = {{ERROR_IO_DEVICE, EIO}, {ERROR_INVALID_HANDLE, EBADF}};

class WindowsFailures : public testing::TestWithParam<Program> {};

INSTANTIATE_TEST_SUITE_P(Programs, WindowsFailures, testing::ValuesIn(programs()), program_name);

// A question about the output that Windows cannot answer (its type, its
// identity) stops the run before anything is emptied, and is not taken for
// a file of another kind: an old output keeps its bytes, and a created one
// is removed again.
TEST_P(WindowsFailures, OutputThatCannotBeExamined) {
  const Program& p = GetParam();
  const std::string output = std::string(p.name) + ".out";
  for (const bool old : {true, false}) {
    SCOPED_TRACE(old ? "an old output" : "no old output");
    harness::Setup setup;
    setup.input = p.small;
    if (old) setup.output = harness::OldOutput{old_output};
    std::vector<Logged> examinations;
    for (const Logged& call : record(p, setup)) {
      if ((call.name == "GetFileType" || call.name == "GetFileInformationByHandle") && call.on(output)) {
        examinations.push_back(call);
      }
    }
    ASSERT_FALSE(examinations.empty()) << "no examination of the output";
    for (const Logged& call : examinations) {
      for (const auto& [error, number] : io_errors) {
        SCOPED_TRACE(call.name + " " + std::to_string(call.occurrence) + " failing with " + std::strerror(number));
        const harness::Run run = run_failing(p, setup, call, error);
        expect_failure(run, std::string(p.name) + ": cannot examine " + output + ": " + std::strerror(number) + "\n");
        EXPECT_EQ(run.input, p.small);
        if (old) {
          EXPECT_EQ(run.output, old_output);
        } else {
          EXPECT_FALSE(run.output_exists) << "the output created for the run is left";
        }
      }
    }
  }
}

// The input looked up for the same-file check cannot be opened for its
// attributes, or they cannot be read: the run cannot tell the two apart,
// and stops before it empties the hard-linked pair.
TEST_P(WindowsFailures, InputThatCannotBeExaminedInTheSameFileCheck) {
  const Program& p = GetParam();
  const std::string input = std::string(p.name) + ".in";
  harness::Setup setup;
  setup.input = p.small;
  setup.output = OutputSlot::hard_link_to_input;
  const std::vector<Logged> calls = record(p, setup);
  std::vector<Logged> lookup;
  for (std::size_t i = 0; i < calls.size() && lookup.empty(); ++i) {
    if (calls[i].name != "CreateFileA" || calls[i].file != input) continue;
    lookup.push_back(calls[i]);
    for (std::size_t j = i + 1; j < calls.size() && lookup.size() == 1; ++j) {
      if (calls[j].name == "GetFileInformationByHandle") lookup.push_back(calls[j]);
    }
  }
  ASSERT_EQ(lookup.size(), 2u) << "no lookup of " << input << " and of its identity";
  for (const Logged& call : lookup) {
    SCOPED_TRACE(call.name + " " + std::to_string(call.occurrence) + " failing with " + std::strerror(EIO));
    const harness::Run run = run_failing(p, setup, call, ERROR_IO_DEVICE);
    expect_failure(run, std::string(p.name) + ": cannot examine " + input + ": " + std::strerror(EIO) + "\n");
    EXPECT_EQ(run.input, p.small);
    EXPECT_EQ(run.output, p.small);
  }
}

// A close of the output that reports a failed write-back leaves no answer
// behind: a created output and an old one alike are left empty, through the
// second handle the run took before the close.
TEST_P(WindowsFailures, CloseOfTheOutputFails) {
  const Program& p = GetParam();
  const std::string output = std::string(p.name) + ".out";
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "an old output" : "no old output");
    harness::Setup setup;
    setup.input = p.small;
    if (old) setup.output = harness::OldOutput{old_output};
    const Logged* close = nullptr;
    const std::vector<Logged> calls = record(p, setup);
    for (const Logged& call : calls) {
      if (!close && call.name == "_close" && call.on(output)) close = &call;
    }
    ASSERT_NE(close, nullptr) << "no close of the output";
    for (const int error : {EIO, ENOSPC}) {
      SCOPED_TRACE("_close " + std::to_string(close->occurrence) + " made, then failing with " + std::strerror(error));
      const harness::Run run = run_failing(p, setup, *close, static_cast<unsigned long>(error));
      expect_failure(run, std::string(p.name) + ": cannot write " + output + ": " + std::strerror(error) + "\n");
      EXPECT_TRUE(run.output_exists);
      EXPECT_EQ(run.output, "") << "the answer is left in " << output;
    }
  }
}

// Emptying an old output fails, at either of its two calls: the line says
// so, and the old bytes stay.
TEST_P(WindowsFailures, OutputThatCannotBeEmptied) {
  const Program& p = GetParam();
  const std::string output = std::string(p.name) + ".out";
  harness::Setup setup;
  setup.input = p.small;
  setup.output = harness::OldOutput{old_output};
  // The first of each: the run's own emptying, before any answer.
  std::vector<Logged> emptying;
  for (const char* name : {"SetFilePointerEx", "SetEndOfFile"}) {
    for (const Logged& call : record(p, setup)) {
      if (call.name == name && call.on(output)) {
        emptying.push_back(call);
        break;
      }
    }
  }
  ASSERT_EQ(emptying.size(), 2u) << "no emptying of the output";
  for (const Logged& call : emptying) {
    for (const auto& [error, number] : {std::pair<unsigned long, int>{ERROR_IO_DEVICE, EIO}, {ERROR_ACCESS_DENIED, EACCES}}) {
      SCOPED_TRACE(call.name + " " + std::to_string(call.occurrence) + " failing with " + std::strerror(number));
      const harness::Run run = run_failing(p, setup, call, error);
      expect_failure(run, std::string(p.name) + ": cannot empty " + output + ": " + std::strerror(number) + "\n");
      EXPECT_EQ(run.output, old_output);
      EXPECT_EQ(run.input, p.small);
    }
  }
}

// --help and --version close standard output themselves: a failure that
// shows only at the close is a failed write, and not lost at the exit. Their
// run closes nothing else.
TEST_P(WindowsFailures, CloseOfStandardOutputFails) {
  const Program& p = GetParam();
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    harness::Setup setup;
    setup.args = {option};
    const Logged* close = nullptr;
    const std::vector<Logged> calls = record(p, setup);
    for (const Logged& call : calls) {
      if (!close && call.name == "_close") close = &call;
    }
    ASSERT_NE(close, nullptr) << "standard output was not closed";
    for (const int error : {EIO, ENOSPC}) {
      SCOPED_TRACE("_close " + std::to_string(close->occurrence) + " made, then failing with " + std::strerror(error));
      const harness::Run run = run_failing(p, setup, *close, static_cast<unsigned long>(error));
      expect_failure(run, std::string(p.name) + ": cannot write to standard output: " + std::strerror(error) + "\n");
      EXPECT_NE(run.standard_output.find(p.name), std::string::npos) << run.standard_output;
    }
  }
}

}  // namespace
