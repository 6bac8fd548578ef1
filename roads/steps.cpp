// Written from brief/steps.cpp by `cmake -P tools/copy_layers.cmake`: change that file and run it, not this one.
// The steps of a run of roads that the three programs take alike (steps.h).
#include "steps.h"

#include <cstdarg>
#include <cstring>

#include "roads.h"
#include "system.h"
#include "text.h"

namespace roads::steps {
namespace {

constexpr int standard_output = 1, standard_error = 2;

constexpr const char* usage =
    "Usage: roads [OPTION]\n"
    "With no option, read roads.in in the current directory\n"
    "and write roads.out there.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "The manual: man roads\n";

// The run's one line, in static storage, as one run is one thread: building
// it takes a few words of stack, where the C library's streams format
// through a buffer of kilobytes on the stack.
Line<1024> line;

// Adds what `format` makes to the line: %s and %lld; any other byte as it is.
void add_formatted(const char* format, va_list arguments) {
  for (const char* c = format; *c != '\0'; ++c) {
    if (c[0] == '%' && c[1] == 's') {
      line.add(va_arg(arguments, const char*));
      c += 1;
    } else if (c[0] == '%' && c[1] == 'l' && c[2] == 'l' && c[3] == 'd') {
      line.add(va_arg(arguments, long long));
      c += 3;
    } else {
      line.put(*c);
    }
  }
}

// Ends the line and says it on `fd`. A line that cannot be written changes
// nothing else: the run ends as it would have.
void say(int fd) {
  line.end("\n");
  (void)os::write_all(fd, line.text, line.length);
}

// With standard output closed, --help and --version report the write error.
// They close it themselves, as GNU programs do: a write that fails only at
// the close (a network file system's write-back) would be lost at the exit.
int print(const char* text) {
  if (const int error = os::write_all(standard_output, text, std::strlen(text))) {
    return system_error("cannot write", "to standard output", error);
  }
  if (const int error = os::close_file(standard_output)) return system_error("cannot write", "to standard output", error);
  return 0;
}

bool same(const os::FileId& a, const os::FileId& b) { return a.device == b.device && a.index == b.index; }

}  // namespace

int fail(const char* format, ...) {
  os::defer_stops();
  line.add("roads: ");
  va_list arguments;
  va_start(arguments, format);
  add_formatted(format, arguments);
  va_end(arguments);
  const os::Undone undone = os::undo_output();
  // A refusal's line leaves an emptied output unsaid, as the rule is that
  // it is left empty; what is not as the rule says is said, as a stop's is.
  if (undone.result != os::Undone::emptied) line.add(os::stop_words(undone.result));
  if (undone.result == os::Undone::not_emptied) line.add(": "), line.add(std::strerror(undone.error));
  say(standard_error);
  return 1;
}

int system_error(const char* what, const char* name, int error) {
  return fail("%s %s: %s", what, name, std::strerror(error));
}

int same_file() { return fail("%s and %s are the same file", input_name, output_name); }

int refusal(const char* condition, const char* reason) {
  if (*reason == '\0') return fail("%s: input limit violated: %s", input_name, condition);
  return fail("%s: input limit violated: %s (%s)", input_name, condition, reason);
}

int answer_argument(const char* argument) {
  if (same_text(argument, "--help")) return print(usage);
  if (same_text(argument, "--version")) return print("roads (batchtools) " BATCHTOOLS_VERSION "\n");
  line.add("roads: ");
  line.add(argument[0] == '-' ? "unrecognized option '" : "extra operand '");
  line.add(argument);
  line.add("'\nTry 'roads --help' for more information.");
  say(standard_error);
  return 1;
}

int start(Files& files) {
  if (const int error = os::open_standard_streams()) return system_error("cannot open", os::null_device, error);
  os::catch_stops();

  const os::Opened opened = os::open_output(output_name, input_name, files.output);
  switch (opened.result) {
    case os::Opened::opened: break;
    case os::Opened::is_input: return same_file();
    case os::Opened::input_unexamined: return system_error("cannot examine", input_name, opened.error);
    case os::Opened::not_created: return system_error("cannot create", output_name, opened.error);
  }
  os::FileId output_file;
  if (const int error = os::examine(files.output, output_file)) return system_error("cannot examine", output_name, error);
  files.input_error = os::open_input(input_name, files.input);
  if (output_file.regular) {
    bool is_input = false;
    if (files.input_error == 0) {
      os::FileId input_file;
      if (const int error = os::examine(files.input, input_file)) return system_error("cannot examine", input_name, error);
      is_input = same(input_file, output_file);
    } else if (const int error = os::is_same_file(output_file, input_name, is_input)) {
      return system_error("cannot examine", input_name, error);
    }
    if (is_input) return same_file();
    os::lock(files.output);
    if (const int error = os::hold_and_empty(files.output)) return system_error("cannot empty", output_name, error);
  }
  return 0;
}

int end(Outcome outcome, int read_error, int write_error, int output) {
  if (outcome == Outcome::read_failed) return system_error("cannot read", input_name, read_error);
  if (outcome == Outcome::write_failed) return system_error("cannot write", output_name, write_error);
  if (const int error = os::close_output(output)) return system_error("cannot write", output_name, error);
  os::release();
  return 0;
}

}  // namespace roads::steps
