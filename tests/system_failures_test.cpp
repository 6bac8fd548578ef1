// The three programs when the system itself fails. strace's fault injection
// makes one system call of a run fail at a time: particular calls, with the
// lines they must give, and a sweep over every call a run makes, at each of
// its occurrences, with each error it can plausibly return, and read and
// write given short counts. strace fails a call without making it; where a
// failure means that the call was made (a close, which on Linux has closed
// the descriptor whatever it reports, or a write whose bytes reached the
// file), the harness lets the call run and fails its return (ptrace).
#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "failure_scenarios.h"
#include "harness.h"
#include "three_programs.h"

namespace {

using harness::OutputSlot;
using harness::address_sanitizer;
using three_programs::Program;
using three_programs::old_output;
using three_programs::program_name;
using three_programs::programs;
namespace scenarios = failure_scenarios;

// strace, as the configure step found it; empty when it did not.
constexpr const char* strace_path = STRACE_PATH;

// ---- Running under strace, and reading its log.

// strace's words before the program's. LeakSanitizer cannot stop a program
// that strace already traces, so under AddressSanitizer it is off.
std::vector<std::string> strace_words(const std::vector<std::string>& options) {
  std::vector<std::string> words = {strace_path, "-f", "-qq"};
  if (address_sanitizer) words.insert(words.end(), {"-E", "ASAN_OPTIONS=detect_leaks=0"});
  words.insert(words.end(), options.begin(), options.end());
  words.push_back("--");
  return words;
}

// One line of a log of strace -f: `pid name(arguments) = result`.
struct Call {
  std::string name;
  std::string arguments;  // between the parentheses
  std::string result;     // after " = "
  int occurrence = 0;     // this call is the occurrence'th of its name in the run, from 1
  std::string line;

  std::string first_argument() const { return arguments.substr(0, arguments.find(',')); }
  // The first string argument, without its quotes; empty when there is none.
  std::string path() const {
    const std::size_t open = arguments.find('"');
    if (open == std::string::npos) return "";
    return arguments.substr(open + 1, arguments.find('"', open + 1) - open - 1);
  }
  long value() const { return std::strtol(result.c_str(), nullptr, 10); }
};

std::vector<Call> parse_log(const std::string& log) {
  std::vector<Call> calls;
  std::map<std::string, int> seen;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    start = end + 1;
    // The pid, then the call; signals (`--- SIGxxx ---`) and exits are no calls.
    const std::size_t name_at = line.find_first_not_of(' ', line.find(' '));
    if (name_at == std::string::npos) continue;
    // strace pads short calls before " = " to a column.
    const std::size_t open = line.find('(', name_at);
    const std::size_t equals = line.rfind(" = ");
    if (open == std::string::npos || equals == std::string::npos || equals < open) continue;
    const std::size_t close = line.find_last_not_of(' ', equals);
    if (line[close] != ')') continue;
    Call call;
    call.name = line.substr(name_at, open - name_at);
    if (call.name.empty() || call.name[0] == '-' || call.name[0] == '<') continue;
    call.arguments = line.substr(open + 1, close - open - 1);
    call.result = line.substr(equals + 3);
    call.occurrence = ++seen[call.name];
    call.line = call.name + "(" + call.arguments + ") = " + call.result;
    calls.push_back(call);
  }
  return calls;
}

// The program's own calls begin where a run and a --version run of the same
// program part: everything before is the dynamic loader's and the C and C++
// runtimes' start-up, which reads no argument.
std::size_t first_own_call(const std::vector<Call>& run, const std::vector<Call>& version_run) {
  std::size_t i = 0;
  while (i < run.size() && i < version_run.size() && run[i].name == version_run[i].name) ++i;
  return i;
}

// ---- The programs and their set-ups.

// The last two make the run look through chains of links: one into the
// missing input, and one onto the same missing file as the input, both
// refused with nothing created.
enum class Kind { answer, refused, no_input, old_longer, link_to_input, chain_to_missing_input, shares_missing_target };

struct Scenario {
  Program program;
  Kind kind;
  const char* name;
};
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.program.name << "_" << s.name; }

harness::Setup make_setup(const Scenario& s) {
  harness::Setup setup;
  switch (s.kind) {
    case Kind::answer: setup.input = s.program.input; break;
    case Kind::refused: setup.input = s.program.refused; break;
    case Kind::no_input: break;
    case Kind::old_longer:
      setup.input = s.program.small;
      setup.output = harness::OldOutput{old_output};
      break;
    case Kind::link_to_input:
      setup.input = s.program.small;
      setup.output = OutputSlot::symlink_to_input;
      break;
    case Kind::chain_to_missing_input: setup.output = OutputSlot::chain_to_input; break;
    case Kind::shares_missing_target: setup.output = OutputSlot::shares_missing_target; break;
  }
  return setup;
}

std::vector<Scenario> setups() {
  std::vector<Scenario> all;
  for (const Program& p : programs()) {
    all.push_back({p, Kind::answer, "answer"});
    all.push_back({p, Kind::refused, "refused"});
    if (std::string(p.name) == "roads") all.push_back({p, Kind::no_input, "no_input"});
    all.push_back({p, Kind::old_longer, "old_output_longer"});
    all.push_back({p, Kind::link_to_input, "output_linked_to_input"});
    all.push_back({p, Kind::chain_to_missing_input, "chain_to_missing_input"});
    all.push_back({p, Kind::shares_missing_target, "shares_missing_target"});
  }
  return all;
}

std::string setup_name(const testing::TestParamInfo<Scenario>& info) {
  return std::string(info.param.program.name) + "_" + info.param.name;
}

// Why strace cannot inject failures into the programs here; empty when it
// can. Tried once, on a run of brief.
std::string why_no_strace() {
  static const std::string why = [] {
    if (*strace_path == '\0') return std::string("strace was not found on PATH when the build was configured");
    harness::Setup setup;
    // emplace: an assignment here makes GCC 12 for armhf warn, wrongly, of an
    // uninitialized string.
    setup.input.emplace<std::string>("5\nab\n");
    setup.intervention = harness::Tracer{strace_words({"-o", "@log"})};
    const std::string unsupported = harness::unsupported(setup);
    if (!unsupported.empty()) return unsupported;
    const harness::Run run = harness::run(BRIEF_PATH, "brief", setup);
    if (run.log.find("execve(") == std::string::npos) {
      return "strace cannot trace the programs here: " + run.error.substr(0, run.error.find('\n'));
    }
    return std::string();
  }();
  return why;
}

#define SKIP_WITHOUT_STRACE()                                             \
  do {                                                                    \
    const std::string why_not = why_no_strace();                          \
    if (!why_not.empty()) GTEST_SKIP() << why_not;                        \
  } while (false)

// A run as strace logs it.
struct Recorded {
  harness::Run run;
  std::vector<Call> calls;
  std::size_t own = 0;  // the index of the program's first own call
};

Recorded record(const std::string& path, const std::string& name, harness::Setup setup) {
  setup.intervention = harness::Tracer{strace_words({"-o", "@log"})};
  Recorded recorded;
  recorded.run = harness::run(path, name, setup);
  recorded.calls = parse_log(recorded.run.log);
  setup.args = {"--version"};
  const std::vector<Call> version_run = parse_log(harness::run(path, name, setup).log);
  recorded.own = first_own_call(recorded.calls, version_run);
  return recorded;
}

// Runs the program with the occurrence'th call of `name` failing with `error`
// (a name as strace knows it, such as EIO).
harness::Run run_failing(const std::string& path, const std::string& program, harness::Setup setup, const Call& call,
                         const std::string& error) {
  setup.intervention = harness::Tracer{strace_words({"-o", "@log", "-e", "trace=" + call.name, "-e",
                                                    "inject=" + call.name + ":error=" + error + ":when=" + std::to_string(call.occurrence)})};
  return harness::run(path, program, setup);
}

// The number of a system call that the harness can cut the count of (read,
// write) or fail the return of (those and close); -1 for the others.
long call_number(const std::string& name) {
  if (name == "read") return SYS_read;
  if (name == "write") return SYS_write;
  if (name == "close") return SYS_close;
  return -1;
}

// The setup with the occurrence'th call of the call's name made, and then
// failing with `error`. A program traced to its end cannot be stopped by
// LeakSanitizer, which is off.
harness::Setup failing_on_return(harness::Setup setup, const Call& call, int error) {
  setup.intervention = harness::FailedReturn{call_number(call.name), call.occurrence, error};
  if (address_sanitizer) setup.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  return setup;
}

// True when the call's first argument is one of `descriptors`.
bool on_descriptor(const Call& call, const std::set<long>& descriptors) {
  const std::string first = call.first_argument();
  return !first.empty() && first.find_first_not_of("0123456789") == std::string::npos &&
         descriptors.count(std::strtol(first.c_str(), nullptr, 10)) != 0;
}

// The descriptors open on the file opened as `path` before each call: those
// its open gave, and their duplicates, until they are closed.
std::vector<std::set<long>> descriptors_of(const std::vector<Call>& calls, const std::string& path) {
  std::vector<std::set<long>> before(calls.size());
  std::set<long> open;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    before[i] = open;
    const long result = call.value();
    const bool on_output = on_descriptor(call, open);
    if ((call.name == "open" || call.name == "openat" || call.name == "openat2" || call.name == "creat") && result >= 0 &&
        call.path() == path) {
      open.insert(result);
    } else if (call.name == "close" && on_output) {
      open.erase(std::strtol(call.first_argument().c_str(), nullptr, 10));
    } else if (on_output && result >= 0 &&
               (call.name.compare(0, 3, "dup") == 0 || (call.name.compare(0, 5, "fcntl") == 0 && call.arguments.find("F_DUPFD") != std::string::npos))) {
      open.insert(result);
    }
  }
  return before;
}

// A call that asks for a file's status: stat, fstat, newfstatat, statx...
bool is_stat(const Call& call) { return call.name.find("stat") != std::string::npos; }

// ---- The failure table's rows (failure_scenarios.h).

// The calls of a recorded run that examine the file opened as `path`: the
// stat calls on a descriptor of it.
std::vector<Call> examinations(const Recorded& recorded, const std::string& path) {
  const std::vector<std::set<long>> descriptors = descriptors_of(recorded.calls, path);
  std::vector<Call> found;
  for (std::size_t i = recorded.own; i < recorded.calls.size(); ++i) {
    const Call& call = recorded.calls[i];
    if (is_stat(call) && on_descriptor(call, descriptors[i]) && call.path().empty()) found.push_back(call);
  }
  return found;
}

// The calls of a recorded run that the row's failure hits.
std::vector<Call> failing_calls(const scenarios::ProgramScenario& c, const Recorded& recorded) {
  const std::string output = scenarios::output_name(c), input = scenarios::input_name(c);
  if (c.scenario.call == scenarios::Call::output_examination) return examinations(recorded, output);
  if (c.scenario.call == scenarios::Call::input_examination) return examinations(recorded, input);
  long descriptor = -1;  // the descriptor that the output's open gave
  // --help and --version part from no run: their every call is their own.
  const bool own_option = c.scenario.call == scenarios::Call::standard_output_close;
  for (std::size_t i = own_option ? 0 : recorded.own; i < recorded.calls.size(); ++i) {
    const Call& call = recorded.calls[i];
    if (descriptor < 0 && call.name.compare(0, 4, "open") == 0 && call.path() == output) descriptor = call.value();
    switch (c.scenario.call) {
      case scenarios::Call::output_examination:
      case scenarios::Call::input_examination: break;
      case scenarios::Call::output_close:
        if (descriptor >= 0 && call.name == "close" && call.first_argument() == std::to_string(descriptor)) return {call};
        break;
      case scenarios::Call::output_emptying:
        if (call.name.find("truncate") != std::string::npos) return {call};
        break;
      case scenarios::Call::standard_output_close:
        if (call.name == "close" && call.first_argument() == "1") return {call};
        break;
      case scenarios::Call::output_creation:
        if (call.name.compare(0, 4, "open") == 0 && call.path() == output && call.arguments.find("O_CREAT") != std::string::npos &&
            call.value() >= 0) {
          return {call};
        }
        break;
    }
  }
  return {};
}

class SystemFailures : public testing::TestWithParam<scenarios::ProgramScenario> {};

INSTANTIATE_TEST_SUITE_P(Scenarios, SystemFailures,
                         testing::ValuesIn(scenarios::cases({scenarios::Call::output_examination, scenarios::Call::input_examination,
                                                             scenarios::Call::output_close, scenarios::Call::output_emptying,
                                                             scenarios::Call::standard_output_close,
                                                             scenarios::Call::output_creation})),
                         scenarios::case_name);

// Each row's call, found in the run that strace logs, fails as the row says:
// by strace, or, for a close, made and then failing through ptrace, as a
// close on Linux has closed the descriptor whatever it reports. A row's
// stop is strace's SIGTERM on the call's entry.
TEST_P(SystemFailures, AsTheTableSays) {
  SKIP_WITHOUT_STRACE();
  const scenarios::ProgramScenario& c = GetParam();
  const Program& p = c.program;
  const harness::Setup setup = scenarios::setup_of(c);
  const Recorded recorded = record(p.path, p.name, setup);
  const std::vector<Call> calls = failing_calls(c, recorded);
  ASSERT_FALSE(calls.empty()) << "no call that the row fails in:\n" << recorded.run.log;
  if (c.scenario.errors.empty()) {
    for (const Call& call : calls) {
      SCOPED_TRACE(call.line + " with SIGTERM on its entry");
      harness::Setup stopped = setup;
      stopped.intervention = harness::Tracer{strace_words(
          {"-o", "@log", "-e", "trace=" + call.name, "-e", "inject=" + call.name + ":signal=SIGTERM:when=" + std::to_string(call.occurrence)})};
      const harness::Run run = harness::run(p.path, p.name, stopped);
      scenarios::expect_stopped(c, "SIGTERM", run);
      EXPECT_EQ(run.signal, SIGTERM) << "status " << run.status;
    }
    return;
  }
  const bool close = calls.front().name == "close";
  if (close) {
    ASSERT_EQ(recorded.run.status, 0) << recorded.run.error;
    SKIP_IF_UNSUPPORTED(failing_on_return(setup, calls.front(), EIO));
  }
  for (const Call& call : calls) {
    for (const scenarios::Error& error : c.scenario.errors) {
      SCOPED_TRACE(call.line + (close ? " made, then failing with " : " failing with ") + error.name);
      if (close) {
        const harness::Run run = harness::run(p.path, p.name, failing_on_return(setup, call, error.number));
        scenarios::expect_shown(c, error.number, run);
        EXPECT_FALSE(run.closed_again) << "the run closed the descriptor again after its close";
      } else {
        const harness::Run run = run_failing(p.path, p.name, setup, call, error.name);
        scenarios::expect_shown(c, error.number, run);
        EXPECT_NE(run.log.find("(INJECTED)"), std::string::npos) << "the call was not made to fail:\n" << run.log;
      }
    }
  }
}

// ---- Stops whose handler's calls fail.

class StopHandlers : public testing::TestWithParam<Program> {};

INSTANTIATE_TEST_SUITE_P(Programs, StopHandlers, testing::ValuesIn(programs()), program_name);

// A stop once the whole answer is written, at the output's close, whose
// handler's own calls fail: its emptying, or the write of its line. The
// line says what happened, never an emptying that did not; without a line
// the output is still emptied; and the run ends by the signal either way.
TEST_P(StopHandlers, OwnCallsFail) {
  SKIP_WITHOUT_STRACE();
  const Program& p = GetParam();
  const std::string output = std::string(p.name) + ".out";
  harness::Setup setup;
  setup.input = p.small;
  setup.output = harness::OldOutput{old_output};
  const Recorded recorded = record(p.path, p.name, setup);
  ASSERT_EQ(recorded.run.status, 0) << recorded.run.error;
  long descriptor = -1;
  const Call* close = nullptr;
  int writes = 0, truncations = 0;
  std::string truncate = "ftruncate";  // ftruncate64 on a 32-bit target
  for (std::size_t i = recorded.own; i < recorded.calls.size() && !close; ++i) {
    const Call& call = recorded.calls[i];
    if (descriptor < 0 && call.name.compare(0, 4, "open") == 0 && call.path() == output) descriptor = call.value();
    if (descriptor >= 0 && call.name == "close" && call.first_argument() == std::to_string(descriptor)) close = &call;
    if (call.name == "write") ++writes;
    if (call.name.find("truncate") != std::string::npos) ++truncations, truncate = call.name;
  }
  ASSERT_NE(close, nullptr) << "no close of the output in:\n" << recorded.run.log;
  ASSERT_EQ(truncations, 1) << recorded.run.log;
  const std::string stop = "inject=close:signal=SIGTERM:when=" + std::to_string(close->occurrence);
  struct Row {
    const char* what;
    std::string failure;  // strace's injection into the handler's call
    std::string line;
    std::string output;
  };
  const std::string stopped = std::string(p.name) + ": stopped by SIGTERM";
  const Row rows[] = {
      {"the emptying fails", "inject=" + truncate + ":error=EIO:when=2", stopped + "; cannot empty " + output + "\n",
       recorded.run.output},
      {"the line's write fails", "inject=write:error=EIO:when=" + std::to_string(writes + 1), "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    harness::Setup failing = setup;
    failing.intervention = harness::Tracer{strace_words({"-o", "@log", "-e", "trace=close,write," + truncate, "-e", stop, "-e", row.failure})};
    const harness::Run run = harness::run(p.path, p.name, failing);
    EXPECT_EQ(run.signal, SIGTERM) << "status " << run.status << "\n" << run.log;
    EXPECT_EQ(run.error, row.line);
    EXPECT_TRUE(run.output_exists);
    EXPECT_EQ(run.output, row.output);
    EXPECT_EQ(run.input, p.small);
  }
}

// ---- The sweep.

// The errors each call can plausibly return, as strace names them; a call not
// listed gets the default set. A call that never returns (the exit) gets none.
// The answers about names (ENOENT, ENOTDIR, ELOOP: the name leads to no file)
// are left out: they tell the state of the folder, which the set-ups give
// (no roads.in, a link to itself), and which a run rightly takes as it finds
// it; injected into a name that leads to a file, they would tell of a folder
// that is not there.
const std::vector<std::string>& plausible_errors(const std::string& call) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> reads = {"EIO", "EINTR", "EAGAIN", "EISDIR", "EINVAL", "EBADF", "ENOMEM"};
  static const std::vector<std::string> writes = {"EIO",  "ENOSPC", "EDQUOT", "EINTR", "EAGAIN",
                                                  "EFBIG", "EPIPE", "EPERM",  "EINVAL", "EBADF"};
  static const std::vector<std::string> closes = {"EIO", "ENOSPC", "EDQUOT", "EINTR", "EBADF"};
  static const std::vector<std::string> syncs = {"EIO", "ENOSPC", "EDQUOT", "EINTR", "EBADF", "EROFS", "EINVAL"};
  static const std::vector<std::string> truncates = {"EIO", "EINTR", "EPERM", "EINVAL", "EBADF", "EROFS"};
  static const std::vector<std::string> opens = {"EACCES", "EPERM", "EMFILE", "ENFILE", "ENOMEM", "ENOSPC",
                                                 "EDQUOT", "EINTR", "EIO",    "EROFS",  "EOVERFLOW"};
  static const std::vector<std::string> stats = {"EIO", "EOVERFLOW", "ENOMEM", "EACCES", "EBADF"};
  static const std::vector<std::string> controls = {"EBADF", "EINTR", "EAGAIN", "EACCES", "EDEADLK", "EINVAL", "ENOLCK"};
  static const std::vector<std::string> signals = {"EINVAL"};
  static const std::vector<std::string> memory = {"ENOMEM", "EAGAIN"};
  static const std::vector<std::string> duplicates = {"EMFILE", "EBADF", "EINTR"};
  static const std::vector<std::string> seeks = {"EBADF", "EINVAL", "EOVERFLOW", "ESPIPE"};
  static const std::vector<std::string> fallback = {"EIO", "EINTR", "EAGAIN", "ENOMEM", "EACCES", "EPERM", "EBADF", "EINVAL"};
  static const std::map<std::string, const std::vector<std::string>*> table = {
      {"read", &reads},          {"readv", &reads},          {"pread64", &reads},
      {"write", &writes},        {"writev", &writes},        {"pwrite64", &writes},
      {"close", &closes},        {"fsync", &syncs},          {"fdatasync", &syncs},
      {"ftruncate", &truncates}, {"ftruncate64", &truncates},
      {"open", &opens},          {"openat", &opens},         {"openat2", &opens},    {"creat", &opens},
      {"stat", &stats},          {"lstat", &stats},          {"fstat", &stats},      {"newfstatat", &stats},
      {"stat64", &stats},        {"lstat64", &stats},        {"fstat64", &stats},    {"fstatat64", &stats},
      {"statx", &stats},
      {"fcntl", &controls},      {"fcntl64", &controls},     {"flock", &controls},
      {"rt_sigaction", &signals}, {"rt_sigprocmask", &signals}, {"sigaction", &signals}, {"sigprocmask", &signals},
      {"signal", &signals},
      {"mmap", &memory},         {"mmap2", &memory},         {"munmap", &memory},    {"mprotect", &memory},
      {"mremap", &memory},       {"madvise", &memory},
      {"dup", &duplicates},      {"dup2", &duplicates},      {"dup3", &duplicates},
      {"lseek", &seeks},         {"_llseek", &seeks},
      // These end the process and never return.
      {"exit", &none},           {"exit_group", &none},
      // brk fails by handing back the old break, not an error number, which
      // strace cannot give: the C library's malloc then takes mmap, swept
      // where a run makes it.
      {"brk", &none},
  };
  const auto found = table.find(call);
  return found == table.end() ? fallback : *found->second;
}

// The errors a close, or a write of the output, may report once it has
// been made.
const std::vector<std::pair<std::string, int>>& made_then_failed_errors(const std::string& call) {
  static const std::vector<std::pair<std::string, int>> closes = {
      {"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EINTR", EINTR}};
  static const std::vector<std::pair<std::string, int>> writes = {
      {"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EFBIG", EFBIG}};
  return call == "close" ? closes : writes;
}

// What a run must end in, from the run without a failure.
struct Expected {
  std::string name;       // the program's
  Kind kind;
  std::string input;      // the input file's bytes, which no run may change
  harness::Run normal;    // the run without a failure
};

// Why `run` is not a sound end, empty when it is: the normal run's answer
// with status 0; one line starting with the program's name, status 1, the
// input unchanged and the output empty, or never created, or as it was
// before the run; or the end by a stopping signal with its line. Whatever
// the end, a missing input is not made, and a link to the input stays one.
// `cannot_answer`: the call that failed writes, empties or closes the output,
// and no retry could mend its failure, so an answer is not on the disk.
// `diagnostic`: the call wrote standard error, so the line may be lost.
std::string unsound(const harness::Run& run, const Expected& e, bool cannot_answer, bool diagnostic) {
  const std::string lines = "; standard error: \"" + run.error + "\", " + std::to_string(run.output.size()) + " bytes in the output";
  if (run.timed_out) return "the run hung, and was killed at the deadline";
  const bool linked = e.kind == Kind::chain_to_missing_input || e.kind == Kind::shares_missing_target;
  if (run.input != e.input || run.input_exists != (e.kind != Kind::no_input && e.kind != Kind::chain_to_missing_input)) {
    return "the input was changed" + lines;
  }
  // Through chains of links, the run leaves every name as it found it, but
  // a created file that it left, which its line names.
  const bool said_created = run.error.find("; this run created " + e.name + ".out and did not write to it") != std::string::npos;
  if (linked && run.entries != e.normal.entries && !said_created) {
    return "the folder was left otherwise than the run without a failure leaves it" + lines;
  }
  if (e.kind == Kind::link_to_input && run.output_link != e.name + ".in") return "the link to the input was replaced" + lines;
  const bool one_line = run.error.compare(0, e.name.size() + 2, e.name + ": ") == 0 && run.error.find('\n') == run.error.size() - 1;
  if (run.signal != 0) {
    if (run.error.compare(0, e.name.size() + 13, e.name + ": stopped by ") == 0 && one_line) return "";
    return "ended by signal " + std::to_string(run.signal) + lines;
  }
  if (run.status == 0) {
    if (e.normal.status != 0) return "status 0 where the run refuses" + lines;
    if (cannot_answer) return "status 0, though the failed call leaves no whole answer on the disk" + lines;
    if (!run.error.empty()) return "status 0 with a line" + lines;
    if (e.kind != Kind::link_to_input && run.output != e.normal.output) return "status 0 with another answer" + lines;
    return "";
  }
  if (run.status != 1) return "exit status " + std::to_string(run.status) + lines;
  if (!one_line && !(diagnostic && run.error.empty())) return "status 1 without one line that names the program" + lines;
  // A symbolic link to the input stays one: the input's bytes tell.
  if (e.kind == Kind::link_to_input || linked) return "";
  if (!run.output_exists) return e.kind == Kind::old_longer ? "the old output is gone" + lines : "";
  if (run.output.empty() || (e.kind == Kind::old_longer && run.output == old_output)) return "";
  return "status 1 with bytes in the output" + lines;
}

class Sweep : public testing::TestWithParam<Scenario> {};

INSTANTIATE_TEST_SUITE_P(Programs, Sweep, testing::ValuesIn(setups()), setup_name);

// The count a call asked for: its third argument.
unsigned long asked_count(const Call& call) {
  std::size_t comma = call.arguments.rfind(", ");
  return comma == std::string::npos ? 0 : std::strtoul(call.arguments.c_str() + comma + 2, nullptr, 10);
}

// Every call of the run, from the program's first own call, fails in turn at
// each of its occurrences with each error it can plausibly return; read and
// write are given a count of one byte. The calls come from the run itself,
// so that a call added later is swept the day it is made. The loader's and
// the runtimes' start-up calls before main are left out: their failures end
// the program before it runs (the loader's with status 127 and a line of its
// own), where no program can answer.
TEST_P(Sweep, EveryCallFails) {
  SKIP_WITHOUT_STRACE();
  if (address_sanitizer) {
    GTEST_SKIP() << "AddressSanitizer's runtime makes system calls of its own inside the program (its allocator's "
                    "mmap), whose failures end the run as its reports, not the program's";
  }
  const Scenario& s = GetParam();
  const std::string name = s.program.name;
  const harness::Setup setup = make_setup(s);
  const Recorded recorded = record(s.program.path, name, setup);
  ASSERT_LT(recorded.own, recorded.calls.size()) << "no call of the program's own in:\n" << recorded.run.log;
  const Expected expected{name, s.kind, harness::input_bytes(setup.input), recorded.run};
  const bool refused = s.kind == Kind::refused || s.kind == Kind::link_to_input || s.kind == Kind::chain_to_missing_input ||
                       s.kind == Kind::shares_missing_target;
  ASSERT_EQ(recorded.run.status, refused ? 1 : 0) << recorded.run.error;

  const std::vector<std::set<long>> descriptors = descriptors_of(recorded.calls, name + ".out");
  int runs = 0, short_runs = 0, returned_runs = 0;
  std::string short_counts_unsupported, failed_returns_unsupported;
  for (std::size_t i = recorded.own; i < recorded.calls.size(); ++i) {
    const Call& call = recorded.calls[i];
    const bool on_output = on_descriptor(call, descriptors[i]);
    const bool holds_answer = on_output && (call.name.find("write") != std::string::npos || call.name.find("truncate") != std::string::npos ||
                                            call.name == "close" || call.name.find("sync") != std::string::npos);
    const bool diagnostic = call.name.find("write") != std::string::npos && call.first_argument() == "2";
    for (const std::string& error : plausible_errors(call.name)) {
      const std::string what = call.line + ": occurrence " + std::to_string(call.occurrence) + " of " + call.name + " failing with " + error;
      const harness::Run run = run_failing(s.program.path, name, setup, call, error);
      ++runs;
      if (run.log.find("(INJECTED)") == std::string::npos) {
        ADD_FAILURE() << what << ": the run never made that call";
        continue;
      }
      const bool mendable = error == "EINTR" || error == "EAGAIN";
      const std::string why = unsound(run, expected, holds_answer && !mendable, diagnostic);
      if (!why.empty()) ADD_FAILURE() << what << ": " << why;
    }
    // The call made, and then failing: a close has closed the descriptor, a
    // write of the output has put its bytes in the file. No retry mends it,
    // and the closed descriptor is never closed again. (A write that moved
    // bytes is never interrupted: it returns their count.)
    if (call.name == "close" || (on_output && call.name == "write")) {
      for (const auto& [error, number] : made_then_failed_errors(call.name)) {
        const harness::Setup failing = failing_on_return(setup, call, number);
        failed_returns_unsupported = harness::unsupported(failing);
        if (!failed_returns_unsupported.empty()) break;
        const harness::Run run = harness::run(s.program.path, name, failing);
        ++returned_runs;
        const std::string what = call.line + ": occurrence " + std::to_string(call.occurrence) + " of " + call.name +
                                 " made, then failing with " + error;
        std::string why = unsound(run, expected, holds_answer, false);
        if (why.empty() && run.closed_again) why = "the closed descriptor was closed again";
        if (!why.empty()) ADD_FAILURE() << what << ": " << why;
      }
    }
    // A short count is no failure: the run goes on as without it.
    const long number = call.name == "read" || call.name == "write" ? call_number(call.name) : -1;
    if (number >= 0 && asked_count(call) > 1) {
      harness::Setup cut = setup;
      cut.intervention = harness::ShortCount{number, call.occurrence, 1};
      short_counts_unsupported = harness::unsupported(cut);
      if (!short_counts_unsupported.empty()) continue;
      const harness::Run run = harness::run(s.program.path, name, cut);
      ++short_runs;
      const std::string what = call.line + ": occurrence " + std::to_string(call.occurrence) + " of " + call.name + " given a count of 1";
      if (run.timed_out || run.status != recorded.run.status || run.signal != 0 || run.error != recorded.run.error ||
          run.output != recorded.run.output || run.input != expected.input) {
        ADD_FAILURE() << what << ": status " << run.status << ", standard error \"" << run.error << "\", "
                      << run.output.size() << " bytes in the output, where the run without it gives status "
                      << recorded.run.status << " and " << recorded.run.output.size() << " bytes";
      }
    }
  }
  RecordProperty("runs", runs);
  RecordProperty("short_count_runs", short_runs);
  RecordProperty("failed_return_runs", returned_runs);
  std::printf("%d calls of the program's own swept, %d runs with a failing call, %d with a call made and then "
              "failing, %d with a short count\n",
              static_cast<int>(recorded.calls.size() - recorded.own), runs, returned_runs, short_runs);
  if (!short_counts_unsupported.empty()) std::printf("short counts skipped: %s\n", short_counts_unsupported.c_str());
  if (!failed_returns_unsupported.empty()) {
    std::printf("calls made and then failing skipped: %s\n", failed_returns_unsupported.c_str());
  }
}

}  // namespace
