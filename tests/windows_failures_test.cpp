// The Windows layer when Windows' calls fail. Each program's failing-calls
// build (failing-calls/<name>.exe, never installed) makes its Windows calls
// through the stand-ins of tests/failing_calls_windows.h, and the test
// chooses the call that fails by name, occurrence and error: that reaches
// the layer under Wine as on Windows, where no tracer does. The failures are
// the rows of failure_scenarios.h, Linux's, where Windows has the call; those
// that leave a created file are also run with a second run beside, which
// opened that file meanwhile.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "failure_scenarios.h"
#include "harness.h"
#include "three_programs.h"

namespace {

using three_programs::Program;
namespace scenarios = failure_scenarios;

using scenarios::Logged;

std::vector<Logged> parse_log(const std::string& log) { return scenarios::parse_log(log, false); }

// The program's failing-calls build.
std::string failing_build(const Program& p) {
  const std::string name = p.name;
  return name == "brief" ? BRIEF_FAILING_CALLS_PATH : name == "haircut" ? HAIRCUT_FAILING_CALLS_PATH : ROADS_FAILING_CALLS_PATH;
}

// The setup with every call logged, and `call` failing with `error` where
// it is given: a Windows error, or an errno value for _close.
harness::Setup failing(harness::Setup setup, const Logged* call = nullptr, unsigned long error = 0) {
  setup.environment = scenarios::failing_environment(call, error);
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

// The Windows error that a stand-in sets for the errno value the layer
// reads it as; 0 for a value that no Windows error reads as (EOVERFLOW,
// EPERM). _close is given the errno value itself.
unsigned long windows_error(const Logged& call, int error) {
  if (call.name == "_close") return static_cast<unsigned long>(error);
  switch (error) {
    case EIO: return ERROR_IO_DEVICE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EACCES: return ERROR_ACCESS_DENIED;
    case ENOSPC: return ERROR_DISK_FULL;
    default: return 0;
  }
}

// The calls of a run that the row's failure hits.
std::vector<Logged> failing_calls(const scenarios::ProgramScenario& c, const std::vector<Logged>& calls) {
  const std::string output = scenarios::output_name(c), input = scenarios::input_name(c);
  std::vector<Logged> found;
  switch (c.scenario.call) {
    case scenarios::Call::output_examination:
      // Its type and its identity.
      for (const Logged& call : calls) {
        if ((call.name == "GetFileType" || call.name == "GetFileInformationByHandle") && call.on(output)) found.push_back(call);
      }
      break;
    case scenarios::Call::input_examination:
      // Its type and its identity.
      for (const Logged& call : calls) {
        if ((call.name == "GetFileType" || call.name == "GetFileInformationByHandle") && call.on(input)) found.push_back(call);
      }
      break;
    case scenarios::Call::output_close:
      for (const Logged& call : calls) {
        if (call.name == "_close" && call.on(output)) return {call};
      }
      break;
    case scenarios::Call::output_emptying:
      // The first of each of its two calls: the run's own emptying, before any answer.
      for (const char* name : {"SetFilePointerEx", "SetEndOfFile"}) {
        for (const Logged& call : calls) {
          if (call.name == name && call.on(output)) {
            found.push_back(call);
            break;
          }
        }
      }
      if (found.size() != 2) found.clear();
      break;
    case scenarios::Call::standard_output_close:
      // --help and --version close nothing else.
      for (const Logged& call : calls) {
        if (call.name == "_close") return {call};
      }
      break;
    case scenarios::Call::output_creation:
      for (const Logged& call : calls) {
        if (call.name == "CreateFileA" && call.file == output) return {call};
      }
      break;
  }
  return found;
}

// The rows whose calls the stand-ins can make fail.
std::vector<scenarios::ProgramScenario> windows_cases() {
  return scenarios::cases({scenarios::Call::output_examination, scenarios::Call::input_examination,
                           scenarios::Call::output_close, scenarios::Call::output_emptying,
                           scenarios::Call::standard_output_close, scenarios::Call::output_creation});
}

class WindowsFailures : public testing::TestWithParam<scenarios::ProgramScenario> {};

INSTANTIATE_TEST_SUITE_P(Scenarios, WindowsFailures, testing::ValuesIn(windows_cases()), scenarios::case_name);

// Each row's call, found in the stand-ins' log of a run, fails as the row
// says, with each of its errors that a Windows error stands for. A row's
// stop is the stand-ins' Ctrl-C, which comes once the call is made and
// before it returns.
TEST_P(WindowsFailures, AsTheTableSays) {
  const scenarios::ProgramScenario& c = GetParam();
  const Program& p = c.program;
  const harness::Setup setup = scenarios::setup_of(c);
  SKIP_IF_UNSUPPORTED(setup);
  const std::vector<Logged> calls = failing_calls(c, record(p, setup));
  ASSERT_FALSE(calls.empty()) << "no call that the row fails";
  for (const Logged& call : calls) {
    if (c.scenario.errors.empty()) {
      SCOPED_TRACE(call.name + " " + std::to_string(call.occurrence) + " with a Ctrl-C in it");
      harness::Setup stopped = failing(setup, &call);
      stopped.environment.push_back("FAILING_CALL_STOP=1");
      scenarios::expect_stopped(c, "Ctrl-C", harness::run(failing_build(p), p.name, stopped));
    }
    for (const scenarios::Error& error : c.scenario.errors) {
      const unsigned long code = windows_error(call, error.number);
      if (code == 0) continue;
      SCOPED_TRACE(call.name + " " + std::to_string(call.occurrence) + " failing with " + error.name);
      const harness::Run run = run_failing(p, setup, call, code);
      scenarios::expect_shown(c, error.number, run);
      EXPECT_NE(run.log.find("\tfailed\n"), std::string::npos) << "the call was not made to fail; the log:\n" << run.log;
    }
  }
}

// The rows whose run fails before it holds the file it created.
std::vector<scenarios::ProgramScenario> created_and_left() {
  std::vector<scenarios::ProgramScenario> found;
  for (const scenarios::ProgramScenario& c : windows_cases()) {
    if (c.scenario.left == scenarios::Left::created && !c.scenario.errors.empty()) found.push_back(c);
  }
  return found;
}

class CreatedFileLeft : public testing::TestWithParam<scenarios::ProgramScenario> {};

INSTANTIATE_TEST_SUITE_P(Scenarios, CreatedFileLeft, testing::ValuesIn(created_and_left()), scenarios::case_name);

// The file a failed run created is left to a second run that opened it
// meanwhile. The second starts at the row's failing call, once the first has
// made the file (FAILING_CALL_BESIDE), opens it and waits for its lock, which
// the stand-ins hold for the first to its exit: it writes only once the first
// has given the file up, and its status 0 must mean that its whole answer is
// in the output. A removal after a check that the file is empty would take
// that answer with it.
TEST_P(CreatedFileLeft, ToASecondRunThatOpenedIt) {
  const scenarios::ProgramScenario& c = GetParam();
  const Program& p = c.program;
  const std::string output = scenarios::output_name(c);
  const harness::Setup setup = scenarios::setup_of(c);
  const harness::Run alone = harness::run(p.path, p.name, setup);
  ASSERT_EQ(alone.status, 0) << alone.error;
  const std::vector<Logged> calls = failing_calls(c, record(p, setup));
  ASSERT_FALSE(calls.empty()) << "no call that the row fails";
  for (const Logged& call : calls) {
    // One error serves: the file's fate does not hang on which.
    const scenarios::Error* error = nullptr;
    for (const scenarios::Error& e : c.scenario.errors) {
      if (error == nullptr && windows_error(call, e.number) != 0) error = &e;
    }
    ASSERT_NE(error, nullptr) << "no Windows error stands for the row's errors";
    SCOPED_TRACE(call.name + " " + std::to_string(call.occurrence) + " failing with " + error->name);
    harness::Setup beside = failing(setup, &call, windows_error(call, error->number));
    beside.environment.push_back("FAILING_CALL_BESIDE=" + output);
    const harness::Run run = harness::run(failing_build(p), p.name, beside);
    const Logged* second = nullptr;
    const std::vector<Logged> logged = parse_log(run.log);
    for (const Logged& line : logged) {
      if (line.name == "beside") second = &line;
    }
    ASSERT_NE(second, nullptr) << "no second run was started; the log:\n" << run.log;
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, scenarios::with_created(c, scenarios::failure_line(c, error->number)) + "\n");
    EXPECT_EQ(second->result, 0) << "the second run's exit code";
    EXPECT_TRUE(run.output_exists) << "the second run ended with status 0, and " << output << " is gone";
    EXPECT_EQ(run.output, alone.output) << "the second run's answer is not whole in " << output;
  }
}

}  // namespace
