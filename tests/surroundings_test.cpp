// The three programs in hostile surroundings: resource limits, pipes whose
// reader leaves, FIFO inputs held open, two runs in one folder, inputs that
// cannot be opened, signals, and the command line.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "harness.h"
#include "three_programs.h"

namespace {

using harness::OutputSlot;
using three_programs::Program;
using three_programs::program_name;
using three_programs::programs;
using harness::address_sanitizer;

// An input file that exists but cannot be opened, and the system's reason:
// a symbolic link to itself on POSIX systems; on Windows, which reports
// such a link as no POSIX error, a file another program holds open without
// sharing it.
#ifdef _WIN32
harness::Input unopenable(const std::string& bytes) { return harness::HeldUnshared{bytes}; }
constexpr const char* unopenable_reason = "Permission denied";
#else
harness::Input unopenable(const std::string&) { return harness::SymlinkLoop{}; }
constexpr const char* unopenable_reason = "Too many levels of symbolic links";
#endif

std::string usage(const std::string& name) {
  return "Usage: " + name + " [OPTION]\nWith no option, read " + name + ".in in the current directory\nand write " + name +
         ".out there.\n\n      --help     display this help and exit\n      --version  output version information and "
         "exit\n\nThe manual: man " +
         name + "\n";
}

class Surroundings : public testing::TestWithParam<Program> {};

INSTANTIATE_TEST_SUITE_P(Programs, Surroundings, testing::ValuesIn(programs()), program_name);

// A failure: one line on standard error, status 1, and an output file that
// exists and is empty.
void expect_failure(const harness::Run& run, const std::string& line) {
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, line + "\n");
  EXPECT_EQ(run.output, "");
}

using harness::expect_answer;

TEST_P(Surroundings, FileSizeLimitBelowTheAnswer) {
  const Program& p = GetParam();
  harness::Setup setup;
  setup.input = p.large_input();
  setup.limits.file_size = 1024;
  SKIP_IF_UNSUPPORTED(setup);
  harness::Run run = harness::run(p.path, p.name, setup);
  expect_failure(run, std::string(p.name) + ": cannot write " + p.name + ".out: File too large");
  EXPECT_TRUE(run.output_exists);
}

// The output is a FIFO whose reader leaves before the answer comes; the
// program must neither die of SIGPIPE nor hang on the FIFO.
TEST_P(Surroundings, OutputReaderGone) {
  const Program& p = GetParam();
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE at its default");
    harness::Setup setup;
    setup.input = harness::FifoInput{p.small, {}, true};
    setup.ignore_sigpipe = ignored;
    SKIP_IF_UNSUPPORTED(setup);
    expect_failure(harness::run(p.path, p.name, setup), std::string(p.name) + ": cannot write " + p.name + ".out: Broken pipe");
  }
}

// Each program's output forms, met by an output that cannot be created (a
// folder in its place) or written (a full disk, where the system has a
// device that is always full): one line with the system's reason, status 1.
// haircut's answer is more than one buffer holds, so the failure shows while
// writing; roads' are a list of roads and -1.
struct OutputFailure {
  const char* name;
  OutputSlot slot;
  const char* step;    // the line's words before the output's name
  const char* reason;  // and the system's reason after it
};
const OutputFailure output_failures[] = {
    {"cannot_create", OutputSlot::directory, "cannot create", "Is a directory"},
    {"cannot_write", OutputSlot::full_disk, "cannot write", "No space left on device"},
};
void PrintTo(const OutputFailure& f, std::ostream* os) { *os << f.name; }

class OutputFiles : public testing::TestWithParam<std::tuple<Program, OutputFailure>> {};

std::string output_failure_name(const testing::TestParamInfo<std::tuple<Program, OutputFailure>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Programs, OutputFiles,
                         testing::Combine(testing::ValuesIn(programs()), testing::ValuesIn(output_failures)),
                         output_failure_name);
#ifdef ROADS_SECOND_PATH
// roads built for its second capacity.
INSTANTIATE_TEST_SUITE_P(SecondCapacity, OutputFiles, testing::Combine(testing::Values([] {
                                                                           Program roads = programs().back();
                                                                           roads.path = ROADS_SECOND_PATH;
                                                                           return roads;
                                                                         }()),
                                                                         testing::ValuesIn(output_failures)),
                         output_failure_name);
#endif

TEST_P(OutputFiles, Fail) {
  const Program& p = std::get<0>(GetParam());
  const OutputFailure& failure = std::get<1>(GetParam());
  for (const std::string& input : p.output_forms) {
    harness::Setup setup;
    setup.input = input;
    setup.output = failure.slot;
    SKIP_IF_UNSUPPORTED(setup);
    const harness::Run run = harness::run(p.path, p.name, setup);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, std::string(p.name) + ": " + failure.step + " " + p.name + ".out: " + failure.reason + "\n");
  }
}

// The writer keeps the FIFO open after the input: the answer must not wait
// for the end of the input.
TEST_P(Surroundings, FifoInputHeldOpen) {
  const Program& p = GetParam();
  harness::Setup setup;
  setup.input = harness::FifoInput{p.small};
  SKIP_IF_UNSUPPORTED(setup);
  expect_answer(harness::run(p.path, p.name, setup), p.small_answer);
}

// Memory does not grow with the input: under the smallest address space the
// small input runs in, the large one runs too.
TEST_P(Surroundings, LargeInputInTheSmallInputsAddressSpace) {
  if (address_sanitizer) GTEST_SKIP() << "AddressSanitizer needs more address space than any limit leaves";
  const Program& p = GetParam();
  harness::Setup setup;
  setup.input = p.large_input();
  setup.limits.address_space = 1;
  SKIP_IF_UNSUPPORTED(setup);
  setup.limits.address_space = harness::smallest_address_space(p.path, p.name, p.small) + (128 << 10);
  expect_answer(harness::run(p.path, p.name, setup), p.large_answer());
}

// At every address-space limit from just below the smallest one the small
// input runs in, a run that starts (and so creates its output) answers: a
// run asks for no memory once it has started, so none can run out. Below
// that limit roads' run says that it cannot map its tables, which it maps
// as it starts, and leaves its output empty; below the limits it starts
// under, the system refuses to load it.
TEST_P(Surroundings, EveryAddressSpaceLimitItStartsUnder) {
  if (address_sanitizer) GTEST_SKIP() << "AddressSanitizer needs more address space than any limit leaves";
  const Program& p = GetParam();
  harness::Setup setup;
  setup.input = p.small;
  setup.limits.address_space = 1;
  SKIP_IF_UNSUPPORTED(setup);
  const std::uint64_t answers = harness::smallest_address_space(p.path, p.name, p.small);
  constexpr std::uint64_t step = 4 << 10, below = 256 << 10, above = 64 << 10;
  int started = 0;
  for (std::uint64_t limit = answers - below; limit <= answers + above; limit += step) {
    SCOPED_TRACE("address-space limit " + std::to_string(limit >> 10) + " KiB");
    setup.limits.address_space = limit;
    const harness::Run run = harness::run(p.path, p.name, setup);
    EXPECT_EQ(run.input, p.small);
    if (!run.output_exists) continue;
    ++started;
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0) << run.error;
    if (!p.cannot_map.empty() && run.status == 1) {
      expect_failure(run, p.cannot_map);
      EXPECT_LT(limit, answers);
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.output, p.small_answer);
  }
  EXPECT_GT(started, 0);
}

// Under a 16 KiB stack, the least a shell's ulimit -s sets, every run
// answers, and every kind of line is said whole: a refusal, a failure, a
// usage error, the same file, --help. The system starts the stack at a
// random offset, so a frame too large for the limit crashes some runs and
// not others: 50 runs each. The environment's strings are on that stack
// too, so the runs start with none, as under env -i, whatever the test's own.
TEST_P(Surroundings, SmallStack) {
  if (address_sanitizer) GTEST_SKIP() << "AddressSanitizer's frames need more stack than the limit leaves";
  const Program& p = GetParam();
  const std::string name = p.name, in = name + ".in", out = name + ".out";
  const struct {
    const char* what;
    std::string input;
    harness::Output output;
    std::vector<std::string> args;
    int status;
    std::string error, standard_output;
  } rows[] = {
      {"an answer", p.small, OutputSlot::absent, {}, 0, "", ""},
      {"a refusal", p.refused, OutputSlot::absent, {}, 1, p.refused_line + "\n", ""},
      {"a failure", p.small, OutputSlot::directory, {}, 1, name + ": cannot create " + out + ": Is a directory\n", ""},
      {"a failed write", p.small, OutputSlot::full_disk, {}, 1,
       name + ": cannot write " + out + ": No space left on device\n", ""},
      {"the same file", p.small, OutputSlot::hard_link_to_input, {}, 1,
       name + ": " + in + " and " + out + " are the same file\n", ""},
      {"a usage error", "", OutputSlot::absent, {"-x"}, 1,
       name + ": unrecognized option '-x'\nTry '" + name + " --help' for more information.\n", ""},
      {"--help", "", OutputSlot::absent, {"--help"}, 0, "", usage(p.name)},
  };
  bool any = false;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    harness::Setup setup;
    setup.input = row.input;
    setup.output = row.output;
    setup.args = row.args;
    setup.limits.stack = 16 << 10;
    setup.bare_environment = true;
    if (!harness::unsupported(setup).empty()) continue;
    any = true;
    int said = 0;
    for (int i = 0; i < 50; ++i) {
      const harness::Run run = harness::run(p.path, p.name, setup);
      const bool answered = row.status != 0 || row.args.size() != 0 || run.output == p.small_answer;
      if (run.status == row.status && run.signal == 0 && run.error == row.error && run.standard_output == row.standard_output &&
          answered) {
        ++said;
      } else if (said == i) {
        ADD_FAILURE() << "run " << i << ": status " << run.status << ", signal " << run.signal << ", standard error \""
                      << run.error << "\"";
      }
    }
    EXPECT_EQ(said, 50);
  }
  if (!any) GTEST_SKIP() << harness::unsupported([] {
    harness::Setup setup;
    setup.limits.stack = 16 << 10;
    return setup;
  }());
}

TEST_P(Surroundings, TwoRunsAtOnceNeverMixTheirAnswers) {
  const Program& p = GetParam();
  harness::TwoRuns runs = harness::run_two_at_once(p.path, p.name, p.small, p.large_input());
  expect_answer(runs.first, runs.output);
  EXPECT_EQ(runs.second.status, 0);
  EXPECT_EQ(runs.second.error, "");
  EXPECT_EQ(runs.output, p.large_answer());
}

TEST_P(Surroundings, InputThatCannotBeOpened) {
  const Program& p = GetParam();
  harness::Setup unopened;
  unopened.input = unopenable(p.small);
  expect_failure(harness::run(p.path, p.name, unopened), p.cannot_open + unopenable_reason + p.after_reason);
}

// No descriptor left for the input once the output has the last one: the
// old answer is emptied all the same, and the line names the cause. One
// more, and the run answers: the second descriptor of the output, to empty
// it through after a failed close, takes the input's number once it is free.
TEST_P(Surroundings, InputWithNoDescriptorLeft) {
  const Program& p = GetParam();
  if (address_sanitizer) GTEST_SKIP() << "AddressSanitizer needs more descriptors than the limit leaves";
  harness::Setup descriptors;
  descriptors.input = p.small;
  descriptors.output = harness::OldOutput{"an earlier answer, longer than the new one"};
  descriptors.limits.open_files = 4;
  SKIP_IF_UNSUPPORTED(descriptors);
  harness::Run run = harness::run(p.path, p.name, descriptors);
  expect_failure(run, p.cannot_open + "Too many open files" + p.after_reason);
  EXPECT_TRUE(run.output_exists);
  descriptors.limits.open_files = 5;
  expect_answer(harness::run(p.path, p.name, descriptors), p.small_answer);
}

// An earlier answer is emptied in place, whether this run answers or fails;
// also one dated after 2038, whose time a 32-bit build without 64-bit times
// cannot read (its fstat fails, and the file is taken for a device).
TEST_P(Surroundings, OldOutputIsReplacedWhole) {
  const Program& p = GetParam();
  harness::Setup setup;
  setup.output = harness::OldOutput{std::string(5000, 'x')};
  setup.input = p.small;
  expect_answer(harness::run(p.path, p.name, setup), p.small_answer);
  setup.input = unopenable(p.small);
  expect_failure(harness::run(p.path, p.name, setup), p.cannot_open + unopenable_reason + p.after_reason);

  harness::Setup dated;
  dated.input = p.small;
  dated.output = harness::OldOutput{"an earlier answer dated 2040, longer than the new one", 0, 2208988800};  // 2040-01-01
  SKIP_IF_UNSUPPORTED(dated);
  expect_answer(harness::run(p.path, p.name, dated), p.small_answer);
}

// Every signal that someone outside may send to end a run, by the name the
// programs give it.
struct NamedSignal {
  int signal;
  std::string name;
};
std::vector<NamedSignal> stopping_signals() {
#ifdef _WIN32
  return {};
#else
  std::vector<NamedSignal> signals = {
      {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGTERM, "SIGTERM"},   {SIGXCPU, "SIGXCPU"},
      {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGPROF, "SIGPROF"},   {SIGVTALRM, "SIGVTALRM"},
#ifdef SIGPOLL
      {SIGPOLL, "SIGPOLL"},
#endif
#ifdef SIGPWR
      {SIGPWR, "SIGPWR"},
#endif
#ifdef SIGSTKFLT
      {SIGSTKFLT, "SIGSTKFLT"},
#endif
  };
#ifdef SIGRTMIN
  signals.push_back({SIGRTMIN, "SIGRTMIN"});
  signals.push_back({SIGRTMIN + 1, "SIGRTMIN+1"});
  signals.push_back({SIGRTMAX - 1, "SIGRTMAX-1"});
  signals.push_back({SIGRTMAX, "SIGRTMAX"});
  // Where kill -l turns from SIGRTMIN+n to SIGRTMAX-n: the last of the lower
  // half and the first of the upper.
  const int lower_half = (SIGRTMAX - SIGRTMIN) / 2;
  signals.push_back({SIGRTMIN + lower_half, "SIGRTMIN+" + std::to_string(lower_half)});
  signals.push_back({SIGRTMIN + lower_half + 1, "SIGRTMAX-" + std::to_string(SIGRTMAX - SIGRTMIN - lower_half - 1)});
#endif
  return signals;
#endif
}

// A signal in the middle of the answer: the output is left empty, one line
// says so, and the run still ends by that signal. A signal the caller had
// ignored stays ignored, and the run answers.
TEST_P(Surroundings, StoppedInTheMiddleOfTheAnswer) {
  const Program& p = GetParam();
  harness::Setup traced;
  traced.intervention = harness::SignalAfterFirstWrite{SIGTERM};
  SKIP_IF_UNSUPPORTED(traced);
  for (const NamedSignal& row : stopping_signals()) {
    SCOPED_TRACE(row.name);
    harness::Setup setup;
    setup.input = p.large_input();
    setup.output = harness::OldOutput{"an earlier answer"};
    setup.intervention = harness::SignalAfterFirstWrite{row.signal};
    harness::Run run = harness::run(p.path, p.name, setup);
    if (run.status == harness::cannot_trace) GTEST_SKIP() << "programs cannot be traced here (ptrace)";
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, row.signal);
    EXPECT_EQ(run.error, std::string(p.name) + ": stopped by " + row.name + "; " + p.name + ".out left empty\n");
    EXPECT_TRUE(run.output_exists);
    EXPECT_TRUE(run.output.empty()) << run.output.size() << " bytes of the answer are left";

    harness::Setup ignored;
    ignored.input = p.large_input();
    ignored.ignored_signal = row.signal;
    ignored.intervention = harness::SignalAfterFirstWrite{row.signal};
    expect_answer(harness::run(p.path, p.name, ignored), p.large_answer());
  }
}

// A second stopping signal that comes while the stop for the first is under
// way (a lower-numbered one, which the system would deliver first) neither
// says a second line nor ends the run instead of the first.
TEST_P(Surroundings, SecondSignalDuringTheStop) {
  const Program& p = GetParam();
  harness::Setup traced;
  traced.intervention = harness::SignalAfterFirstWrite{SIGTERM, SIGINT};
  SKIP_IF_UNSUPPORTED(traced);
  struct Pair {
    int first, second;
    std::string first_name;
  };
#ifdef _WIN32
  const std::vector<Pair> pairs;
#else
  const std::vector<Pair> pairs = {{SIGTERM, SIGHUP, "SIGTERM"}, {SIGUSR2, SIGINT, "SIGUSR2"}};
#endif
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.first_name);
    harness::Setup setup;
    setup.input = p.large_input();
    setup.output = harness::OldOutput{"an earlier answer"};
    setup.intervention = harness::SignalAfterFirstWrite{pair.first, pair.second};
    harness::Run run = harness::run(p.path, p.name, setup);
    if (run.status == harness::cannot_trace) GTEST_SKIP() << "programs cannot be traced here (ptrace)";
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, pair.first);
    EXPECT_EQ(run.error, std::string(p.name) + ": stopped by " + pair.first_name + "; " + p.name + ".out left empty\n");
    EXPECT_TRUE(run.output_exists);
    EXPECT_EQ(run.output, "");
  }
}

// A closed standard descriptor is not taken by the output: what is meant for
// standard error never lands in the output file.
TEST_P(Surroundings, ClosedStandardDescriptors) {
  const Program& p = GetParam();
  for (const unsigned closed : {1u, 2u, 4u, 3u, 5u, 6u, 7u}) {
    SCOPED_TRACE("closed descriptors, as bits: " + std::to_string(closed));
    const bool error_open = (closed & 4u) == 0;
    harness::Setup setup;
    setup.closed_descriptors = closed;
    setup.input = p.small;
    expect_answer(harness::run(p.path, p.name, setup), p.small_answer);

    setup.input = p.refused;
    harness::Run run = harness::run(p.path, p.name, setup);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, error_open ? p.refused_line + "\n" : "");
    EXPECT_TRUE(run.output_exists);
    EXPECT_EQ(run.output, "");
  }
}

// Stopped while it waits on an input FIFO. Before a writer comes, the run
// holds nothing: its open of the input waits before the output is locked,
// and the old output is left as it was. Once the writer is there and sends
// nothing, the output it holds is left empty. The line goes to standard
// error, or nowhere with that closed.
TEST_P(Surroundings, StoppedWhileWaitingForItsInput) {
  const Program& p = GetParam();
  const std::string old = "an earlier answer";
  const struct {
    const char* waits;
    harness::Input input;
    std::string words, left;
  } rows[] = {
      {"for a writer", harness::UnwrittenFifo{}, "", old},
      {"for bytes", harness::FifoInput{}, std::string("; ") + p.name + ".out left empty", ""},
  };
  for (const auto& row : rows) {
    for (const unsigned closed : {0u, 4u}) {
      SCOPED_TRACE(std::string("waiting ") + row.waits + (closed ? ", standard error closed" : ", standard error open"));
      harness::Setup setup;
      setup.input = row.input;
      setup.output = harness::OldOutput{old};
      setup.closed_descriptors = closed;
      setup.intervention = harness::SignalWhenWaiting{SIGTERM};
      SKIP_IF_UNSUPPORTED(setup);
      harness::Run run = harness::run(p.path, p.name, setup);
      EXPECT_FALSE(run.timed_out);
      EXPECT_EQ(run.signal, SIGTERM);
      EXPECT_EQ(run.error, closed ? "" : std::string(p.name) + ": stopped by SIGTERM" + row.words + "\n");
      EXPECT_TRUE(run.output_exists);
      EXPECT_EQ(run.output, row.left);
    }
  }
}

// A run stopped while it waits for another run's lock leaves that run's
// answer alone, even with its standard error closed.
TEST_P(Surroundings, StoppedWhileWaitingForTheLock) {
  const Program& p = GetParam();
  harness::Setup stopped;
  stopped.intervention = harness::SignalWhenWaiting{SIGTERM};
  SKIP_IF_UNSUPPORTED(stopped);
  harness::Setup second;
  second.closed_descriptors = 4;
  harness::TwoRuns runs = harness::run_two_at_once(p.path, p.name, p.small, p.large_input(), second, SIGTERM);
  expect_answer(runs.first, p.small_answer);
  EXPECT_EQ(runs.second.signal, SIGTERM);
  EXPECT_EQ(runs.output, p.small_answer);
}

// The output is the input under another name: the run refuses before it
// empties anything, and the input is left as it was. One test a program and
// a kind of name, so that a system without one kind still runs the others.
struct OtherName {
  OutputSlot slot;
  const char* name;
};
void PrintTo(const OtherName& n, std::ostream* os) { *os << n.name; }

class SameFile : public testing::TestWithParam<std::tuple<Program, OtherName>> {};

std::string same_file_name(const testing::TestParamInfo<std::tuple<Program, OtherName>>& param) {
  return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
}

INSTANTIATE_TEST_SUITE_P(Programs, SameFile,
                         testing::Combine(testing::ValuesIn(programs()),
                                          testing::Values(OtherName{OutputSlot::symlink_to_input, "symbolic_link"},
                                                          OtherName{OutputSlot::hard_link_to_input, "hard_link"},
                                                          OtherName{OutputSlot::link_through_folder, "link_through_a_linked_folder"},
                                                          OtherName{OutputSlot::bind_mount_of_input, "bind_mount"})),
                         same_file_name);

TEST_P(SameFile, OutputIsTheInputUnderAnotherName) {
  const Program& p = std::get<0>(GetParam());
  const OtherName& other = std::get<1>(GetParam());
  harness::Setup setup;
  setup.input = p.small;
  setup.output = other.slot;
  SKIP_IF_UNSUPPORTED(setup);
  harness::Run run = harness::run(p.path, p.name, setup);
  if (other.slot == OutputSlot::bind_mount_of_input && run.status == harness::cannot_mount) {
    GTEST_SKIP() << "a bind mount is not allowed here (mount namespaces need CAP_SYS_ADMIN)";
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, std::string(p.name) + ": " + p.name + ".in and " + p.name + ".out are the same file\n");
  EXPECT_EQ(run.input, p.small);
}

// The output's name is a symbolic link to the missing input: opening the
// output would create the input through it, and the run refuses the two as
// the same file. It leaves both names as it found them. On Windows, whose
// CreateFile follows the link itself, the run creates the file at its end,
// finds it to be the input, and leaves it, empty, as it leaves every file it
// created.
TEST_P(Surroundings, OutputLinkedToTheMissingInput) {
  const Program& p = GetParam();
  harness::Setup setup;
  setup.output = OutputSlot::symlink_to_input;
  SKIP_IF_UNSUPPORTED(setup);
  const harness::Run run = harness::run(p.path, p.name, setup);
  const std::string refused = std::string(p.name) + ": " + p.name + ".in and " + p.name + ".out are the same file";
  EXPECT_EQ(run.status, 1);
#ifdef _WIN32
  EXPECT_EQ(run.error, refused + "; this run created " + p.name + ".out and did not write to it\n");
  EXPECT_TRUE(run.input_exists);
  EXPECT_EQ(run.input, "");
#else
  EXPECT_EQ(run.error, refused + "\n");
  EXPECT_FALSE(run.input_exists) << "the run created " << p.name << ".in";
#endif
  EXPECT_EQ(run.output_link, std::string(p.name) + ".in");
}

// Files on two file systems may have the same inode number, as the first
// files of two fresh tmpfs mounts have: in -> a/f and out -> b/f, one on
// each, are two files, and so are two missing ones, whose folders (the two
// roots) share a number too. The run goes as with plain names.
TEST_P(Surroundings, SameInodeNumberOnAnotherFileSystem) {
  const Program& p = GetParam();
  const std::string in = std::string(p.name) + ".in", out = std::string(p.name) + ".out";
  struct Row {
    const char* what;
    harness::Input input;
    std::string same_number;  // the two paths, one on each file system, that share an inode number
  };
  const Row rows[] = {
      {"the input a/f and the b/f the run creates", p.small, "f"},
      {"no input: a/f and b/f both missing", harness::NoInput{}, ""},
  };
  std::string unset;  // the rows whose files (or folders) did not get one number here
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    harness::Setup setup;
    setup.input = row.input;
    setup.output = OutputSlot::two_file_systems;
    SKIP_IF_UNSUPPORTED(setup);
    const harness::Run run = harness::run(p.path, p.name, setup);
    if (run.status == harness::cannot_mount) {
      GTEST_SKIP() << "tmpfs mounts are not allowed here (mount namespaces need CAP_SYS_ADMIN)";
    }
    const std::string a = row.same_number.empty() ? "a" : "a/" + row.same_number;
    const std::string b = row.same_number.empty() ? "b" : "b/" + row.same_number;
    const auto number = [&run](const std::string& path) {
      return run.inode_numbers.count(path) != 0 ? std::to_string(run.inode_numbers.at(path)) : "none";
    };
    if (number(a) == "none" || number(a) != number(b)) {
      unset += std::string(unset.empty() ? "" : "; ") + row.what + ": the two tmpfs mounts gave " + a + " and " + b +
               " the inode numbers " + number(a) + " and " + number(b) + ", not one number";
      continue;
    }
    harness::Setup plain_setup;
    plain_setup.input = row.input;
    const harness::Run plain = harness::run(p.path, p.name, plain_setup);
    EXPECT_EQ(run.status, plain.status);
    EXPECT_EQ(run.error, plain.error);
    std::map<std::string, std::string> expected = {{in, "-> a/f"}, {out, "-> b/f"}, {"a", "/"}, {"b", "/"}};
    if (const std::string* bytes = std::get_if<std::string>(&row.input)) expected["a/f"] = *bytes;
    expected["b/f"] = plain.output;
    EXPECT_EQ(run.entries, expected);
  }
  if (!unset.empty()) GTEST_SKIP() << unset;
}

// A caller that serialises its runs with flock(1) on the output or the input
// holds a lock the run does not wait for.
TEST_P(Surroundings, CallersFlockDoesNotHoldTheRunUp) {
  const Program& p = GetParam();
  for (const harness::CallerLock lock : {harness::CallerLock::output, harness::CallerLock::input}) {
    SCOPED_TRACE(lock == harness::CallerLock::output ? "on the output" : "on the input");
    harness::Setup setup;
    setup.input = p.small;
    setup.caller_lock = lock;
    SKIP_IF_UNSUPPORTED(setup);
    expect_answer(harness::run(p.path, p.name, setup), p.small_answer);
  }
}

#ifdef _WIN32
// Windows' stops: Ctrl-Break while the run waits for another run's lock
// leaves that run's file alone; once the run holds its output (roads, which
// reads a gigabyte of separators after the network's first line), the output
// is left empty. Either way one line says so and the run ends as Windows
// ends a program stopped from the console.
TEST_P(Surroundings, StoppedFromTheConsole) {
  if (harness::under_wine()) {
    GTEST_SKIP() << "Wine's console cannot deliver Ctrl-Break (GenerateConsoleCtrlEvent fails there): "
                    "this test runs on real Windows only";
  }
  const Program& p = GetParam();
  constexpr unsigned control_c_exit = 0xC000013Au;  // STATUS_CONTROL_C_EXIT
  harness::Setup setup;
  setup.input = p.small;
  setup.output = harness::OldOutput{"an earlier answer"};
  bool sent = false;
  harness::Run run = harness::run_stopped_from_console(p.path, p.name, setup, true, sent);
  if (!sent) GTEST_SKIP() << "the console cannot deliver Ctrl-Break here (no console?)";
  EXPECT_EQ(static_cast<unsigned>(run.status), control_c_exit);
  EXPECT_EQ(run.error, std::string(p.name) + ": stopped by Ctrl-Break\n");
  EXPECT_EQ(run.output, "an earlier answer");

  if (std::string(p.name) != "roads") return;
  setup.input = harness::ExtendedInput{"2 1 0\n", std::uint64_t{1} << 30};
  run = harness::run_stopped_from_console(p.path, p.name, setup, false, sent);
  EXPECT_EQ(static_cast<unsigned>(run.status), control_c_exit);
  EXPECT_EQ(run.error, "roads: stopped by Ctrl-Break; roads.out left empty\n");
  EXPECT_TRUE(run.output_exists);
  EXPECT_EQ(run.output, "");
}
#endif

// The first argument decides: --help and --version answer on standard
// output; anything else is a usage error in GNU form. Either way no file is
// created or emptied. With no argument the program runs.
TEST_P(Surroundings, CommandLine) {
  const Program& p = GetParam();
  const std::string name = p.name;
  const std::string version = name + " (batchtools) " BATCHTOOLS_VERSION "\n";
  const std::string try_help = "Try '" + name + " --help' for more information.\n";
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string standard_output, error;
  };
  const Row rows[] = {
      {{"--help"}, 0, usage(p.name), ""},
      {{"--version"}, 0, version, ""},
      {{"--help", "--version"}, 0, usage(p.name), ""},
      {{"--version", "--help"}, 0, version, ""},
      {{"--version", "input.txt"}, 0, version, ""},
      {{"-h"}, 1, "", name + ": unrecognized option '-h'\n" + try_help},
      {{"--helper"}, 1, "", name + ": unrecognized option '--helper'\n" + try_help},
      {{"--"}, 1, "", name + ": unrecognized option '--'\n" + try_help},
      {{"-"}, 1, "", name + ": unrecognized option '-'\n" + try_help},
      {{"input.txt"}, 1, "", name + ": extra operand 'input.txt'\n" + try_help},
      {{"x"}, 1, "", name + ": extra operand 'x'\n" + try_help},
      {{""}, 1, "", name + ": extra operand ''\n" + try_help},
      {{"input.txt", "--help"}, 1, "", name + ": extra operand 'input.txt'\n" + try_help},
      {{"-x", "--version"}, 1, "", name + ": unrecognized option '-x'\n" + try_help},
  };
  for (const Row& row : rows) {
    std::string trace;
    for (const std::string& arg : row.args) trace += " '" + arg + "'";
    SCOPED_TRACE(name + trace);
    harness::Setup setup;
    setup.input = p.small;
    setup.args = row.args;
    harness::Run run = harness::run(p.path, p.name, setup);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.standard_output, row.standard_output);
    EXPECT_EQ(run.error, row.error);
    EXPECT_FALSE(run.output_exists);
    EXPECT_EQ(run.input, p.small);

    setup.output = harness::OldOutput{"an earlier answer"};
    run = harness::run(p.path, p.name, setup);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.output, "an earlier answer");
  }
  harness::Setup plain;
  plain.input = p.small;
  harness::Run run = harness::run(p.path, p.name, plain);
  expect_answer(run, p.small_answer);
  EXPECT_EQ(run.standard_output, "");

  // With standard output closed, --help says it could not write.
  harness::Setup closed;
  closed.args = {"--help"};
  closed.closed_descriptors = 2;
  run = harness::run(p.path, p.name, closed);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, std::string(p.name) + ": cannot write to standard output: Bad file descriptor\n");
  EXPECT_FALSE(run.output_exists);
}

}  // namespace
