// roads' system layer on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "system.h"

namespace roads::os {

const char* const null_device = "/dev/null";

namespace {

// The output's descriptor while this run holds it and its answer is not
// whole; -1 otherwise. What a failure or a stopping signal empties.
volatile std::sig_atomic_t held = -1;

// The signals that end a run by default and that a user, a terminal, a
// timer or a limit may send. Those that mean a fault of the program or a
// debugger (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP) are
// left alone; SIGPIPE and SIGXFSZ are ignored, so that they come back as
// write errors.
struct NamedSignal {
  int number;
  const char* name;
};
constexpr NamedSignal stopping_signals[] = {
    {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},     {SIGTERM, "SIGTERM"},
    {SIGXCPU, "SIGXCPU"},     {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"},
    {SIGPROF, "SIGPROF"},     {SIGVTALRM, "SIGVTALRM"},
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

// The real-time signals, all stopping ones; SIGRTMIN is not a constant.
#ifdef SIGRTMIN
int first_realtime = 0, last_realtime = -1;
#endif

// A line built in a fixed buffer, as a signal handler may.
struct Line {
  char text[96];
  std::size_t length = 0;
  void add(const char* part) {
    for (; *part != '\0' && length < sizeof text; ++part) text[length++] = *part;
  }
  void add(int number) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number > 0);
    while (count > 0 && length < sizeof text) text[length++] = digits[--count];
  }
};

// The name as kill -l gives it: SIGRTMIN+n in the lower half of the
// real-time signals, SIGRTMAX-n in the upper.
void add_signal_name(Line& line, int signal) {
  for (const NamedSignal& known : stopping_signals) {
    if (known.number == signal) return line.add(known.name);
  }
#ifdef SIGRTMIN
  if (signal - first_realtime <= (last_realtime - first_realtime) / 2) {
    line.add("SIGRTMIN");
    if (signal > first_realtime) line.add("+"), line.add(signal - first_realtime);
  } else {
    line.add("SIGRTMAX");
    if (signal < last_realtime) line.add("-"), line.add(last_realtime - signal);
  }
#endif
}

// Makes only async-signal-safe calls. The other stopping signals are blocked
// while it runs and stay blocked: the signal raised again at the end, with
// its default action, is the only one let through, so that a second signal
// that came meanwhile neither says a second line nor ends the run instead.
void stop(int signal) {
  const int output = held;
  Line line;
  line.add("roads: stopped by ");
  add_signal_name(line, signal);
  line.add(output < 0 ? "\n" : ::ftruncate(output, 0) == 0 ? "; roads.out left empty\n" : "; cannot empty roads.out\n");
  (void)!::write(STDERR_FILENO, line.text, line.length);
  std::signal(signal, SIG_DFL);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal);
  ::sigprocmask(SIG_UNBLOCK, &own, nullptr);
  std::raise(signal);
}

}  // namespace

int open_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as those below it are open.
    const int opened = ::open(null_device, fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) return errno;
    if (opened != fd) {
      ::close(opened);
      return EBADF;
    }
  }
  return 0;
}

// Catches `signal` and reads its earlier action in one call, and puts that
// back where the caller had ignored the signal.
void catch_unless_ignored(int signal, const struct sigaction& action) {
  struct sigaction previous;
  if (::sigaction(signal, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) ::sigaction(signal, &previous, nullptr);
}

void catch_stops() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action = {};
  action.sa_handler = stop;
  sigemptyset(&action.sa_mask);
  for (const NamedSignal& known : stopping_signals) sigaddset(&action.sa_mask, known.number);
#ifdef SIGRTMIN
  first_realtime = SIGRTMIN;
  last_realtime = SIGRTMAX;
  for (int signal = first_realtime; signal <= last_realtime; ++signal) sigaddset(&action.sa_mask, signal);
#endif
  // Blocked meanwhile: an ignored signal that comes while it is caught stays
  // pending, and is dropped when its SIG_IGN is put back.
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &action.sa_mask, &before);
  for (const NamedSignal& known : stopping_signals) catch_unless_ignored(known.number, action);
#ifdef SIGRTMIN
  for (int signal = first_realtime; signal <= last_realtime; ++signal) catch_unless_ignored(signal, action);
#endif
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

namespace {

// Reads the target of the symbolic link `name`; false where it cannot.
constexpr std::size_t link_target_size = 4096;
bool read_link(const char* name, char (&target)[link_target_size]) {
  const ssize_t length = ::readlink(name, target, link_target_size - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  return true;
}

}  // namespace

// A missing name is created with O_EXCL, which follows no symbolic link, so
// that the run knows it made the file. A name that exists but cannot be
// opened without creating is a symbolic link to a missing file: its target
// is created the same way, as a caller may write through such a link to a
// file elsewhere, and remove_created takes it away again when the run
// refuses it. Anything else (a longer chain of links, a file that came
// meanwhile) is opened as it is, and counts as found, not created.
int open_output(const char* name, int& fd, bool& created) {
  constexpr int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
  created = false;
  fd = ::open(name, flags);
  if (fd >= 0 || errno != ENOENT) return fd < 0 ? errno : 0;
  fd = ::open(name, flags | O_CREAT | O_EXCL, 0666);
  if (fd >= 0 || errno != EEXIST) {
    created = fd >= 0;
    return fd < 0 ? errno : 0;
  }
  // The target, read from the folder that holds `name`, the current one.
  char target[link_target_size];
  if (read_link(name, target)) {
    fd = ::open(target, flags | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
    if (created) return 0;
  }
  fd = ::open(name, flags | O_CREAT, 0666);
  return fd < 0 ? errno : 0;
}

int examine(int fd, FileId& file) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return errno;
  file.regular = S_ISREG(status.st_mode);
  file.device = status.st_dev;
  file.index = status.st_ino;
  return 0;
}

// A name that leads to no file (missing, a file in a folder's place on its
// path, a loop of links) cannot be the output; any other failure cannot tell.
int is_same_file(const FileId& file, const char* name, bool& same) {
  struct stat status;
  same = false;
  if (::stat(name, &status) != 0) return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? 0 : errno;
  same = status.st_dev == file.device && status.st_ino == file.index;
  return 0;
}

// Not itself the file, `name` may be the symbolic link that open_output
// created it through; its target is read from the folder `name` is in, the
// current one. A longer chain of links is left as it is.
void remove_created(const FileId& file, const char* name) {
  struct stat status;
  if (::lstat(name, &status) != 0) return;
  char target[link_target_size];
  if (S_ISLNK(status.st_mode)) {
    if (!read_link(name, target)) return;
    name = target;
    if (::lstat(name, &status) != 0) return;
  }
  if (S_ISREG(status.st_mode) && status.st_dev == file.device && status.st_ino == file.index) ::unlink(name);
}

// A write lock on the whole file. An open-file-description lock belongs to
// this run's descriptor and does not conflict with flock(2) locks, so a
// caller that serialises runs with flock(1) on the same file is not waited
// for. Where the system has none, a process's fcntl lock does the same.
void lock(int fd) {
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
#ifdef F_OFD_SETLKW
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLKW, &whole) == 0) return;
    if (errno != EINTR) break;
  }
  if (errno != EINVAL) return;  // no locks on this file system
#endif
  while (::fcntl(fd, F_SETLKW, &whole) != 0 && errno == EINTR) {
  }
}

// The second descriptor is never closed: the end of the run closes it.
int hold_and_empty(int fd) {
  const int second = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (second < 0) return errno;
  held = second;
  if (::ftruncate(second, 0) == 0) return 0;
  const int error = errno;
  held = -1;
  return error;
}

void release() { held = -1; }

int empty_held() { return held < 0 || ::ftruncate(held, 0) == 0 ? 0 : errno; }

int open_input(const char* name, int& fd) {
  fd = ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  return fd < 0 ? errno : 0;
}

int close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

}  // namespace roads::os
