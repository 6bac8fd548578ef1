// brief: reads brief.in, writes brief.out. See brief.h for the core.
//
// A run's steps, in this order, each through the system layer (system.h):
//  1. Standard descriptors: a closed 0, 1 or 2 is opened on the null device
//     first, or the output would take its number and receive what is meant
//     for standard error. Stopping signals are caught from here.
//  2. Open the output without emptying it: an earlier answer, or the answer
//     another run is writing, stays whole until this run may replace it. A
//     chain of links to no file is followed to its end first, and one that
//     ends where the input's chain ends is refused with nothing created.
//  3. Examine it and refuse the same file: an output that is the input under
//     another name would be emptied before the input is read. A question the
//     system cannot answer stops the run here, before anything is emptied.
//     Until the check has passed, a file this run created is left, empty,
//     on every way out, a stop's included, and the line says so (Windows
//     removes it).
//  4. Lock: a run already writing into this folder finishes first.
//  5. Empty: from here the run holds the output, and every failure or stop
//     leaves it empty.
//  6. Read and answer: the input is opened only now, after the output, so a
//     FIFO's writer finds the output held.
//  7. Write: the answer is built in a fixed buffer and written whole.
//  8. Close, which may report the last write's failure; the output is still
//     held until it has succeeded.
// Every failure goes through fail(), which empties a held output, or says
// what became of the file the run created, and says why in one line; from
// that line on no stop ends the run. A stopping signal does the same in the system layer.
// The run asks for no memory, and no failure builds a string: it answers,
// or says why, under the tightest memory it starts in.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "brief.h"
#include "system.h"

namespace {

constexpr const char* usage =
    "Usage: brief [OPTION]\n"
    "With no option, read brief.in in the current directory\n"
    "and write brief.out there.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "The manual: man brief\n";

// Says the line that `format` makes, from fixed storage, so that it serves
// when memory has run out.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
// One run, one line: a stop from here on waits, and the exit drops it.
int fail(const char* format, ...) {
  brief::os::hold_stops();
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  bool created_left = false;
  const int removal_error = brief::os::remove_created(created_left);
  if (const int error = brief::os::empty_held()) {
    std::fprintf(stderr, "brief: %s; cannot empty %s: %s\n", line, brief::output_name, std::strerror(error));
  } else if (removal_error != 0) {
    std::fprintf(stderr, "brief: %s; cannot remove the file created for %s: %s\n", line, brief::output_name,
                 std::strerror(removal_error));
  } else if (created_left) {
    std::fprintf(stderr, "brief: %s; the file created for %s is left empty\n", line, brief::output_name);
  } else {
    std::fprintf(stderr, "brief: %s\n", line);
  }
  return 1;
}

int system_error(const char* what, const char* name, int error) {
  return fail("%s %s: %s", what, name, std::strerror(error));
}

int same_file() { return fail("%s and %s are the same file", brief::input_name, brief::output_name); }

// Own to brief: its refusals.
int refusal(const char* condition, const char* reason) {
  if (*reason == '\0') return fail("%s: input limit violated: %s", brief::input_name, condition);
  return fail("%s: input limit violated: %s (%s)", brief::input_name, condition, reason);
}
// Common to the three programs' main.cpp from here.

// With standard output closed, --help and --version report the write error.
// They close it themselves, as GNU programs do: a write that fails only at
// the close (a network file system's write-back) would be lost at the exit.
int print(const char* text) {
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) return system_error("cannot write", "to standard output", errno);
  constexpr int standard_output = 1;
  if (const int error = brief::os::close(standard_output)) return system_error("cannot write", "to standard output", error);
  return 0;
}

// The input's and the output's buffers. Every member of the two has an
// initialiser, so that they are set up as the program is loaded, with no
// code run for them.
brief::Source source;
brief::Sink sink;

int answer() {
  namespace os = brief::os;
  if (const int error = os::open_standard_streams()) return system_error("cannot open", os::null_device, error);
  os::catch_stops();

  int output = -1;
  bool leads_to_input = false;
  if (const int error = os::open_output(brief::output_name, brief::input_name, output, leads_to_input)) {
    if (leads_to_input) return system_error("cannot examine", brief::input_name, error);
    return system_error("cannot create", brief::output_name, error);
  }
  if (leads_to_input) return same_file();
  os::FileId output_file;
  if (const int error = os::examine(output, output_file)) return system_error("cannot examine", brief::output_name, error);
  if (output_file.regular) {
    bool same = false;
    if (const int error = os::is_same_file(output_file, brief::input_name, same)) {
      return system_error("cannot examine", brief::input_name, error);
    }
    if (same) return same_file();
    os::keep_created();
    os::lock(output);
    if (const int error = os::hold_and_empty(output)) return system_error("cannot empty", brief::output_name, error);
  }

  // Own to brief: reading the input and answering.
  int input = -1;
  if (const int error = os::open_input(brief::input_name, input)) {
    return fail("cannot open %s: %s; input limit violated: %s", brief::input_name, std::strerror(error), brief::limit_condition);
  }
  brief::open_file(source, input);
  brief::open_file(sink, output);
  const char* reason = "";
  const brief::Outcome outcome = brief::run(source, sink, reason);
  os::close(input);
  switch (outcome) {
    case brief::Outcome::done: break;
    case brief::Outcome::limit_refused: return refusal(brief::limit_condition, reason);
    case brief::Outcome::message_refused: return refusal(brief::message_condition, reason);
    case brief::Outcome::read_failed: return system_error("cannot read", brief::input_name, source.read_error);
    case brief::Outcome::write_failed: return system_error("cannot write", brief::output_name, sink.write_error);
  }
  // Common to the three programs' main.cpp from here.

  if (const int error = os::close_output(output)) return system_error("cannot write", brief::output_name, error);
  os::release();
  return 0;
}

}  // namespace

// The first argument decides, as GNU programs read theirs in order: --help or
// --version answers and exits; anything else is a usage error, found before
// any file is touched, so that a mistyped option cannot empty an answer.
int main(int argc, char** argv) {
  if (argc > 1) {
    const char* argument = argv[1];
    if (std::strcmp(argument, "--help") == 0) return print(usage);
    if (std::strcmp(argument, "--version") == 0) return print("brief (batchtools) " BATCHTOOLS_VERSION "\n");
    const char* form = argument[0] == '-' ? "unrecognized option" : "extra operand";
    std::fprintf(stderr, "brief: %s '%s'\nTry 'brief --help' for more information.\n", form, argument);
    return 1;
  }
  return answer();
}
