// Written from brief/system_posix.cpp by `cmake -P tools/copy_layers.cmake`: change that file and run it, not this one.
// haircut's system layer on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "system.h"
#include "text.h"

// The layer names no more of the C library's functions than it needs, as
// the dynamic loader looks each one up at every start: a path is opened and
// looked up relative to the current folder with openat and fstatat, a
// signal's action is set with sigaction alone, and paths are copied and
// searched and compared with memcpy, strlen and loops of the layer's own.

namespace haircut::os {
namespace {

// The output's descriptor while this run holds it and its answer is not
// whole; -1 otherwise. What a failure or a stopping signal empties.
volatile std::sig_atomic_t held = -1;

// Whether open_output created the output and the run does not hold it yet.
// The file has had its name from its creation, so another run may have
// opened it and written into it meanwhile: it is never removed, and a run
// that ends before holding it says that it made it and did not write to it.
volatile std::sig_atomic_t created = 0;

// The paths the chain walk works in, in static storage, as one run is one
// thread: the run's frames stay small, for the tightest stack it may start
// with.
constexpr std::size_t link_target_size = 4096;
char output_end[link_target_size];
char input_end[link_target_size];
char link_target[link_target_size];
char folder_path[link_target_size];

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

// The real-time signals, all stopping ones. SIGRTMIN and SIGRTMAX are no
// constants: they are read once, as the program is loaded, so that the stop
// handler and every mask have the same bounds and the handler asks for none.
#ifdef SIGRTMIN
const int first_realtime = SIGRTMIN, last_realtime = SIGRTMAX;
#endif

// Adds every stopping signal to `set`.
void add_stopping_signals(sigset_t& set) {
  for (const NamedSignal& known : stopping_signals) sigaddset(&set, known.number);
#ifdef SIGRTMIN
  for (int signal = first_realtime; signal <= last_realtime; ++signal) sigaddset(&set, signal);
#endif
}

// Blocks every stopping signal; the mask before goes to `before`, if given.
void block_stops(sigset_t* before) {
  sigset_t stops;
  sigemptyset(&stops);
  add_stopping_signals(stops);
  ::sigprocmask(SIG_BLOCK, &stops, before);
}

// The stop's line, on the handler's stack.
using StopLine = Line<96>;

// The name as kill -l gives it: SIGRTMIN+n in the lower half of the
// real-time signals, SIGRTMAX-n in the upper.
void add_signal_name(StopLine& line, int signal) {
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

// Sets the action of `signal` to `handler`, with no flags.
void set_action(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

// Makes only async-signal-safe calls. The other stopping signals are blocked
// while it runs and stay blocked: the signal raised again at the end, with
// its default action, is the only one let through, so that a second signal
// that came meanwhile neither says a second line nor ends the run instead.
// A raise can fail (a real-time signal past the limit of queued signals, a
// filter that denies the call): the run ends all the same, with the status a
// shell gives a run that the signal ended.
void stop(int signal) {
  const Undone undone = undo_output();
  StopLine line;
  line.add("haircut: stopped by ");
  add_signal_name(line, signal);
  line.add(stop_words(undone.result));
  line.end("\n");
  (void)write_all(STDERR_FILENO, line.text, line.length);
  set_action(signal, SIG_DFL);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal);
  ::sigprocmask(SIG_UNBLOCK, &own, nullptr);
  std::raise(signal);
  ::_exit(128 + signal);
}

// Catches `signal` and reads its earlier action in one call, and puts that
// back where the caller had ignored the signal.
void catch_unless_ignored(int signal, const struct sigaction& action) {
  struct sigaction previous;
  if (::sigaction(signal, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) ::sigaction(signal, &previous, nullptr);
}

constexpr int output_flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;

// The last slash in `path`, or nullptr where it has none.
const char* last_slash(const char* path) {
  const char* slash = nullptr;
  for (; *path != '\0'; ++path) {
    if (*path == '/') slash = path;
  }
  return slash;
}

// Reads the target of the symbolic link `name` into link_target; 0, or the
// errno value.
int read_link(const char* name) {
  const ssize_t length = ::readlink(name, link_target, link_target_size - 1);
  if (length < 0) return errno;
  if (length == 0) return ENOENT;
  link_target[length] = '\0';
  return 0;
}

// Follows the chain of symbolic links that starts at `name` to the missing
// file at its end, whose path from the current folder it leaves in `end`; a
// link's target is read from the folder the link is in. 0, or the errno
// value: EEXIST where the chain leads to a file, ELOOP past 40 links.
int follow_links(const char* name, char (&end)[link_target_size]) {
  const std::size_t name_length = std::strlen(name);
  if (name_length >= link_target_size) return ENAMETOOLONG;
  std::memcpy(end, name, name_length + 1);
  for (int links = 0; links <= 40; ++links) {
    struct stat status;
    if (::fstatat(AT_FDCWD, end, &status, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(status.st_mode)) return EEXIST;
    if (const int error = read_link(end)) return error;
    const char* slash = last_slash(end);
    const std::size_t kept = link_target[0] == '/' || slash == nullptr ? 0 : static_cast<std::size_t>(slash - end) + 1;
    const std::size_t target_length = std::strlen(link_target);
    if (kept + target_length >= link_target_size) return ENAMETOOLONG;
    std::memcpy(end + kept, link_target, target_length + 1);
  }
  return ELOOP;
}

// The folder part of `path` into folder_path: up to its last slash, the
// root for a path right under it, the current folder for a bare name. The
// base name that follows, or nullptr for a path that ends in a slash.
const char* split_path(const char* path) {
  const char* slash = last_slash(path);
  if (slash == nullptr) {
    std::memcpy(folder_path, ".", sizeof ".");
    return path;
  }
  const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
  std::memcpy(folder_path, path, length);
  folder_path[length] = '\0';
  return slash[1] == '\0' ? nullptr : slash + 1;
}

// Looks up the folder part of `path` (split_path), into `folder`. 0, or
// the errno value; ENOENT where no such folder is there to hold a file.
int look_up_folder(const char* path, const char*& base, struct stat& folder) {
  base = split_path(path);
  if (base == nullptr) return ENOENT;
  if (::fstatat(AT_FDCWD, folder_path, &folder, 0) == 0) return 0;
  return errno == ENOTDIR || errno == ELOOP ? ENOENT : errno;
}

// Whether the output's chain, ended at `output_end`, ends where the input's
// does: a missing input whose chain ends at the same name in the same
// folder, the folders compared by device and inode, would be the file the
// run creates. 0, or the errno value of a question about the input (with
// `about_input` set) or about the output's folder that cannot be answered.
int ends_at_input(const char* input, bool& same, bool& about_input) {
  same = about_input = false;
  int error = follow_links(input, input_end);
  // A file (or a name that leads to none, as a loop does) is the same-file
  // check's matter, and a name past the limit of a path cannot be created.
  if (error == EEXIST || error == ELOOP || error == ENOTDIR || error == ENAMETOOLONG) return 0;
  if (error != 0) {
    about_input = true;
    return error;
  }
  // The walk counts the links at each step's last name, and each step's
  // look-up counts those of its folders afresh: the system's own look-up of
  // the whole chain, which counts them all, may find too many links, and
  // then the input leads to no file.
  struct stat status;
  if (::fstatat(AT_FDCWD, input, &status, 0) != 0 && errno == ELOOP) return 0;
  const char* output_base = nullptr;
  const char* input_base = nullptr;
  struct stat output_folder, input_folder;
  error = look_up_folder(output_end, output_base, output_folder);
  if (error != 0) return error == ENOENT ? 0 : error;
  about_input = true;
  error = look_up_folder(input_end, input_base, input_folder);
  if (error != 0) return error == ENOENT ? 0 : error;
  about_input = false;
  // output_base points into output_end, which split_path does not change.
  same = same_text(input_base, output_base) && input_folder.st_dev == output_folder.st_dev &&
         input_folder.st_ino == output_folder.st_ino;
  return 0;
}

// A folder's descriptor, for the calls that take one: a path alone where
// the system has it, so that a folder the run may not list serves as well.
#ifdef O_PATH
constexpr int folder_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Creates the missing file at the path `end`, with O_EXCL, which follows no
// symbolic link, in the folder the path names, so that the run knows it
// made the file. Stops wait meanwhile: none comes between the file and its
// record, so a stop's line tells of every file the run made.
int create_at_end(const char* end, int& fd) {
  const char* base = split_path(end);
  if (base == nullptr) return EISDIR;
  const int folder = base == end ? AT_FDCWD : ::openat(AT_FDCWD, folder_path, folder_flags);
  if (folder == -1) return errno;
  sigset_t before;
  block_stops(&before);
  fd = ::openat(folder, base, output_flags | O_CREAT | O_EXCL, 0666);
  const int error = fd < 0 ? errno : 0;
  if (fd >= 0) created = 1;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (folder != AT_FDCWD) ::close(folder);
  return error;
}

// How often a name that comes and goes under the run is opened again.
constexpr int open_attempts = 40;

}  // namespace

const char* const null_device = "/dev/null";

int open_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as those below it are open.
    const int opened = fd == 0 ? ::openat(AT_FDCWD, null_device, O_RDONLY) : ::openat(AT_FDCWD, null_device, O_WRONLY);
    if (opened < 0) return errno;
    if (opened != fd) {
      ::close(opened);
      return EBADF;
    }
  }
  return 0;
}

void catch_stops() {
  set_action(SIGPIPE, SIG_IGN);
  set_action(SIGXFSZ, SIG_IGN);
  struct sigaction action = {};
  action.sa_handler = stop;
  sigemptyset(&action.sa_mask);
  add_stopping_signals(action.sa_mask);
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

void defer_stops() { block_stops(nullptr); }

// An existing file (through any links) is opened as it is, and counts as
// found, not created. A missing one is created at the end of the chain of
// links that `name` starts, as a caller may write through such a link to a
// file elsewhere, and only where the input's chain does not end at the same
// missing file: a file the run made is the input only where the names
// changed under it meanwhile, which the same-file check then finds. A file
// that comes at the chain's end meanwhile is opened again, through the
// whole chain, as at the start.
Opened open_output(const char* name, const char* input, int& fd) {
  // Two chains that read the same path name one file, whatever the folders
  // on that path are at any moment: refused before either is opened, as a
  // look at each through a folder that changes between the two could find
  // the input missing and the output there. A chain that cannot be followed
  // to its end is left to the checks that follow.
  const int output_chain = follow_links(name, output_end);
  const int input_chain = follow_links(input, input_end);
  if ((output_chain == 0 || output_chain == EEXIST) && (input_chain == 0 || input_chain == EEXIST) &&
      same_text(output_end, input_end)) {
    return {Opened::is_input, 0};
  }
  for (int attempt = 0; attempt < open_attempts; ++attempt) {
    fd = ::openat(AT_FDCWD, name, output_flags);
    if (fd >= 0) return {};
    if (errno != ENOENT) return {Opened::not_created, errno};
    int error = follow_links(name, output_end);
    if (error == EEXIST) continue;
    if (error != 0) return {Opened::not_created, error};
    bool same = false, about_input = false;
    error = ends_at_input(input, same, about_input);
    if (error != 0) return {about_input ? Opened::input_unexamined : Opened::not_created, error};
    if (same) return {Opened::is_input, 0};
    error = create_at_end(output_end, fd);
    if (error == 0) return {};
    if (error != EEXIST) return {Opened::not_created, error};
  }
  return {Opened::not_created, EEXIST};
}

// A created file is never removed (see `created`): its record only goes.
Undone undo_output() {
  Undone undone;
  if (created != 0) undone.result = Undone::created_left;
  created = 0;
  const int output = held;
  if (output >= 0) undone = ::ftruncate(output, 0) == 0 ? Undone{Undone::emptied, 0} : Undone{Undone::not_emptied, errno};
  return undone;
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
  if (::fstatat(AT_FDCWD, name, &status, 0) != 0) return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? 0 : errno;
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
  // EINVAL: a system without open-file-description locks, whose process
  // locks below serve; any other error: no locks on this file system.
  if (errno != EINVAL) return;
#endif
  while (::fcntl(fd, F_SETLKW, &whole) != 0 && errno == EINTR) {
  }
}

// The output is held on `fd` itself: a second descriptor is taken only to
// close the first, once the input's is free (close_output).
int hold_and_empty(int fd) {
  held = fd;
  created = 0;
  if (::ftruncate(fd, 0) == 0) return 0;
  const int error = errno;
  held = -1;
  return error;
}

// The second descriptor is never closed: the end of the run closes it.
int close_output(int fd) {
  if (held < 0) return close_file(fd);
  const int second = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (second < 0) return errno;
  held = second;
  return close_file(fd);
}

void release() { held = -1; }

int open_input(const char* name, int& fd) {
  fd = ::openat(AT_FDCWD, name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  return fd < 0 ? errno : 0;
}

int close_file(int fd) { return ::close(fd) == 0 ? 0 : errno; }

int write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace haircut::os
