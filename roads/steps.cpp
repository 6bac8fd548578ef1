// Written from brief/steps.cpp by `cmake -P tools/copy_layers.cmake`: change that file and run it, not this one.
// The steps of a run of roads that the three programs take alike (steps.h).
#include "steps.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "roads.h"
#include "system.h"

namespace roads::steps {
namespace {

// With standard output closed, --help and --version report the write error.
// They close it themselves, as GNU programs do: a write that fails only at
// the close (a network file system's write-back) would be lost at the exit.
int print(const char* text) {
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) return system_error("cannot write", "to standard output", errno);
  constexpr int standard_output = 1;
  if (const int error = os::close_file(standard_output)) return system_error("cannot write", "to standard output", error);
  return 0;
}

}  // namespace

int fail(const char* format, ...) {
  os::defer_stops();
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  const os::Undone undone = os::undo_output();
  switch (undone.result) {
    case os::Undone::not_emptied:
      std::fprintf(stderr, "roads: %s; cannot empty %s: %s\n", line, output_name, std::strerror(undone.error));
      break;
    case os::Undone::not_removed:
      std::fprintf(stderr, "roads: %s; cannot remove the file created for %s: %s\n", line, output_name,
                   std::strerror(undone.error));
      break;
    case os::Undone::created_left:
      std::fprintf(stderr, "roads: %s; the file created for %s is left empty\n", line, output_name);
      break;
    case os::Undone::nothing:
    case os::Undone::emptied: std::fprintf(stderr, "roads: %s\n", line); break;
  }
  return 1;
}

int system_error(const char* what, const char* name, int error) {
  return fail("%s %s: %s", what, name, std::strerror(error));
}

int same_file() { return fail("%s and %s are the same file", input_name, output_name); }

int answer_argument(const char* argument, const char* usage) {
  if (std::strcmp(argument, "--help") == 0) return print(usage);
  if (std::strcmp(argument, "--version") == 0) return print("roads (batchtools) " BATCHTOOLS_VERSION "\n");
  const char* form = argument[0] == '-' ? "unrecognized option" : "extra operand";
  std::fprintf(stderr, "roads: %s '%s'\nTry 'roads --help' for more information.\n", form, argument);
  return 1;
}

int start(int& output) {
  if (const int error = os::open_standard_streams()) return system_error("cannot open", os::null_device, error);
  os::catch_stops();

  bool leads_to_input = false;
  if (const int error = os::open_output(output_name, input_name, output, leads_to_input)) {
    if (leads_to_input) return system_error("cannot examine", input_name, error);
    return system_error("cannot create", output_name, error);
  }
  if (leads_to_input) return same_file();
  os::FileId output_file;
  if (const int error = os::examine(output, output_file)) return system_error("cannot examine", output_name, error);
  if (output_file.regular) {
    bool same = false;
    if (const int error = os::is_same_file(output_file, input_name, same)) {
      return system_error("cannot examine", input_name, error);
    }
    if (same) return same_file();
    os::keep_created();
    os::lock(output);
    if (const int error = os::hold_and_empty(output)) return system_error("cannot empty", output_name, error);
  }
  return 0;
}

int finish(int output) {
  if (const int error = os::close_output(output)) return system_error("cannot write", output_name, error);
  os::release();
  return 0;
}

}  // namespace roads::steps
