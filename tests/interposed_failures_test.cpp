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

#include "failure_scenarios.h"
#include "harness.h"
#include "three_programs.h"

namespace {

using harness::OutputSlot;
using three_programs::Program;
using three_programs::program_name;
using three_programs::programs;
namespace scenarios = failure_scenarios;

using scenarios::Logged;

std::vector<Logged> parse_log(const std::string& log) { return scenarios::parse_log(log, true); }

// The setup with the library loaded, and the occurrence'th call of `kind`
// failing with `error` where `kind` is given; every call is logged.
// AddressSanitizer's runtime would have to come first among the libraries.
harness::Setup interposed(harness::Setup setup, const Logged* call = nullptr, int error = 0) {
  setup.environment = scenarios::failing_environment(call, static_cast<unsigned long>(error));
  setup.environment.insert(setup.environment.begin(), "LD_PRELOAD=" FAILING_CALL_LIBRARY);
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

// The calls of a run that the row's failure hits.
std::vector<Logged> failing_calls(const scenarios::ProgramScenario& c, const std::vector<Logged>& calls) {
  const std::string output = scenarios::output_name(c), input = scenarios::input_name(c);
  std::vector<Logged> found;
  for (const Logged& call : calls) {
    switch (c.scenario.call) {
      case scenarios::Call::output_examination:
        if (call.name == "fstat" && call.on(output)) found.push_back(call);
        break;
      case scenarios::Call::input_examination:
        if (call.name == "fstat" && call.on(input)) found.push_back(call);
        break;
      case scenarios::Call::output_close:
        if (call.name == "close" && call.on(output)) return {call};
        break;
      case scenarios::Call::standard_output_close:
        if (call.name == "close" && call.argument == "1") return {call};
        break;
      case scenarios::Call::output_emptying:
      case scenarios::Call::output_creation: break;
    }
  }
  return found;
}

class InterposedFailures : public testing::TestWithParam<scenarios::ProgramScenario> {};

// The library fails no emptying, and stops no creation.
INSTANTIATE_TEST_SUITE_P(Scenarios, InterposedFailures,
                         testing::ValuesIn(scenarios::cases({scenarios::Call::output_examination, scenarios::Call::input_examination,
                                                             scenarios::Call::output_close,
                                                             scenarios::Call::standard_output_close})),
                         scenarios::case_name);

// Each row's call, found in the library's log of a run, fails as the row
// says. A close has been made, as on Linux, and the run never closes that
// descriptor again.
TEST_P(InterposedFailures, AsTheTableSays) {
  const scenarios::ProgramScenario& c = GetParam();
  const Program& p = c.program;
  const harness::Setup setup = scenarios::setup_of(c);
  const std::vector<Logged> calls = record(p, setup);
  if (c.scenario.call == scenarios::Call::output_examination || c.scenario.call == scenarios::Call::input_examination ||
      c.scenario.call == scenarios::Call::output_close) {
    SKIP_IF_UNNAMED(calls);
  }
  const std::vector<Logged> failing = failing_calls(c, calls);
  ASSERT_FALSE(failing.empty()) << "no call that the row fails";
  for (const Logged& call : failing) {
    for (const scenarios::Error& error : c.scenario.errors) {
      SCOPED_TRACE(call.name + " " + std::to_string(call.occurrence) + " failing with " + error.name);
      const harness::Run run = harness::run(p.path, p.name, interposed(setup, &call, error.number));
      scenarios::expect_shown(c, error.number, run);
      EXPECT_NE(run.log.find("\tfailed\n"), std::string::npos) << "the call was not made to fail; the log:\n" << run.log;
      bool after = false;
      for (const Logged& logged : parse_log(run.log)) {
        if (after && logged.name == "close" && logged.argument == call.argument && logged.file == "-") {
          ADD_FAILURE() << "the run closed descriptor " << logged.argument << " again after its close";
        }
        after = after || logged.failed;
      }
    }
  }
}

class InterposedStops : public testing::TestWithParam<Program> {};

INSTANTIATE_TEST_SUITE_P(Programs, InterposedStops, testing::ValuesIn(programs()), program_name);

// A stop that comes after the whole answer is written and closed, as the run
// exits, leaves the answer whole: the run only says that it was stopped.
TEST_P(InterposedStops, AfterTheAnswerIsClosed) {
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
