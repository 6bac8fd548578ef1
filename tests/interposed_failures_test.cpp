// A failed query and a failed close on every target: the library
// tests/failing_call.cpp, built for the target and loaded into the program
// under test (LD_PRELOAD), makes one of its calls fail from inside it. That
// reaches the program under qemu-user, where strace and ptrace would trace
// the emulator, and runs natively and on i386 as well.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// One line of the library's log.
struct Logged {
  std::string kind, argument, file;
  long result = 0;
  bool failed = false;
  int occurrence = 0;  // this call is the occurrence'th of its kind, from 1

  bool on(const std::string& name) const {
    return file.size() > name.size() && file.compare(file.size() - name.size() - 1, std::string::npos, "/" + name) == 0;
  }
};

std::vector<Logged> parse_log(const std::string& log) {
  std::vector<Logged> calls;
  int seen[3] = {};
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
    if (fields.size() < 4) continue;
    Logged call{fields[0], fields[1], fields[2], std::strtol(fields[3].c_str(), nullptr, 10), fields.size() > 4, 0};
    const int kind = call.kind == "close" ? 0 : call.kind == "fstat" ? 1 : 2;
    call.occurrence = ++seen[kind];
    calls.push_back(call);
  }
  return calls;
}

// The setup with the library loaded, and the occurrence'th call of `kind`
// failing with `error` where `kind` is given; every call is logged.
// AddressSanitizer's runtime would have to come first among the libraries.
harness::Setup interposed(harness::Setup setup, const Logged* call = nullptr, int error = 0) {
  setup.environment = {"LD_PRELOAD=" FAILING_CALL_LIBRARY, "FAILING_CALL_LOG=@log"};
  if (call != nullptr) {
    setup.environment.push_back("FAILING_CALL=" + call->kind);
    setup.environment.push_back("FAILING_CALL_OCCURRENCE=" + std::to_string(call->occurrence));
    setup.environment.push_back("FAILING_CALL_ERROR=" + std::to_string(error));
  }
  if (harness::address_sanitizer) setup.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  return setup;
}

// The calls of a run without a failure; the library must have seen some.
std::vector<Logged> record(const Program& p, const harness::Setup& setup) {
  const harness::Run run = harness::run(p.path, p.name, interposed(setup));
  std::vector<Logged> calls = parse_log(run.log);
  EXPECT_FALSE(calls.empty()) << "no call reached " << FAILING_CALL_LIBRARY << ": it was not loaded; standard error: "
                              << run.error;
  return calls;
}

// Why the calls on the output cannot be told from the others, empty when
// they can: the library names a descriptor's file from /proc.
std::string unnamed(const std::vector<Logged>& calls) {
  for (const Logged& call : calls) {
    if (call.file == "?") return "/proc/self/fd does not name the program's descriptors here (no /proc)";
  }
  return "";
}
#define SKIP_IF_UNNAMED(calls)                            \
  do {                                                    \
    const std::string why_unnamed = unnamed(calls);       \
    if (!why_unnamed.empty()) GTEST_SKIP() << why_unnamed; \
  } while (false)

// The call failed, and the run's line, status and files.
void expect_failure(const harness::Run& run, const std::string& line) {
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, line);
  EXPECT_NE(run.log.find("\tfailed\n"), std::string::npos) << "the call was not made to fail; the log:\n" << run.log;
}

class InterposedFailures : public testing::TestWithParam<Program> {};

INSTANTIATE_TEST_SUITE_P(Programs, InterposedFailures, testing::ValuesIn(programs()), program_name);

// A query about the output that the system cannot answer stops the run
// before anything is emptied, and is not taken for a file of another kind:
// an old output keeps its bytes, and an output that links to the input
// leaves the input whole.
TEST_P(InterposedFailures, OutputThatCannotBeExamined) {
  const Program& p = GetParam();
  const std::string output = std::string(p.name) + ".out", input = std::string(p.name) + ".in";
  for (const OutputSlot slot : {OutputSlot::old_file, OutputSlot::symlink_to_input}) {
    SCOPED_TRACE(slot == OutputSlot::old_file ? "an old output" : "the output a symbolic link to the input");
    harness::Setup setup;
    setup.input = p.small;
    setup.output = slot;
    setup.old_output = old_output;
    // Through the link, the output's descriptor is open on the input,
    // which the run refuses before it opens the input itself.
    const std::string examined = slot == OutputSlot::old_file ? output : input;
    std::vector<Logged> examinations;
    const std::vector<Logged> calls = record(p, setup);
    SKIP_IF_UNNAMED(calls);
    for (const Logged& call : calls) {
      if (call.kind == "fstat" && call.on(examined)) examinations.push_back(call);
    }
    ASSERT_FALSE(examinations.empty()) << "no fstat of the output";
    for (const Logged& call : examinations) {
      for (const int error : {EOVERFLOW, EIO}) {
        SCOPED_TRACE("fstat " + std::to_string(call.occurrence) + " failing with " + std::strerror(error));
        const harness::Run run = harness::run(p.path, p.name, interposed(setup, &call, error));
        expect_failure(run, std::string(p.name) + ": cannot examine " + output + ": " + std::strerror(error) + "\n");
        EXPECT_EQ(run.input, p.small);
        if (slot == OutputSlot::old_file) {
          EXPECT_EQ(run.output, old_output);
        }
      }
    }
  }
}

// The input looked up for the same-file check cannot be examined: the run
// cannot tell the two apart, and stops before it empties the hard-linked
// pair.
TEST_P(InterposedFailures, InputThatCannotBeExaminedInTheSameFileCheck) {
  const Program& p = GetParam();
  const std::string input = std::string(p.name) + ".in";
  harness::Setup setup;
  setup.input = p.small;
  setup.output = OutputSlot::hard_link_to_input;
  const Logged* lookup = nullptr;
  const std::vector<Logged> calls = record(p, setup);
  for (const Logged& call : calls) {
    if (!lookup && call.kind == "stat" && call.argument == input) lookup = &call;
  }
  ASSERT_NE(lookup, nullptr) << "no stat of " << input;
  const harness::Run run = harness::run(p.path, p.name, interposed(setup, lookup, EIO));
  expect_failure(run, std::string(p.name) + ": cannot examine " + input + ": " + std::strerror(EIO) + "\n");
  EXPECT_EQ(run.input, p.small);
  EXPECT_EQ(run.output, p.small);
}

// A close of the output that reports a failed write-back, or that was
// interrupted, leaves no answer behind. The close has been made, as on
// Linux, and the run never closes that descriptor again.
TEST_P(InterposedFailures, CloseOfTheOutputFails) {
  const Program& p = GetParam();
  const std::string output = std::string(p.name) + ".out";
  harness::Setup setup;
  setup.input = p.small;
  const Logged* close = nullptr;
  const std::vector<Logged> calls = record(p, setup);
  SKIP_IF_UNNAMED(calls);
  for (const Logged& call : calls) {
    if (!close && call.kind == "close" && call.on(output)) close = &call;
  }
  ASSERT_NE(close, nullptr) << "no close of the output";
  for (const int error : {EIO, EDQUOT, EINTR}) {
    SCOPED_TRACE("close " + std::to_string(close->occurrence) + " failing with " + std::strerror(error));
    const harness::Run run = harness::run(p.path, p.name, interposed(setup, close, error));
    expect_failure(run, std::string(p.name) + ": cannot write " + output + ": " + std::strerror(error) + "\n");
    EXPECT_TRUE(run.output_exists);
    EXPECT_EQ(run.output, "") << "the answer is left in " << output;
    bool after = false;
    for (const Logged& call : parse_log(run.log)) {
      if (after && call.kind == "close" && call.argument == close->argument && call.file == "-") {
        ADD_FAILURE() << "the run closed descriptor " << call.argument << " again after its close";
      }
      after = after || call.failed;
    }
  }
}

// --help and --version close standard output themselves: a failure that
// shows only at the close (a write-back that fails) is a failed write, as in
// GNU programs, and not lost at the exit with status 0. The text itself was
// written before the close.
TEST_P(InterposedFailures, CloseOfStandardOutputFails) {
  const Program& p = GetParam();
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    harness::Setup setup;
    setup.args = {option};
    const std::vector<Logged> calls = record(p, setup);
    const Logged* close = nullptr;
    for (const Logged& call : calls) {
      if (!close && call.kind == "close" && call.argument == "1") close = &call;
    }
    ASSERT_NE(close, nullptr) << "standard output was not closed";
    for (const int error : {EIO, EDQUOT}) {
      SCOPED_TRACE("close " + std::to_string(close->occurrence) + " failing with " + std::strerror(error));
      const harness::Run run = harness::run(p.path, p.name, interposed(setup, close, error));
      expect_failure(run, std::string(p.name) + ": cannot write to standard output: " + std::strerror(error) + "\n");
      EXPECT_NE(run.standard_output.find(p.name), std::string::npos) << run.standard_output;
      EXPECT_FALSE(run.output_exists);
    }
  }
}

// A stop that comes after the whole answer is written and closed, as the run
// exits, leaves the answer whole: the run only says that it was stopped.
TEST_P(InterposedFailures, StopAfterTheAnswerIsClosed) {
  const Program& p = GetParam();
  harness::Setup setup;
  setup.input = p.small;
  const harness::Run answered = harness::run(p.path, p.name, interposed(setup));
  ASSERT_EQ(answered.status, 0) << answered.error;
  harness::Setup stopped = interposed(setup);
  stopped.environment.push_back("FAILING_CALL_STOP_AT_EXIT=" + std::to_string(SIGTERM));
  const harness::Run run = harness::run(p.path, p.name, stopped);
  EXPECT_EQ(run.signal, SIGTERM);
  EXPECT_EQ(run.error, std::string(p.name) + ": stopped by SIGTERM\n");
  EXPECT_EQ(run.output, answered.output) << "the answer was emptied after its close";
}

}  // namespace
