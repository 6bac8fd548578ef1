// roads: reads roads.in, writes roads.out. See roads.h for the core.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "roads.h"

namespace {

constexpr const char* usage =
    "Usage: roads [--help | --version]\n"
    "Reads roads.in in the current directory and writes roads.out there.\n"
    "Other arguments are ignored. The manual: man roads\n";

// The output file. Only a regular file is locked and emptied: a device or a
// FIFO is written as it is.
int output_fd = -1;
// The output's descriptor from the moment this run holds the (regular) file
// until the whole answer is in it; -1 otherwise. What a failure or a stopping
// signal empties.
volatile std::sig_atomic_t output_held = -1;

int fail(const char* line) {
  std::fprintf(stderr, "roads: %s\n", line);
  return 1;
}
int fail(const std::string& line) { return fail(line.c_str()); }

std::string system_error(const char* what, const char* name, int error) {
  return std::string(what) + " " + name + ": " + std::strerror(error);
}

int print(const char* text) {
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) return fail(system_error("cannot write", "to standard output", errno));
  return 0;
}

// Opens roads.out without emptying it, waits until no other run holds it,
// then empties it: two runs in one folder write one after the other, and the
// file ends with the last run's whole answer.
bool open_output(std::string& failure) {
  output_fd = ::open(roads::output_name, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (output_fd < 0) {
    failure = system_error("cannot create", roads::output_name, errno);
    return false;
  }
  struct stat status;
  if (::fstat(output_fd, &status) != 0 || !S_ISREG(status.st_mode)) return true;
  // A file system without locks still gets the answer.
  while (::flock(output_fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  // Held from here: the file will be emptied, now or by a stopping signal.
  output_held = output_fd;
  if (::ftruncate(output_fd, 0) != 0) {
    failure = system_error("cannot create", roads::output_name, errno);
    return false;
  }
  return true;
}

// Empties a regular output file after a failure; false when even that fails.
bool empty_output() { return output_held < 0 || ::ftruncate(output_held, 0) == 0; }

// The line for a failure after the answer was begun.
std::string after_emptying(const std::string& failure) {
  return empty_output() ? failure : failure + "; " + system_error("cannot empty", roads::output_name, errno);
}

int answer() {
  std::string failure;
  if (!open_output(failure)) return fail(failure);

  static roads::Source source;
  static roads::Sink sink;
  // A roads.in that does not exist reads as an empty one; one that exists
  // but cannot be opened is an error.
  const int input_fd = ::open(roads::input_name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (input_fd >= 0) {
    roads::open_file(source, input_fd);
  } else if (errno == ENOENT) {
    roads::open_memory(source, "", 0);
  } else {
    return fail(system_error("cannot open", roads::input_name, errno));
  }
  roads::open_file(sink, output_fd);
  roads::Refusal refusal;
  const roads::Outcome outcome = roads::run(source, sink, refusal);
  if (input_fd >= 0) ::close(input_fd);

  switch (outcome) {
    case roads::Outcome::done: break;
    case roads::Outcome::refused:
      return fail(std::string(roads::input_name) + ":" + std::to_string(refusal.line) + ": " + refusal.message);
    case roads::Outcome::read_failed: return fail(system_error("cannot read", roads::input_name, source.read_error));
    case roads::Outcome::write_failed:
      return fail(after_emptying(system_error("cannot write", roads::output_name, sink.write_error)));
  }
  output_held = -1;  // the whole answer is written
  if (::close(output_fd) != 0) return fail(system_error("cannot write", roads::output_name, errno));
  return 0;
}

// The signals that end a run by default and that a user, a terminal or a
// limit sends. Each empties the output this run holds, says so in one line,
// and then ends the run as it would have, so that the caller still sees the
// signal. The handler makes only async-signal-safe calls.
constexpr int stopping_signals[] = {SIGHUP, SIGINT, SIGTERM, SIGXCPU};

const char* signal_name(int signal) {
  switch (signal) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGXCPU: return "SIGXCPU";
  }
  return "a signal";
}

void stop(int signal) {
  const int held = output_held;
  const char* const ending = held < 0                      ? "\n"
                             : ::ftruncate(held, 0) == 0 ? "; roads.out left empty\n"
                                                         : "; cannot empty roads.out\n";
  char line[80];
  std::size_t length = 0;
  for (const char* part : {"roads: stopped by ", signal_name(signal), ending}) {
    for (; *part != '\0' && length < sizeof line; ++part) line[length++] = *part;
  }
  (void)!::write(STDERR_FILENO, line, length);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Catches the stopping signals, but leaves ignored those the caller had
// ignored (nohup, a shell's background job).
void catch_stopping_signals() {
  struct sigaction action = {};
  action.sa_handler = stop;
  sigemptyset(&action.sa_mask);
  for (const int signal : stopping_signals) sigaddset(&action.sa_mask, signal);
  for (const int signal : stopping_signals) {
    struct sigaction previous;
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return print(usage);
    if (std::strcmp(argv[i], "--version") == 0) return print("roads (batchtools) " BATCHTOOLS_VERSION "\n");
  }
  // A reader that leaves, or a file-size limit, is then a write error to
  // report instead of a signal that ends the run without a word.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  catch_stopping_signals();
  try {
    return answer();
  } catch (const std::bad_alloc&) {
    // No string is built here: there is no memory for one.
    return fail(empty_output() ? "out of memory" : "out of memory; cannot empty roads.out");
  } catch (const std::exception& error) {
    return fail(after_emptying(error.what()));
  }
}
