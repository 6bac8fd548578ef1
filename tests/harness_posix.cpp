// The harness on POSIX systems: fork and exec, waitpid with a deadline,
// FIFOs, resource limits, a tracer's command and ptrace.
#include "harness.h"
#include "harness_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace harness {
namespace {

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

void write_all(int fd, const std::string& bytes, const std::string& path) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    check(n > 0, "write " + path);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// A file's size, blocks and modification time as statx gives them: its
// fields are 64 bits wide whatever the build's file-offset and time
// definitions, so that a set-up is checked by what the file system holds,
// not by what the build under test can read of it.
struct FileStatus {
  std::uint64_t size = 0, blocks = 0;
  std::int64_t modified = 0;
};
bool file_status(const std::string& path, FileStatus& status) {
  struct statx st;
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_SIZE | STATX_BLOCKS | STATX_MTIME, &st) != 0) return false;
  status.size = st.stx_size;
  status.blocks = st.stx_blocks;
  status.modified = st.stx_mtime.tv_sec;
  return true;
}

// `bytes`, then zero bytes, then `end`: `size` bytes in all when that is
// more than the two. The zero bytes are a hole, which takes no room where
// the file system allows. Made with the 64-bit calls (open64, ftruncate64,
// lseek64), which reach past 4 GiB whatever the build's file-offset
// definitions, and checked by its status.
void write_file(const std::string& path, const std::string& bytes, std::uint64_t size, const std::string& end = "") {
  int fd = ::open64(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  check(fd >= 0, "create " + path);
  write_all(fd, bytes, path);
  if (size > bytes.size() + end.size()) {
    check(::ftruncate64(fd, static_cast<off64_t>(size - end.size())) == 0, "extend " + path);
    check(::lseek64(fd, 0, SEEK_END) >= 0, "seek in " + path);
  }
  write_all(fd, end, path);
  ::close(fd);
  const std::uint64_t expected = std::max<std::uint64_t>(size, bytes.size() + end.size());
  FileStatus status;
  if (!file_status(path, status) || status.size != expected) {
    throw std::runtime_error("the set-up made " + path + " " + std::to_string(status.size) + " bytes long, not " +
                             std::to_string(expected));
  }
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// A fresh folder: `root` holds the program's standard streams, `work` is its
// current directory.
struct Folder {
  std::string root, work;
};

Folder make_folder() {
  const char* tmp = std::getenv("TMPDIR");
  Folder folder;
  folder.root = std::string(tmp && *tmp ? tmp : "/tmp") + "/blackbox-XXXXXX";
  check(::mkdtemp(folder.root.data()) != nullptr, "mkdtemp");
  folder.work = folder.root + "/work";
  check(::mkdir(folder.work.c_str(), 0755) == 0, "mkdir " + folder.work);
  return folder;
}

void remove_folder(const Folder& folder) { ::nftw(folder.root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

// Gives the file the modification (and access) time `seconds`; false when
// the file system does not keep it, as its 64-bit status reads it back.
// The call takes 64-bit times whatever the build's time definitions: on a
// 32-bit target the kernel's utimensat_time64, elsewhere utimensat, whose
// time_t is 64 bits there.
bool set_time(const std::string& path, std::int64_t seconds) {
  struct {
    std::int64_t seconds, nanoseconds;
  } times[2] = {{seconds, 0}, {seconds, 0}};
#if defined(SYS_utimensat_time64)
  const long call = SYS_utimensat_time64;
#else
  static_assert(sizeof(time_t) == 8 && sizeof(long) == 8, "utimensat takes 64-bit times here");
  const long call = SYS_utimensat;
#endif
  FileStatus status;
  return ::syscall(call, AT_FDCWD, path.c_str(), times, 0) == 0 && file_status(path, status) && status.modified == seconds;
}

// Whether a file extended by 64 MiB in the temporary folder keeps its zero
// bytes as a hole, taking (next to) no blocks.
bool holes_stay_holes() {
  static const bool stay = [] {
    const Folder folder = make_folder();
    const std::string path = folder.work + "/extended";
    write_file(path, "", std::uint64_t{64} << 20);
    FileStatus status;
    const bool small = file_status(path, status) && status.blocks * 512 < (1 << 20);
    remove_folder(folder);
    return small;
  }();
  return stay;
}

// Whether a file in the temporary folder keeps the modification time `seconds`.
bool holds_time(std::int64_t seconds) {
  const Folder folder = make_folder();
  const std::string path = folder.work + "/dated";
  write_file(path, "", 0);
  const bool held = set_time(path, seconds);
  remove_folder(folder);
  return held;
}

void sleep_a_millisecond() {
  const struct timespec pause = {0, 1000000};
  ::nanosleep(&pause, nullptr);
}

// What starts a program, before its path and arguments: in a cross build the
// emulator that runs the target's code here (the build's
// CMAKE_CROSSCOMPILING_EMULATOR, by its full path), natively nothing.
std::vector<std::string> program_launcher() {
#if defined(PROGRAM_EMULATOR)
  return {PROGRAM_EMULATOR};
#else
  return {};
#endif
}

// Whether the harness itself traces the program (ptrace): where its
// intervention has a tracing (below).
bool traced(const Setup& setup);


// Whether the emulator is qemu-user, which takes the program's variables as
// options: in its own environment a dynamically linked qemu's loader would
// take LD_PRELOAD for itself.
bool launcher_is_qemu() {
#if defined(PROGRAM_EMULATOR_NAME)
  return std::string(PROGRAM_EMULATOR_NAME).compare(0, 5, "qemu-") == 0;
#else
  return false;
#endif
}

// Writes all of `bytes` to the new file `path`, as a forked child may:
// false where it cannot.
bool write_new_file(const char* path, const std::string& bytes) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  bool written = fd >= 0;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    written = n > 0;
    done += written ? static_cast<std::size_t>(n) : 0;
  }
  return fd >= 0 && ::close(fd) == 0 && written;
}

// Starts `program` in the folder with the setup's arguments, signals and
// limits; its standard streams go to files named after `tag` in the root.
// With OutputSlot::two_file_systems, `mounts` gets the two mounts' folders,
// held open from before the program starts, as its mount namespace goes
// when it ends; -1 where the mounts were not made.
pid_t start(const std::string& program, const std::string& name, const Folder& folder, const Setup& setup,
            const std::string& tag, int (*mounts)[2] = nullptr) {
  // A reader that leaves must not end the test itself.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string err_path = folder.root + "/" + tag + ".stderr";
  const std::string out_path = folder.root + "/" + tag + ".stdout";
  const std::string log_path = folder.root + "/" + tag + ".log";
  std::vector<std::string> words;
  if (const Tracer* tracer = std::get_if<Tracer>(&setup.intervention)) {
    for (const std::string& word : tracer->words) words.push_back(word == "@log" ? log_path : word);
  }
  for (const std::string& word : program_launcher()) words.push_back(word);
  // The program's environment: the test's, with the setup's variables in
  // place of those of the same names.
  std::vector<std::string> environment;
  std::vector<std::string> added;
  for (const std::string& variable : setup.environment) {
    std::string value = variable;
    const std::size_t at = value.find("@log");
    if (at != std::string::npos) value.replace(at, 4, log_path);
    added.push_back(value);
  }
  // LeakSanitizer cannot stop a program that is traced to its end; a held
  // run goes without it too, so that its calls are the recorded run's.
  const bool recorded_or_held =
      std::holds_alternative<RecordCalls>(setup.intervention) || std::holds_alternative<Hold>(setup.intervention);
  if (recorded_or_held && address_sanitizer) added.push_back("ASAN_OPTIONS=detect_leaks=0");
  if (launcher_is_qemu()) {
    for (const std::string& variable : added) words.insert(words.end(), {"-E", variable});
    added.clear();
  }
  for (char** variable = environ; !setup.bare_environment && *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const std::string prefix = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& variable_added : added) replaced = replaced || variable_added.compare(0, prefix.size(), prefix) == 0;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), added.begin(), added.end());
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  words.push_back(program);
  words.insert(words.end(), setup.args.begin(), setup.args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string in_name = name + ".in", out_name = name + ".out";
  // The child says on `ready` that it has made its mounts, and waits until
  // the test has taken hold of them and closes `taken`.
  const bool two_file_systems = is_slot(setup.output, OutputSlot::two_file_systems);
  const std::string* input = std::get_if<std::string>(&setup.input);
  int ready[2] = {-1, -1}, taken[2] = {-1, -1};
  if (two_file_systems) check(::pipe2(ready, O_CLOEXEC) == 0 && ::pipe2(taken, O_CLOEXEC) == 0, "pipe");

  pid_t pid = ::fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    // Only the three standard descriptors reach the program.
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (err < 0 || out < 0 || null < 0 || ::chdir(folder.work.c_str()) != 0) ::_exit(127);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (two_file_systems) {
      // The mounts are the program's alone, and go when it ends; the input
      // is the first file of the first.
      ::close(ready[0]);
      ::close(taken[1]);
      const bool made = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                        ::mount("tmpfs", "a", "tmpfs", 0, "size=1m") == 0 && ::mount("tmpfs", "b", "tmpfs", 0, "size=1m") == 0 &&
                        (input == nullptr || write_new_file("a/f", *input));
      if (!made) ::_exit(cannot_mount);
      char byte = 0;
      if (::write(ready[1], &byte, 1) != 1 || ::read(taken[0], &byte, 1) != 0) ::_exit(cannot_mount);
    }
    // Nor any descriptor the test process was given without close-on-exec.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    for (int fd = 0; fd <= 2; ++fd) {
      if (setup.closed_descriptors & (1u << fd)) ::close(fd);
    }
    if (is_slot(setup.output, OutputSlot::bind_mount_of_input)) {
      // The mount is the program's alone, and goes when it ends.
      const bool mounted = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                           ::mount(in_name.c_str(), out_name.c_str(), nullptr, MS_BIND, nullptr) == 0;
      if (!mounted) ::_exit(cannot_mount);
    }
    std::signal(SIGPIPE, setup.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (setup.ignored_signal != 0) std::signal(setup.ignored_signal, SIG_IGN);
    // No core file from a signal that dumps one (SIGQUIT).
    const struct rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const std::pair<int, std::uint64_t> limits[] = {
        {RLIMIT_FSIZE, setup.limits.file_size},
        {RLIMIT_AS, setup.limits.address_space},
        {RLIMIT_NOFILE, setup.limits.open_files},
        {RLIMIT_STACK, setup.limits.stack},
    };
    for (const auto& [resource, value] : limits) {
      if (value == 0) continue;
      const struct rlimit limit = {static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
      if (::setrlimit(resource, &limit) != 0) ::_exit(127);
    }
    const struct rlimit no_queued = {0, 0};
    if (setup.limits.no_queued_signals && ::setrlimit(RLIMIT_SIGPENDING, &no_queued) != 0) ::_exit(127);
    if (traced(setup) && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(cannot_trace);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (two_file_systems) {
    ::close(ready[1]);
    ::close(taken[0]);
    char byte = 0;
    const bool made = ::read(ready[0], &byte, 1) == 1;
    const std::string root = "/proc/" + std::to_string(pid) + "/root" + folder.work;
    for (int i = 0; i < 2 && mounts != nullptr; ++i) {
      (*mounts)[i] = made ? ::open((root + (i == 0 ? "/a" : "/b")).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    }
    ::close(ready[0]);
    ::close(taken[1]);
  }
  return pid;
}

using Clock = std::chrono::steady_clock;

Clock::time_point deadline() { return Clock::now() + std::chrono::seconds(deadline_seconds); }

// Waits for the program until `until`, and kills it there unless told not
// to. True once it has ended.
bool finish(pid_t pid, Run& result, Clock::time_point until, bool kill_at_deadline = true) {
  int wstatus = 0;
  for (;;) {
    const pid_t got = ::waitpid(pid, &wstatus, WNOHANG);
    check(got >= 0, "waitpid");
    if (got == pid) break;
    if (Clock::now() >= until) {
      if (!kill_at_deadline) return false;
      ::kill(pid, SIGKILL);
      check(::waitpid(pid, &wstatus, 0) == pid, "waitpid");
      result.timed_out = true;
      break;
    }
    sleep_a_millisecond();
  }
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  return true;
}

// The register of a system call that the harness sets: its count, the
// third argument, at the call's entry, or its result at its exit.
enum class CallRegister { count, result };

// Sets that register of the system call a traced program is stopped at;
// false where the harness does not know it.
bool set_register(pid_t pid, CallRegister which, std::uint64_t value) {
#if defined(__x86_64__) || defined(__i386__)
  struct user_regs_struct registers;
  if (::ptrace(PTRACE_GETREGS, pid, nullptr, &registers) != 0) return false;
#if defined(__x86_64__)
  (which == CallRegister::count ? registers.rdx : registers.rax) = value;
#else
  (which == CallRegister::count ? registers.edx : registers.eax) = static_cast<long>(value);
#endif
  return ::ptrace(PTRACE_SETREGS, pid, nullptr, &registers) == 0;
#else
  (void)pid, (void)which, (void)value;
  return false;
#endif
}

// Whether the system call numbered `call` may return a new descriptor.
bool gives_descriptors(unsigned long long call) {
  static const long calls[] = {
#if defined(SYS_open)
      SYS_open,
#endif
#if defined(SYS_creat)
      SYS_creat,
#endif
#if defined(SYS_dup2)
      SYS_dup2,
#endif
#if defined(SYS_fcntl64)
      SYS_fcntl64,
#endif
      SYS_openat, SYS_dup, SYS_dup3, SYS_fcntl,
  };
  for (const long known : calls) {
    if (static_cast<unsigned long long>(known) == call) return true;
  }
  return false;
}

// Whether the traced program's memory at `address` holds `path` and its
// terminating zero byte.
bool names_path(pid_t pid, std::uint64_t address, const std::string& path) {
  std::string bytes(path.size() + 1, '\1');
  struct iovec local = {bytes.data(), bytes.size()};
  struct iovec remote = {reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), bytes.size()};
  return address != 0 && ::process_vm_readv(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(bytes.size()) &&
         bytes.compare(0, path.size(), path) == 0 && bytes.back() == '\0';
}

// A traced program's stop at a system call's entry or exit, as the
// interventions below see it.
struct CallStop {
  pid_t pid;
  const std::string& folder;
  Run& result;
  const struct __ptrace_syscall_info& info;
};

// What the tracer does after a stop: trace the program on, or let it go.
enum class Next { trace_on, let_go };

// Each intervention that traces the program: what it does at a call's entry
// and at its exit, and whether the program is then let go.

// RecordCalls: every entry is listed; traced to its end.
struct Recording {
  Next entry(const CallStop& stop) {
    stop.result.calls.push_back(static_cast<long>(stop.info.entry.nr));
    stop.result.first_arguments.push_back(static_cast<long>(stop.info.entry.args[0]));
    return Next::trace_on;
  }
  Next exit(const CallStop&) { return Next::trace_on; }
};

// Hold: let go at the call it names, once its action has run.
struct Holding {
  const Hold& hold;
  int seen = 0;
  bool at_return = false;  // the named call has been entered; held at its exit
  Next held(const CallStop& stop) {
    stop.result.held = true;
    if (hold.action) hold.action(static_cast<int>(stop.pid), stop.folder);
    return Next::let_go;
  }
  Next entry(const CallStop& stop) {
    const auto& call = stop.info.entry;
    const long number = static_cast<long>(call.nr);
    const bool named = hold.calls.empty() || std::find(hold.calls.begin(), hold.calls.end(), number) != hold.calls.end();
    const bool on = named && (hold.first_argument < 0 || static_cast<long>(call.args[0]) == hold.first_argument) &&
                    (hold.path.empty() || names_path(stop.pid, call.args[0], hold.path) ||
                     names_path(stop.pid, call.args[1], hold.path));
    if (!on || ++seen != hold.at) return Next::trace_on;
    if (!hold.at_return) return held(stop);
    at_return = true;
    return Next::trace_on;
  }
  Next exit(const CallStop& stop) { return at_return ? held(stop) : Next::trace_on; }
};

// SignalAfterFirstWrite: the signal once its first write to a descriptor
// above 2 returns, then let go. Sent while it is stopped, the signal is the
// first thing it meets when it runs on; untraced from here, as LeakSanitizer
// needs. With a second signal, traced on until the stop's line is written.
// The second is sent to the thread, as a debugger or pthread_kill sends one:
// it then waits beside the signal the stop raises again, and the system would
// deliver the lower-numbered of the two first.
struct SignallingAfterFirstWrite {
  const SignalAfterFirstWrite& signals;
  bool in_output_write = false, stopping = false;
  Next entry(const CallStop& stop) {
    const auto& call = stop.info.entry;
    if (stopping && call.nr == SYS_write && call.args[0] == STDERR_FILENO) {
      check(::syscall(SYS_tgkill, stop.pid, stop.pid, signals.second) == 0, "kill");
      return Next::let_go;
    }
    in_output_write = signals.signal != 0 && call.nr == SYS_write && call.args[0] > 2;
    return Next::trace_on;
  }
  Next exit(const CallStop& stop) {
    if (stopping || !in_output_write) return Next::trace_on;
    check(::kill(stop.pid, signals.signal) == 0, "kill");
    if (signals.second == 0) return Next::let_go;
    stopping = true;
    return Next::trace_on;
  }
};

// ShortCount: its call's count cut on entry; let go once it returns.
struct CuttingCount {
  const ShortCount& cut;
  int seen = 0;
  bool in_call = false;
  Next entry(const CallStop& stop) {
    const auto& call = stop.info.entry;
    if (static_cast<long>(call.nr) == cut.call && ++seen == cut.occurrence) {
      in_call = true;
      if (call.args[2] > cut.count) check(set_register(stop.pid, CallRegister::count, cut.count), "ptrace");
    }
    return Next::trace_on;
  }
  Next exit(const CallStop&) { return in_call ? Next::let_go : Next::trace_on; }
};

// FailedReturn: the call is made and its caller told it failed; let go then,
// or after a close once a call gives the number out again.
struct FailingReturn {
  const FailedReturn& failure;
  int seen = 0;
  bool in_call = false;
  unsigned long long last_call = 0;
  long long closed = -1;  // after a failed close: the descriptor it closed, until a call gives it out again
  Next entry(const CallStop& stop) {
    const auto& call = stop.info.entry;
    last_call = call.nr;
    if (closed >= 0 && call.nr == SYS_close && static_cast<long long>(call.args[0]) == closed) stop.result.closed_again = true;
    if (static_cast<long>(call.nr) == failure.call && ++seen == failure.occurrence) {
      in_call = true;
      if (call.nr == SYS_close) closed = static_cast<long long>(call.args[0]);
    }
    return Next::trace_on;
  }
  Next exit(const CallStop& stop) {
    if (in_call) {
      check(set_register(stop.pid, CallRegister::result, static_cast<std::uint64_t>(-static_cast<long>(failure.error))),
            "ptrace");
      in_call = false;
      return closed < 0 ? Next::let_go : Next::trace_on;
    }
    return closed >= 0 && stop.info.exit.rval == closed && gives_descriptors(last_call) ? Next::let_go : Next::trace_on;
  }
};

using Tracing = std::variant<Recording, Holding, SignallingAfterFirstWrite, CuttingCount, FailingReturn>;

// The tracing of an intervention, none for one that the harness does not trace.
std::optional<Tracing> tracing(const Intervention& intervention) {
  struct Of {
    std::optional<Tracing> operator()(const RecordCalls&) const { return Recording{}; }
    std::optional<Tracing> operator()(const Hold& hold) const { return Holding{hold}; }
    std::optional<Tracing> operator()(const SignalAfterFirstWrite& signals) const { return SignallingAfterFirstWrite{signals}; }
    std::optional<Tracing> operator()(const ShortCount& cut) const { return CuttingCount{cut}; }
    std::optional<Tracing> operator()(const FailedReturn& failure) const { return FailingReturn{failure}; }
    std::optional<Tracing> operator()(const std::monostate&) const { return std::nullopt; }
    std::optional<Tracing> operator()(const Tracer&) const { return std::nullopt; }
    std::optional<Tracing> operator()(const SignalWhenWaiting&) const { return std::nullopt; }
  };
  return std::visit(Of{}, intervention);
}

bool traced(const Setup& setup) { return tracing(setup.intervention).has_value(); }

// Runs a program started under PTRACE_TRACEME to its end, or kills it at
// `until`. It is stopped at every system call, which its intervention sees
// at entry and exit, until the intervention lets it go. Signals meant for it
// before that are let through.
void trace(pid_t pid, const Setup& setup, const std::string& folder, Run& result, Clock::time_point until) {
  Tracing intervention = *tracing(setup.intervention);
  bool started = false;
  int wstatus = 0;
  for (;;) {
    const pid_t got = ::waitpid(pid, &wstatus, WNOHANG);
    check(got >= 0, "waitpid");
    if (got == 0) {
      if (Clock::now() < until) {
        std::this_thread::yield();
        continue;
      }
      ::kill(pid, SIGKILL);
      check(::waitpid(pid, &wstatus, 0) == pid, "waitpid");
      result.timed_out = true;
      break;
    }
    if (WIFEXITED(wstatus) || WIFSIGNALED(wstatus)) break;
    int deliver = 0;
    if (!started) {
      // Stopped by its exec: from here every system call stops it too.
      check(::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) == 0, "ptrace");
      started = true;
    } else if (WSTOPSIG(wstatus) == (SIGTRAP | 0x80)) {
      struct __ptrace_syscall_info info = {};
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) > 0 &&
          (info.op == PTRACE_SYSCALL_INFO_ENTRY || info.op == PTRACE_SYSCALL_INFO_EXIT)) {
        const CallStop stop{pid, folder, result, info};
        const bool entry = info.op == PTRACE_SYSCALL_INFO_ENTRY;
        const Next next = std::visit([&](auto& t) { return entry ? t.entry(stop) : t.exit(stop); }, intervention);
        if (next == Next::let_go) {
          check(::ptrace(PTRACE_DETACH, pid, nullptr, nullptr) == 0, "ptrace");
          finish(pid, result, until);
          return;
        }
      }
    } else {
      deliver = WSTOPSIG(wstatus);
    }
    check(::ptrace(PTRACE_SYSCALL, pid, nullptr, deliver) == 0, "ptrace");
  }
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
}

// Opens a FIFO for writing once the program has opened it for reading; -1
// when the program ends first or the deadline passes.
int open_fifo_writer(const std::string& path, pid_t pid) {
  const Clock::time_point until = deadline();
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    check(errno == ENXIO, "open " + path);
    siginfo_t info = {};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return -1;
    if (Clock::now() >= until) return -1;
    sleep_a_millisecond();
  }
}

// A file of /proc, which has no size to read up to.
std::string read_proc(int pid, const char* file) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + file;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char bytes[512];
  const ssize_t length = ::read(fd, bytes, sizeof bytes);
  ::close(fd);
  return length > 0 ? std::string(bytes, static_cast<std::size_t>(length)) : "";
}

// Whether a process holds a lock on the file at `path`: the programs' open
// file description locks and process locks alike conflict with the one
// asked about here.
bool locked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
  const bool asked = ::fcntl(fd, F_OFD_GETLK, &whole) == 0;
#else
  const bool asked = ::fcntl(fd, F_GETLK, &whole) == 0;
#endif
  ::close(fd);
  return asked && whole.l_type != F_UNLCK;
}

// Writes as much of `bytes` as the reader takes; it may leave early.
void write_fifo(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Lists everything under `path` into `entries`, by its path from the folder.
void list_entries(const std::string& path, const std::string& prefix, std::map<std::string, std::string>& entries) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return;
  while (const struct dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = path + "/" + name, relative = prefix + name;
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      entries[relative] = "/";
      list_entries(full, relative + "/", entries);
    } else if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t length = ::readlink(full.c_str(), target, sizeof target);
      entries[relative] = "-> " + std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0);
    } else if (S_ISREG(st.st_mode) && st.st_size <= 4096) {
      entries[relative] = read_file(full);
    } else {
      entries[relative] = "<" + std::to_string(st.st_size) + " bytes>";
    }
  }
  ::closedir(folder);
}

// Writes `bytes` in pieces of the sizes in `pieces`, the last repeated, each
// once the FIFO is empty again (FIONREAD), so that every read of the program
// returns at most one piece. Stops when the reader leaves, the program ends
// or the deadline passes.
void write_fifo_in_pieces(int fd, const std::string& bytes, const std::vector<std::size_t>& pieces, pid_t pid) {
  const Clock::time_point until = deadline();
  std::size_t done = 0, count = 0;
  while (done < bytes.size()) {
    const std::size_t piece = std::min(std::max<std::size_t>(pieces[std::min(count++, pieces.size() - 1)], 1), bytes.size() - done);
    for (std::size_t written = 0; written < piece;) {
      const ssize_t n = ::write(fd, bytes.data() + done + written, piece - written);
      if (n <= 0) return;
      written += static_cast<std::size_t>(n);
    }
    done += piece;
    for (int waiting = 1; waiting > 0;) {
      if (::ioctl(fd, FIONREAD, &waiting) != 0) return;
      if (waiting == 0) break;
      siginfo_t info = {};
      if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return;
      if (Clock::now() >= until) return;
      std::this_thread::yield();
    }
  }
}

// Every line a program says on standard error is appended to the file that
// HARNESS_ERROR_LINES names, when it is set, and the name of every test that
// skipped to that name with ".skipped" after it: the lines the whole suite
// saw, to which docs.quoted_lines holds the lines the documents quote. One
// write each, to a file opened for appending, so that tests running at once
// do not mix their lines.
void append_to(const std::string& path, std::string text) {
  if (text.empty()) return;
  if (text.back() != '\n') text += '\n';
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  check(fd >= 0, "open " + path);
  const ssize_t written = ::write(fd, text.data(), text.size());
  const bool whole = written == static_cast<ssize_t>(text.size());
  check(::close(fd) == 0 && whole, "append to " + path);
}

const char* error_lines_path() { return std::getenv("HARNESS_ERROR_LINES"); }

struct SkipRecorder : testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& test) override {
    if (test.result()->Skipped()) append_to(std::string(error_lines_path()) + ".skipped",
                                            std::string(test.test_suite_name()) + "." + test.name());
  }
};
// gtest_main starts the tests after every static object is made.
[[maybe_unused]] const bool skips_recorded = [] {
  if (error_lines_path() != nullptr) testing::UnitTest::GetInstance()->listeners().Append(new SkipRecorder);
  return true;
}();

// An input that the setup extended is not read back.
void collect(const Folder& folder, const std::string& name, const std::string& tag, Run& result, bool read_input = true) {
  const std::string out_path = folder.work + "/" + name + ".out";
  struct stat st;
  if (::lstat(out_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) result.output = read_file(out_path, &result.output_exists);
  const std::string in_path = folder.work + "/" + name + ".in";
  if (::lstat(out_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t length = ::readlink(out_path.c_str(), target, sizeof target);
    if (length > 0) result.output_link.assign(target, static_cast<std::size_t>(length));
  }
  result.input_exists = ::lstat(in_path.c_str(), &st) == 0;
  if (read_input && result.input_exists && S_ISREG(st.st_mode)) result.input = read_file(in_path);
  result.error = read_file(folder.root + "/" + tag + ".stderr");
  if (error_lines_path() != nullptr) append_to(error_lines_path(), result.error);
  result.standard_output = read_file(folder.root + "/" + tag + ".stdout");
  result.log = read_file(folder.root + "/" + tag + ".log");
  list_entries(folder.work, "", result.entries);
}

// This system's calls for prepare_output.
const FileCalls file_calls = {
    check,
    [](const std::string& path, const std::string& bytes, std::uint64_t size) { write_file(path, bytes, size); },
    set_time,
    [](const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; },
    [](const std::string& target, const std::string& path, bool) { return ::symlink(target.c_str(), path.c_str()) == 0; },
    [](const std::string& existing, const std::string& path) { return ::link(existing.c_str(), path.c_str()) == 0; },
    [](const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; },
    '/',
};

}  // namespace

Run run(const std::string& program, const std::string& name, const Setup& setup) {
  const std::string why = unsupported(setup);
  if (!why.empty()) throw std::runtime_error(why);
  const Folder folder = make_folder();
  const std::string in_path = folder.work + "/" + name + ".in";
  const std::string out_path = folder.work + "/" + name + ".out";

  const FifoInput* fifo = std::get_if<FifoInput>(&setup.input);
  const ExtendedInput* extended = std::get_if<ExtendedInput>(&setup.input);
  if (std::holds_alternative<SymlinkLoop>(setup.input)) check(::symlink((name + ".in").c_str(), in_path.c_str()) == 0, "symlink");
  if (fifo || std::holds_alternative<UnwrittenFifo>(setup.input)) check(::mkfifo(in_path.c_str(), 0644) == 0, "mkfifo");
  // An input on a file system of the program's own is written there by its child.
  const std::string* bytes = std::get_if<std::string>(&setup.input);
  if (bytes && !is_slot(setup.output, OutputSlot::two_file_systems)) write_file(in_path, *bytes, 0);
  if (extended) write_file(in_path, extended->bytes, extended->size, extended->end);
  int output_reader = -1;
  if (fifo && fifo->output_reader_gone) {
    check(::mkfifo(out_path.c_str(), 0644) == 0, "mkfifo");
    output_reader = ::open(out_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    check(output_reader >= 0, "open " + out_path);
  }
  prepare_output(setup.output, folder.work, name, file_calls);
  int caller_lock = -1;
  if (setup.caller_lock != CallerLock::none) {
    const std::string& locked = setup.caller_lock == CallerLock::output ? out_path : in_path;
    caller_lock = ::open(locked.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    check(caller_lock >= 0 && ::flock(caller_lock, LOCK_EX) == 0, "flock " + locked);
  }

  Run result;
  int mounts[2] = {-1, -1};
  const pid_t pid = start(program, name, folder, setup, "run", &mounts);
  int input_writer = -1;
  if (fifo) {
    // The program opens its output before its input, so by now it holds the
    // output FIFO and its reader may go.
    input_writer = open_fifo_writer(in_path, pid);
    if (output_reader >= 0) ::close(output_reader);
    output_reader = -1;
    if (input_writer >= 0 && fifo->pieces.empty()) write_fifo(input_writer, fifo->bytes);
    if (input_writer >= 0 && !fifo->pieces.empty()) {
      write_fifo_in_pieces(input_writer, fifo->bytes, fifo->pieces, pid);
      ::close(input_writer);
      input_writer = -1;
    }
  }
  if (traced(setup)) {
    trace(pid, setup, folder.work, result, deadline());
  } else if (const SignalWhenWaiting* waiting = std::get_if<SignalWhenWaiting>(&setup.intervention)) {
    const Clock::time_point until = deadline();
    if (std::holds_alternative<UnwrittenFifo>(setup.input)) {
      // The kernel's wait in the open of a FIFO for its other end.
      while (Clock::now() < until && read_proc(pid, "wchan") != "wait_for_partner") sleep_a_millisecond();
    } else {
      EXPECT_FALSE(old_output_bytes(setup.output).empty()) << "an emptied output shows that the program waits on its input";
      struct stat st;
      while (Clock::now() < until && (::stat(out_path.c_str(), &st) != 0 || st.st_size != 0)) sleep_a_millisecond();
    }
    check(::kill(pid, waiting->signal) == 0, "kill");
    finish(pid, result, until);
  } else {
    finish(pid, result, deadline());
  }
  if (const Hold* hold = std::get_if<Hold>(&setup.intervention); hold && hold->after_end) hold->after_end();
  if (input_writer >= 0) ::close(input_writer);
  if (output_reader >= 0) ::close(output_reader);
  if (caller_lock >= 0) ::close(caller_lock);
  collect(folder, name, "run", result, !extended || extended->size <= extended->bytes.size());
  for (int i = 0; i < 2; ++i) {
    if (mounts[i] < 0) continue;
    const std::string mount = i == 0 ? "a" : "b";
    const std::string held = "/proc/self/fd/" + std::to_string(mounts[i]);
    list_entries(held, mount + "/", result.entries);
    struct stat st;
    if (::fstat(mounts[i], &st) == 0) result.inode_numbers[mount] = st.st_ino;
    if (::fstatat(mounts[i], "f", &st, AT_SYMLINK_NOFOLLOW) == 0) result.inode_numbers[mount + "/f"] = st.st_ino;
    ::close(mounts[i]);
  }
  remove_folder(folder);
  return result;
}

TwoRuns run_two_at_once(const std::string& program, const std::string& name, const std::string& first_input,
                        const std::string& second_input, const Setup& second_setup, int stop_second) {
  const Folder folder = make_folder();
  const std::string in_path = folder.work + "/" + name + ".in";
  check(::mkfifo(in_path.c_str(), 0644) == 0, "mkfifo");

  TwoRuns runs;
  const pid_t first = start(program, name, folder, {}, "first");
  // Once the first run has opened its input it goes on to lock its output,
  // and then waits for the input's bytes.
  const int writer = open_fifo_writer(in_path, first);
  const std::string out_path = folder.work + "/" + name + ".out";
  if (writer >= 0) wait_until([&] { return locked(out_path) || ended(first); });
  check(::unlink(in_path.c_str()) == 0, "unlink " + in_path);
  write_file(in_path, second_input, 0);
  const pid_t second = start(program, name, folder, second_setup, "second");
  // The second run may not finish while the first holds the output; give it
  // time to show whether it does.
  bool second_ended = finish(second, runs.second, Clock::now() + std::chrono::milliseconds(300), false);
  if (!second_ended && stop_second != 0) {
    check(::kill(second, stop_second) == 0, "kill");
    second_ended = finish(second, runs.second, deadline());
  }
  if (writer >= 0) {
    write_fifo(writer, first_input);
    ::close(writer);
  }
  finish(first, runs.first, deadline());
  if (!second_ended) finish(second, runs.second, deadline());
  collect(folder, name, "first", runs.first);
  collect(folder, name, "second", runs.second);
  runs.output = runs.second.output;
  remove_folder(folder);
  return runs;
}

void start_beside(Beside& beside, const std::string& program, const std::string& name, const std::string& work,
                  const Setup& setup) {
  beside.thread = std::thread([&beside, program, name, work, setup] {
    try {
      const Folder folder = {work.substr(0, work.rfind('/')), work};
      const pid_t pid = start(program, name, folder, setup, "beside");
      beside.pid = static_cast<int>(pid);
      if (traced(setup)) {
        trace(pid, setup, folder.work, beside.run, deadline());
      } else {
        finish(pid, beside.run, deadline());
      }
      collect(folder, name, "beside", beside.run);
    } catch (const std::exception& failure) {
      beside.run.error = std::string("the harness failed: ") + failure.what();
    }
  });
}

void finish_beside(Beside& beside) {
  if (beside.thread.joinable()) beside.thread.join();
}

bool ended(int pid) {
  const std::string stat = read_proc(pid, "stat");
  const std::size_t state = stat.rfind(')');
  return state == std::string::npos || state + 2 >= stat.size() || stat[state + 2] == 'Z' || stat[state + 2] == 'X';
}

bool sleeps_in(int pid, const std::vector<long>& calls) {
  const std::string call = read_proc(pid, "syscall");
  if (call.empty() || call[0] < '0' || call[0] > '9') return false;
  const std::string stat = read_proc(pid, "stat");
  const std::size_t state = stat.rfind(')');
  return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] == 'S' &&
         std::find(calls.begin(), calls.end(), std::strtol(call.c_str(), nullptr, 10)) != calls.end();
}

bool wait_until(const std::function<bool()>& done) {
  const Clock::time_point until = deadline();
  while (!done()) {
    if (Clock::now() >= until) return false;
    sleep_a_millisecond();
  }
  return true;
}

std::string unsupported(const Setup& setup) {
  if (std::holds_alternative<HeldUnshared>(setup.input)) {
    return "POSIX has no share modes: a file another process holds open can always be opened";
  }
  if (is_slot(setup.output, OutputSlot::two_file_systems) && !std::holds_alternative<NoInput>(setup.input) &&
      !std::holds_alternative<std::string>(setup.input)) {
    return "the input on the first of two file systems is a string of bytes or none";
  }
  // The link leads the program's writes to /dev/full: where that is no
  // device (a build root's own /dev), they would create or fill a file there.
  struct stat full;
  if (is_slot(setup.output, OutputSlot::full_disk) && (::stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode))) {
    return "/dev/full is not a character device here, so no device is always full";
  }
#if defined(PROGRAM_EMULATOR_NAME)
  const Intervention& i = setup.intervention;
  if (setup.limits.address_space != 0) return "an address-space limit would bind " PROGRAM_EMULATOR_NAME ", which runs the program";
  if (setup.limits.open_files != 0) return "an open-files limit would bind " PROGRAM_EMULATOR_NAME ", which runs the program";
  if (setup.limits.stack != 0) return "a stack limit would bind " PROGRAM_EMULATOR_NAME ", which runs the program";
  if (std::holds_alternative<Tracer>(i)) return "a tracer would trace " PROGRAM_EMULATOR_NAME ", which runs the program, and not the program's own calls";
  if (std::holds_alternative<ShortCount>(i)) return PROGRAM_EMULATOR_NAME " offers no ptrace to cut a call's count with";
  if (std::holds_alternative<Hold>(i) || std::holds_alternative<RecordCalls>(i)) return PROGRAM_EMULATOR_NAME " offers no ptrace to hold the program at a call with";
  if (setup.limits.no_queued_signals) return "a limit of queued signals would bind " PROGRAM_EMULATOR_NAME ", which runs the program";
  if (std::holds_alternative<FailedReturn>(i)) return PROGRAM_EMULATOR_NAME " offers no ptrace to fail a call's return with";
#endif
#if !defined(__x86_64__) && !defined(__i386__)
  if (std::holds_alternative<ShortCount>(setup.intervention)) return "the harness knows the register of a system call's count on x86 only";
  if (std::holds_alternative<FailedReturn>(setup.intervention)) return "the harness knows the register of a system call's result on x86 only";
#endif
  const ExtendedInput* extended_input = std::get_if<ExtendedInput>(&setup.input);
  const OldOutput* old = std::get_if<OldOutput>(&setup.output);
  const bool extended = (extended_input && extended_input->size > extended_input->bytes.size()) ||
                        (old && old->size > old->bytes.size());
  if (extended && !holes_stay_holes()) {
    return "the temporary folder's file system allocates the zero bytes that extend a file (no sparse files), "
           "so an extended file would be written out in full";
  }
  if (old && old->time != 0 && !holds_time(old->time)) {
    return "the temporary folder's file system cannot hold the old output's time";
  }
  return "";
}

bool under_wine() { return false; }

std::string emulator() {
#if defined(PROGRAM_EMULATOR_NAME)
  return PROGRAM_EMULATOR_NAME;
#else
  return "";
#endif
}

}  // namespace harness
