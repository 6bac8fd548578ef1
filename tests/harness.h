// Runs a built program as a black box: in a fresh temporary folder, with the
// exact input bytes given, and collects its output file, exit status and
// standard error.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace harness {

// True in a build under AddressSanitizer, whose runtime needs address space,
// descriptors and system calls of its own in every program it runs.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// ---- A run's setup, in parts: each part's alternatives exclude each other,
// so that a setup that cannot work is not written.

// What stands where the program's input file goes.
struct NoInput {};  // nothing: no input file
// A regular file with `bytes`, extended to `size` bytes with zero bytes (a
// hole, so cheap) that `end` then ends: `size` counts `end`.
struct ExtendedInput {
  std::string bytes{};
  std::uint64_t size = 0;
  std::string end{};
};
// A FIFO: `bytes` are written in full as soon as the program opens it, and
// the writer keeps it open until the program has ended. When `pieces` is not
// empty, they are written in pieces of these sizes (none 0), the last size
// repeated, each only once the program has taken every byte before it, so
// that every read it makes returns at most one piece: short reads at chosen
// places, as a slow pipe gives them; the writer then closes the FIFO, and
// the program reads its end. With `output_reader_gone`, the output's place
// holds a FIFO too, whose only reader leaves once the program has opened
// this one.
struct FifoInput {
  std::string bytes{};
  std::vector<std::size_t> pieces{};
  bool output_reader_gone = false;
};
struct UnwrittenFifo {};  // a FIFO that no writer ever opens, so the program waits on it
struct SymlinkLoop {};    // a symbolic link to itself, which cannot be opened
// A file with `bytes` that the test holds open without sharing it
// (Windows), so that the program cannot open it.
struct HeldUnshared {
  std::string bytes{};
};
// A plain string: a regular file with these bytes.
using Input = std::variant<NoInput, std::string, ExtendedInput, FifoInput, UnwrittenFifo, SymlinkLoop, HeldUnshared>;

// What stands where the program's output file goes before it runs.
enum class OutputSlot {
  absent,     // nothing: the program creates the file
  directory,  // a folder of that name, so the file cannot be created
  full_disk,  // a symbolic link to /dev/full, so every write fails; unsupported where
              // /dev/full is not a character device
  // The input file itself under the output's name:
  symlink_to_input,       // a symbolic link to it
  hard_link_to_input,     // a second hard link
  link_through_folder,    // a symbolic link through a link to the folder (here -> ., out -> here/in)
  bind_mount_of_input,    // a file the input is bind-mounted on, in a mount namespace of the
                          // program's own; the run's status is `cannot_mount` where that is not allowed
  // Chains of symbolic links, which may end at no file:
  chain_to_input,     // out -> link -> in
  link_into_folder,   // out -> folder/answer, with an empty folder `folder`
  shares_missing_target,  // out -> here/shared and in -> here/shared, where here -> a, an empty
                          // folder, and b/shared beside it is another's file
  shares_input,           // out -> here/shared and in -> here/shared, where here -> b, and
                          // b/shared is the input's file; a, an empty folder, is beside b
  // in -> a/f and out -> b/f, where a and b are two fresh tmpfs mounts in a mount namespace of the
  // program's own, and a/f holds the input's bytes, if any (a string or none): the first file of
  // each file system, so that a/f and the b/f the run creates share an inode number where the
  // system numbers each tmpfs's files alike. `Run::entries` lists what the two held as the program
  // ended, `Run::inode_numbers` their numbers; the run's status is `cannot_mount` where mounts are
  // not allowed.
  two_file_systems,
};
// An old output: a file holding `bytes`, extended with zero bytes to `size`
// when that is larger; when `time` is set, its modification time, in
// seconds since 1970.
struct OldOutput {
  std::string bytes{};
  std::uint64_t size = 0;
  std::int64_t time = 0;
};
using Output = std::variant<OutputSlot, OldOutput>;
inline bool is_slot(const Output& output, OutputSlot slot) {
  const OutputSlot* set = std::get_if<OutputSlot>(&output);
  return set != nullptr && *set == slot;
}

// Resource limits set before the program starts; 0: none.
struct Limits {
  std::uint64_t file_size = 0;      // bytes (RLIMIT_FSIZE)
  std::uint64_t address_space = 0;  // bytes (RLIMIT_AS)
  std::uint64_t open_files = 0;     // descriptors (RLIMIT_NOFILE)
  std::uint64_t stack = 0;          // bytes (RLIMIT_STACK), of which the environment takes its share
  // A limit of 0 queued signals (RLIMIT_SIGPENDING): a real-time signal that
  // the program sends itself cannot be sent; one from kill(2) still comes.
  bool no_queued_signals = false;
};

// A lock the test process holds while the program runs, as a caller that
// serialises its runs with flock(1) does.
enum class CallerLock {
  none,
  output,  // flock(LOCK_EX) on the output file (created empty when absent)
  input,   // flock(LOCK_EX) on the input file
};

// What is done to the run while it runs: one at most, as a process has one
// tracer. All but the first and the last trace the program with ptrace.
//
// The program runs under this command, such as strace with its options:
// these words come first, then an emulator's, then the program's. A word
// "@log" stands for a file beside the program's folder, whose bytes come
// back in `Run::log`.
struct Tracer {
  std::vector<std::string> words{};
};
// The program gets `signal` the moment its first write to a descriptor above
// 2 (its output) returns: a signal in the middle of the answer, at the same
// point on every run. When `second` is set, it is sent to the program's
// thread the moment the stop's line starts on standard error, while the
// first signal's stop is under way.
struct SignalAfterFirstWrite {
  int signal = 0;
  int second = 0;
};
// The `occurrence`th call (from 1) of the system call numbered `call` has its
// count, the third argument, cut to `count` before the system runs it: a
// real short read or write, as a pipe, a signal or a file-size limit gives.
struct ShortCount {
  long call = 0;
  int occurrence = 0;
  std::uint64_t count = 0;
};
// The `occurrence`th call (from 1) of the system call numbered `call` is made
// and then returns -1 with `error`: the call has happened, as a close on
// Linux always has, or a write whose bytes reached the file, and the program
// is told that it failed. After a failed close the program is traced on, so
// that a second close of that descriptor shows (`Run::closed_again`).
struct FailedReturn {
  long call = 0;
  int occurrence = 0;
  int error = 0;
};
// The program is held at the entry of a system call: its `at`th call after
// its exec (from 1), or the `at`th of those numbered as in `calls`, when that
// is not empty, whose first argument is `first_argument`, when that is not
// -1. There `action` runs, given the program's process and its folder (to
// send it a signal, or change names under it); then the program goes on,
// untraced. With `path` set, only a call whose first or second argument is
// that path. With `at_return` set, it is held at the call's return instead,
// once the call has been made (never for a call that does not return, the
// exit). `after_end`, when set, runs once the program has ended, before its
// folder is read back and removed: to end a run that the action started
// beside it (finish_beside).
struct Hold {
  std::vector<long> calls{};
  long first_argument = -1;
  std::string path{};
  int at = 1;
  bool at_return = false;
  std::function<void(int pid, const std::string& folder)> action{};
  std::function<void()> after_end{};
};
// `Run::calls` lists the program's system calls.
struct RecordCalls {};
// The program gets `signal` once it waits on its input: in the open of an
// UnwrittenFifo, or, for a FifoInput whose writer sends no bytes, once it
// has emptied an old output (which must not be empty) and waits to read.
struct SignalWhenWaiting {
  int signal = 0;
};
using Intervention =
    std::variant<std::monostate, Tracer, SignalAfterFirstWrite, ShortCount, FailedReturn, Hold, RecordCalls, SignalWhenWaiting>;

struct Setup {
  Input input;
  Output output = OutputSlot::absent;
  Limits limits;
  Intervention intervention;
  std::vector<std::string> args;     // command-line arguments after the program's name
  // Variables added to the program's environment, as NAME=value; "@log" in a
  // value stands for the log file, as in `Tracer`. Under qemu-user they are
  // its -E options, so that they reach the target's program and not qemu;
  // on Windows they are added to the test's own.
  std::vector<std::string> environment;
  bool bare_environment = false;     // started with no variables but `environment`'s, as under env -i
  bool ignore_sigpipe = false;       // started with SIGPIPE ignored instead of at its default
  int ignored_signal = 0;            // another signal it starts with ignored, as under nohup; 0: none
  unsigned closed_descriptors = 0;   // bit d set: standard descriptor d (0, 1, 2) is closed at start
  CallerLock caller_lock = CallerLock::none;
};

// The input's bytes, as the setup puts them in the input's place; empty
// where it puts none.
std::string input_bytes(const Input& input);
// The old output's bytes; empty where there is none.
std::string old_output_bytes(const Output& output);

// The exit status of a run whose program could not be traced (ptrace is not
// allowed here), so that its test can be skipped.
inline constexpr int cannot_trace = 125;
// The exit status of a run whose bind mount or tmpfs mounts were not allowed here.
inline constexpr int cannot_mount = 124;

struct Run {
  int status = -1;           // exit status; -1 when the program did not exit normally
  int signal = 0;            // the signal that ended the program, 0 when it exited
  bool timed_out = false;    // still running at the deadline, and killed
  bool output_exists = false;
  std::string output;        // the output file's bytes, when it is a regular file (see read_file)
  std::string output_link;   // where the output's name points, when it is a symbolic link
  bool input_exists = false; // the input's name names anything, a dangling link too
  std::string input;         // the input file's bytes after the run, when it is a regular file
                             // that the setup did not extend
  std::string error;         // everything written to standard error
  std::string standard_output;
  std::string log;           // the tracer's log (`Tracer`), or the log file's bytes
  bool held = false;         // the run reached its `Hold`
  std::vector<long> calls;   // the numbers of its system calls (`RecordCalls`)
  std::vector<long> first_arguments;  // and the first argument of each
  // Everything in the program's folder after the run, by path: a regular
  // file's bytes (or "<N bytes>" above 4 KiB), "/" for a folder, "-> target"
  // for a symbolic link.
  std::map<std::string, std::string> entries;
  // OutputSlot::two_file_systems: the inode numbers of a and b and of what they hold, by path as in
  // `entries`.
  std::map<std::string, std::uint64_t> inode_numbers;
  bool closed_again = false; // after the close of `FailedReturn`, the program closed the
                             // same descriptor number again before any call gave it out anew
};

// Why this system cannot set up `setup`, empty when it can. FIFOs, signals,
// resource limits, ptrace, bind mounts, flock and /dev/full have no Windows
// counterpart, and symbolic links only where Windows lets the test make
// them; share modes have no POSIX one; under an emulator such as qemu-user,
// address-space and open-files limits would bind the emulator, and a tracer
// would trace the emulator; short counts and failed returns are set where
// the harness knows the registers of a call's count and result; a stack limit
// would bind the emulator too. A file extended with zero bytes needs a file system
// that leaves them as a hole (a sparse file), and a time after 2038 one that
// holds it. run() refuses such a setup.
std::string unsupported(const Setup& setup);

// Skips the test, with the reason, when this system cannot set up `setup`.
#define SKIP_IF_UNSUPPORTED(setup)                                     \
  do {                                                                 \
    const std::string why_unsupported = harness::unsupported(setup);   \
    if (!why_unsupported.empty()) GTEST_SKIP() << why_unsupported;     \
  } while (false)

// A file's bytes, empty when it cannot be read; `exists` says whether it
// could be opened. A file above 2 GiB, which a 32-bit test could not hold,
// is not read: it reads as "<N bytes>".
std::string read_file(const std::string& path, bool* exists = nullptr);

// The emulator that runs the programs, such as qemu-user, by name; empty
// where they run on this processor (natively, through the target's own
// loader, or under Wine).
std::string emulator();

// True when the tests run under Wine, whose console cannot deliver Ctrl-C
// or Ctrl-Break events to a program (GenerateConsoleCtrlEvent fails there).
bool under_wine();

// No run may take longer: a program that hangs is killed and the run fails,
// instead of hanging the suite.
inline constexpr int deadline_seconds = 60;

// Runs `program` in a new temporary folder that holds `<name>.in` as `setup`
// says, then reads back `<name>.out`. The folder is removed afterwards.
Run run(const std::string& program, const std::string& name, const Setup& setup);

// Two runs in one folder at once. The first starts on a FIFO input and gets
// its bytes only after the second has started on `second_input` (a regular
// file put in the FIFO's place) and has ended or waited a while, and then
// been sent `stop_second` if that is set. The second starts as `second`
// says of its descriptors. `output` is the output file as both leave it.
// On Windows, where no file name can be a FIFO, the test itself stands in
// for the first run: it holds the output's lock (LockFileEx) with
// `first_input` written into it as a part of an answer, checks that the
// second run waits without touching the file, then lets go; `first` is that
// hold, with status 0. `stop_second` is not supported there.
struct TwoRuns {
  Run first, second;
  std::string output;
};
TwoRuns run_two_at_once(const std::string& program, const std::string& name, const std::string& first_input,
                        const std::string& second_input, const Setup& second = {}, int stop_second = 0);

#ifndef _WIN32
// A second run in the folder of a run held at a call: started from the
// hold's action, with the folder the action was given, on a thread of its
// own, traced and held as its own setup says (its input and output are not
// made: the folder is as the first run and the action left it). `pid` is
// its process once it has started; `run` is what it left, read back when it
// ended. The first run's `Hold::after_end` calls finish_beside, which waits
// for it.
struct Beside {
  std::thread thread;
  std::atomic<int> pid{0};
  Run run;
};
void start_beside(Beside& beside, const std::string& program, const std::string& name, const std::string& folder,
                  const Setup& setup);
void finish_beside(Beside& beside);

// Whether the process has ended, reaped or not.
bool ended(int pid);
// Whether the process sleeps in one of the system calls numbered as in
// `calls`, as a run waiting for another's lock does.
bool sleeps_in(int pid, const std::vector<long>& calls);
// Waits until `done` holds, to the deadline; false when it never did.
bool wait_until(const std::function<bool()>& done);
#endif

#ifdef _WIN32
// Windows' counterpart of a stopping signal: the program runs in a console
// process group of its own and is sent Ctrl-Break, either while it waits for
// the output's lock, which the test holds (`while_locked`), or once it has
// emptied an old output (which must not be empty) and reads on.
// `sent` tells whether the console delivered the event: Wine's cannot, nor
// can a test process without a console; the program is then ended.
Run run_stopped_from_console(const std::string& program, const std::string& name, const Setup& setup, bool while_locked,
                             bool& sent);
#endif

// The smallest address-space limit, to `address_space_step`, under which
// `program` answers `input` with status 0: it fails under the limit one step
// below.
constexpr std::uint64_t address_space_step = 64 << 10;
std::uint64_t smallest_address_space(const std::string& program, const std::string& name, const std::string& input);

// One row of a table of black-box cases: the exact input bytes and what the
// run must show.
struct Case {
  const char* name;
  std::string input;
  std::string output;      // the expected output file
  int status = 0;
  std::string error = "";  // the expected standard error
};

// Checks that the run ended by itself with status 0, nothing on standard
// error and `answer` in its output file.
void expect_answer(const Run& run, const std::string& answer);

// Runs the case and checks the exit status, standard error and output bytes.
void expect_case(const std::string& program, const std::string& name, const Case& c);

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os);
// The case's name as a test name: letters and digits, the rest as '_'.
std::string case_name(const testing::TestParamInfo<Case>& info);

}  // namespace harness
