// brief's system layer on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "system.h"

namespace brief::os {

const char* const null_device = "/dev/null";

namespace {

// The output's descriptor while this run holds it and its answer is not
// whole; -1 otherwise. What a failure or a stopping signal empties.
volatile std::sig_atomic_t held = -1;

// The file that open_output created, until keep_created: the folder it was
// made in (AT_FDCWD, the current one, or a descriptor of another), its name
// there, and the output's descriptor, which tells which file it is. Set with
// stops held back, `created` last, so that a stop finds all or nothing.
constexpr std::size_t link_target_size = 4096;
volatile std::sig_atomic_t created = 0;
int created_folder = AT_FDCWD;
int created_output = -1;
char created_name[link_target_size];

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

// Adds every stopping signal to `set`.
void add_stopping_signals(sigset_t& set) {
  for (const NamedSignal& known : stopping_signals) sigaddset(&set, known.number);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
#endif
}

// Blocks every stopping signal; the mask before goes to `before`, if given.
void block_stops(sigset_t* before) {
  sigset_t stops;
  sigemptyset(&stops);
  add_stopping_signals(stops);
  ::sigprocmask(SIG_BLOCK, &stops, before);
}

// The created file is no longer this run's to remove.
void forget_created() {
  created = 0;
  if (created_folder != AT_FDCWD) ::close(created_folder);
  created_folder = AT_FDCWD;
}

}  // namespace

// Async-signal-safe, for the stop handler too.
int remove_created() {
  if (created == 0) return 0;
  created = 0;
  struct stat mine, found;
  int error = 0;
  if (::fstat(created_output, &mine) != 0) {
    error = errno;
  } else if (::fstatat(created_folder, created_name, &found, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno == ENOENT ? 0 : errno;
  } else if (S_ISREG(found.st_mode) && found.st_dev == mine.st_dev && found.st_ino == mine.st_ino && found.st_size == 0 &&
             ::unlinkat(created_folder, created_name, 0) != 0) {
    error = errno;
  }
  forget_created();
  return error;
}

namespace {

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
// A raise can fail (a real-time signal past the limit of queued signals, a
// filter that denies the call): the run ends all the same, with the status a
// shell gives a run that the signal ended.
void stop(int signal) {
  const int output = held;
  const int removal_error = remove_created();
  Line line;
  line.add("brief: stopped by ");
  add_signal_name(line, signal);
  if (output >= 0) {
    line.add(::ftruncate(output, 0) == 0 ? "; brief.out left empty" : "; cannot empty brief.out");
  } else if (removal_error != 0) {
    line.add("; cannot remove the file created for brief.out");
  }
  line.add("\n");
  (void)!::write(STDERR_FILENO, line.text, line.length);
  std::signal(signal, SIG_DFL);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal);
  ::sigprocmask(SIG_UNBLOCK, &own, nullptr);
  std::raise(signal);
  ::_exit(128 + signal);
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
  add_stopping_signals(action.sa_mask);
#ifdef SIGRTMIN
  first_realtime = SIGRTMIN;
  last_realtime = SIGRTMAX;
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

void hold_stops() { block_stops(nullptr); }

namespace {

constexpr int output_flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;

// Reads the target of the symbolic link `name`; 0, or the errno value.
int read_link(const char* name, char (&target)[link_target_size]) {
  const ssize_t length = ::readlink(name, target, link_target_size - 1);
  if (length < 0) return errno;
  if (length == 0) return ENOENT;
  target[length] = '\0';
  return 0;
}

// Whether `path` names `input` in the current folder: its last part is that
// name, and the folder before it, looked up through any links, is this one.
bool names_input(const char* path, const char* input) {
  const char* slash = std::strrchr(path, '/');
  if (std::strcmp(slash == nullptr ? path : slash + 1, input) != 0) return false;
  if (slash == nullptr) return true;
  char folder[link_target_size];
  const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
  std::memcpy(folder, path, length);
  folder[length] = '\0';
  struct stat there, here;
  return ::stat(folder, &there) == 0 && ::stat(".", &here) == 0 && there.st_dev == here.st_dev && there.st_ino == here.st_ino;
}

// Follows the chain of symbolic links that starts at `name` to the missing
// file at its end, whose path from the current folder it leaves in `end`; a
// link's target is read from the folder the link is in. `is_input` is set
// where the chain meets `input`. 0, or the errno value: EEXIST where a link
// leads to a file after all (one came meanwhile), ELOOP past 40 links.
int follow_links(const char* name, const char* input, char (&end)[link_target_size], bool& is_input) {
  std::strcpy(end, name);
  for (int links = 0; links <= 40; ++links) {
    if (names_input(end, input)) {
      is_input = true;
      return 0;
    }
    struct stat status;
    if (::lstat(end, &status) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(status.st_mode)) return EEXIST;
    char target[link_target_size];
    if (const int error = read_link(end, target)) return error;
    const char* slash = std::strrchr(end, '/');
    const std::size_t kept = target[0] == '/' || slash == nullptr ? 0 : static_cast<std::size_t>(slash - end) + 1;
    if (kept + std::strlen(target) >= link_target_size) return ENAMETOOLONG;
    std::strcpy(end + kept, target);
  }
  return ELOOP;
}

// Creates `base` in `folder` with O_EXCL, which follows no symbolic link, so
// that the run knows it made the file, and records it for remove_created.
// Stops wait meanwhile: none comes between the file and its record.
int create_in(int folder, const char* base, int& fd) {
  sigset_t before;
  block_stops(&before);
  fd = ::openat(folder, base, output_flags | O_CREAT | O_EXCL, 0666);
  const int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    std::strcpy(created_name, base);
    created_folder = folder;
    created_output = fd;
    created = 1;
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return error;
}

// A folder's descriptor, for the calls that take one: a path alone where
// the system has it, so that a folder the run may not list serves as well.
#ifdef O_PATH
constexpr int folder_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Creates the missing file at `end`, in the folder its path names, held
// open until remove_created or keep_created.
int create_at_end(char (&end)[link_target_size], int& fd) {
  char* slash = std::strrchr(end, '/');
  if (slash == nullptr) return create_in(AT_FDCWD, end, fd);
  const char* base = slash + 1;
  // The folder's path ends at the slash, or just after it for the root.
  char* cut = slash == end ? slash + 1 : slash;
  const char kept = *cut;
  *cut = '\0';
  const int folder = ::open(end, folder_flags);
  *cut = kept;
  if (folder < 0) return errno;
  const int error = create_in(folder, base, fd);
  if (error != 0) ::close(folder);
  return error;
}

}  // namespace

// A missing name is created. A name that exists but cannot be opened
// without creating is a chain of symbolic links to a missing file: the chain
// is followed to its end first, and the file created there, as a caller may
// write through such a link to a file elsewhere; a chain that meets the
// input creates nothing. Anything else (a file that came meanwhile) is
// opened as it is, and counts as found, not created.
int open_output(const char* name, const char* input, int& fd, bool& is_input) {
  is_input = false;
  fd = ::open(name, output_flags);
  if (fd >= 0 || errno != ENOENT) return fd < 0 ? errno : 0;
  int error = create_in(AT_FDCWD, name, fd);
  if (error != EEXIST) return error;
  char end[link_target_size];
  error = follow_links(name, input, end, is_input);
  if (error == 0 && is_input) return 0;
  if (error == 0) error = create_at_end(end, fd);
  if (error != EEXIST) return error;
  fd = ::open(name, output_flags | O_CREAT, 0666);
  return fd < 0 ? errno : 0;
}

void keep_created() {
  if (created != 0) forget_created();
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

// The output is held on `fd` itself: a second descriptor is taken only to
// close the first, once the input's is free (close_output).
int hold_and_empty(int fd) {
  held = fd;
  if (::ftruncate(fd, 0) == 0) return 0;
  const int error = errno;
  held = -1;
  return error;
}

// The second descriptor is never closed: the end of the run closes it.
int close_output(int fd) {
  if (held < 0) return close(fd);
  const int second = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (second < 0) return errno;
  held = second;
  return close(fd);
}

void release() { held = -1; }

int empty_held() { return held < 0 || ::ftruncate(held, 0) == 0 ? 0 : errno; }

int open_input(const char* name, int& fd) {
  fd = ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  return fd < 0 ? errno : 0;
}

int close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

}  // namespace brief::os
