// The failures of one call of a run, as every injector makes them: strace's
// fault injection and ptrace (system_failures_test.cpp), the library loaded
// by LD_PRELOAD (interposed_failures_test.cpp) and the programs'
// failing-calls builds on Windows (windows_failures_test.cpp). Each row
// says which call fails, with which errors, in which set-up, and what the
// run must show; each injector's test finds that call in a run of its own
// and makes it fail, and runs every row it has the means for. Needs
// three_programs.h's macros.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "three_programs.h"

namespace failure_scenarios {

// The call that fails.
enum class Call {
  output_examination,     // a query about the opened output: its status, its type, its identity
  input_examination,      // a query about the opened input, in the same-file check
  output_close,           // the output's close: made, and then reported as failed
  output_emptying,        // the emptying of an old output, before any answer
  standard_output_close,  // the close of standard output, by --help and --version
  output_creation,        // the creation of a missing output
};

// The file the run's line names.
enum class Named { input, output, standard_output };

// What the run leaves in the output's place.
enum class Left {
  old_output,  // the old output's bytes, untouched
  nothing,     // no file
  created,     // the file created for the run: another run may have opened it meanwhile, so
               // it is left, here empty, and the line says that the run made it and did not
               // write to it
  empty,       // an empty file: no answer is left behind
  input,       // the input's bytes, through the hard link
  link,        // the symbolic link to the input
};

struct Error {
  int number;
  const char* name;  // as strace names it
};

struct Scenario {
  const char* name;
  Call call;
  harness::Output output;
  std::vector<std::string> args;  // none: a run on the program's small input
  // None: the call does not fail, but a stop comes in it (expect_stopped).
  std::vector<Error> errors;
  const char* says;  // the line's words before the file it names
  Named named;
  Left left;
};

// A failed close of a file written to: a write-back that failed (EIO, or a
// full disk or quota), or a close interrupted. Windows' C library has no
// EDQUOT.
inline const std::vector<Error> close_errors = {
    {EIO, "EIO"},
    {ENOSPC, "ENOSPC"},
    {EINTR, "EINTR"},
#ifdef EDQUOT
    {EDQUOT, "EDQUOT"},
#endif
};
inline const std::vector<Error> examination_errors = {{EOVERFLOW, "EOVERFLOW"}, {EIO, "EIO"}, {EBADF, "EBADF"}};

using harness::OutputSlot;
inline const harness::Output old_file = harness::OldOutput{three_programs::old_output};

inline const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> rows = {
      // A query about the output that the system cannot answer stops the run
      // before anything is emptied, and is not taken for a file of another
      // kind: an old output keeps its bytes, an output that is the input
      // under another name leaves the input whole, and a created one is left
      // as it was made (Left::created).
      {"old_output_cannot_be_examined", Call::output_examination, old_file, {}, examination_errors,
       "cannot examine", Named::output, Left::old_output},
      {"output_linked_to_the_input_cannot_be_examined", Call::output_examination, OutputSlot::hard_link_to_input, {},
       examination_errors, "cannot examine", Named::output, Left::input},
      {"created_output_cannot_be_examined", Call::output_examination, OutputSlot::absent, {}, examination_errors,
       "cannot examine", Named::output, Left::created},
      // The input opened for the same-file check cannot be examined: the run
      // cannot tell the two apart, and stops before it empties the
      // hard-linked pair.
      {"input_cannot_be_examined_in_the_same_file_check", Call::input_examination, OutputSlot::hard_link_to_input, {},
       {{EIO, "EIO"}}, "cannot examine", Named::input, Left::input},
      // A close of the output that reports a failed write-back, or that was
      // interrupted, leaves no answer behind: a created output and an old one
      // alike are left empty, through the second descriptor the run took
      // before the close. The close has been made, as Linux makes it, and
      // the run never closes that descriptor again (a retry would close
      // nothing, or in a program with threads another thread's file).
      {"close_of_a_created_output_fails", Call::output_close, OutputSlot::absent, {}, close_errors, "cannot write",
       Named::output, Left::empty},
      {"close_of_an_old_output_fails", Call::output_close, old_file, {}, close_errors, "cannot write",
       Named::output, Left::empty},
      // Emptying an old output fails: the line says so, and the old bytes stay.
      {"old_output_cannot_be_emptied", Call::output_emptying, old_file, {},
       {{EIO, "EIO"}, {EPERM, "EPERM"}, {EACCES, "EACCES"}}, "cannot empty", Named::output, Left::old_output},
      // --help and --version close standard output themselves: a failure that
      // shows only at the close (a write-back that fails) is a failed write,
      // as in GNU programs, and not lost at the exit with status 0. The text
      // itself was written before the close.
      {"close_of_standard_output_fails_after_help", Call::standard_output_close, OutputSlot::absent, {"--help"},
       close_errors, "cannot write", Named::standard_output, Left::nothing},
      {"close_of_standard_output_fails_after_version", Call::standard_output_close, OutputSlot::absent, {"--version"},
       close_errors, "cannot write", Named::standard_output, Left::nothing},
      // A stop that comes as the output is created, before the run has
      // recorded the file as its own, waits for the record, so that the stop
      // says of the file (Left::created).
      {"stop_while_the_output_is_created", Call::output_creation, OutputSlot::absent, {}, {}, "", Named::output,
       Left::created},
  };
  return rows;
}

// A row for one program.
struct ProgramScenario {
  three_programs::Program program;
  Scenario scenario;
};

// Every program with every row whose call is among `calls`: the calls an
// injector can make fail.
inline std::vector<ProgramScenario> cases(const std::vector<Call>& calls) {
  std::vector<ProgramScenario> all;
  for (const three_programs::Program& p : three_programs::programs()) {
    for (const Scenario& s : scenarios()) {
      for (const Call call : calls) {
        if (s.call == call) all.push_back({p, s});
      }
    }
  }
  return all;
}

inline void PrintTo(const ProgramScenario& c, std::ostream* os) { *os << c.program.name << "_" << c.scenario.name; }
inline std::string case_name(const testing::TestParamInfo<ProgramScenario>& info) {
  return std::string(info.param.program.name) + "_" + info.param.scenario.name;
}

inline std::string input_name(const ProgramScenario& c) { return std::string(c.program.name) + ".in"; }
inline std::string output_name(const ProgramScenario& c) { return std::string(c.program.name) + ".out"; }

// The run the row fails a call of.
inline harness::Setup setup_of(const ProgramScenario& c) {
  harness::Setup setup;
  if (c.scenario.args.empty()) setup.input = c.program.small;
  setup.output = c.scenario.output;
  setup.args = c.scenario.args;
  return setup;
}

// `line` with what the run's line says of a created file at its end.
inline std::string with_created(const ProgramScenario& c, std::string line) {
  if (c.scenario.left == Left::created) line += "; this run created " + output_name(c) + " and did not write to it";
  return line;
}

// The run's line for the row's call failing with `error`, before what it
// says of a created file.
inline std::string failure_line(const ProgramScenario& c, int error) {
  const Scenario& s = c.scenario;
  const std::string file = s.named == Named::input    ? input_name(c)
                           : s.named == Named::output ? output_name(c)
                                                      : "to standard output";
  return std::string(c.program.name) + ": " + s.says + " " + file + ": " + std::strerror(error);
}

// The files as the row leaves them, and `line` as the run's one line, with
// what it says of a created file.
inline void expect_left(const ProgramScenario& c, const std::string& line, const harness::Run& run) {
  const Scenario& s = c.scenario;
  const std::string name = c.program.name;
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.error, with_created(c, line) + "\n");
  if (s.args.empty()) {
    EXPECT_EQ(run.input, c.program.small);
  } else {
    EXPECT_NE(run.standard_output.find(name), std::string::npos) << run.standard_output;
  }
  switch (s.left) {
    case Left::old_output: EXPECT_EQ(run.output, three_programs::old_output); break;
    case Left::nothing: EXPECT_FALSE(run.output_exists); break;
    case Left::created:
      EXPECT_TRUE(run.output_exists);
      EXPECT_EQ(run.output, "");
      break;
    case Left::empty:
      EXPECT_TRUE(run.output_exists);
      EXPECT_EQ(run.output, "") << "the answer is left in " << output_name(c);
      break;
    case Left::input: EXPECT_EQ(run.output, c.program.small); break;
    case Left::link: EXPECT_EQ(run.output_link, input_name(c)); break;
  }
}

// Checks what the run with the row's call failing with `error` shows: status
// 1, the row's one line, the input whole and the output's place as the row
// leaves it.
inline void expect_shown(const ProgramScenario& c, int error, const harness::Run& run) {
  EXPECT_EQ(run.status, 1);
  expect_left(c, failure_line(c, error), run);
}

// The same for a stop, named `stop` as the programs name it, that came in
// the row's call: the line says that the run was stopped; how it ends is the
// system's (a signal, a console event).
inline void expect_stopped(const ProgramScenario& c, const std::string& stop, const harness::Run& run) {
  expect_left(c, std::string(c.program.name) + ": stopped by " + stop, run);
}

// The failing-call adapters (tests/failing_call.cpp, loaded by LD_PRELOAD,
// and the Windows stand-ins of tests/failing_calls_windows.h) are set by the
// same environment and keep the same log: a call a line, its fields apart
// by tabs (the call; its argument, from failing_call.cpp alone; the file it
// is on, "-" where none is known; its result; "failed" for the call made to
// fail).
struct Logged {
  std::string name, argument, file;
  long result = 0;
  bool failed = false;
  int occurrence = 0;  // this call is the occurrence'th of its name, from 1

  // Whether the call is on the file `base` of the run's folder.
  bool on(const std::string& base) const {
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    return file.size() > base.size() && file.compare(file.size() - base.size() - 1, std::string::npos, separator + base) == 0;
  }
};

// The adapter's log, of lines with the call's argument where `with_argument`.
inline std::vector<Logged> parse_log(const std::string& log, bool with_argument) {
  std::vector<Logged> calls;
  std::map<std::string, int> seen;
  const std::size_t file = with_argument ? 2 : 1;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::vector<std::string> fields;
    for (std::size_t at = start; at <= end;) {
      std::size_t tab = log.find('\t', at);
      if (tab == std::string::npos || tab > end) tab = end;
      fields.push_back(log.substr(at, tab - at));
      at = tab + 1;
    }
    start = end + 1;
    if (fields.size() < file + 2) continue;
    calls.push_back({fields[0], with_argument ? fields[1] : "", fields[file], std::strtol(fields[file + 1].c_str(), nullptr, 10),
                     fields.size() > file + 2, ++seen[fields[0]]});
  }
  return calls;
}

// The environment that has the adapter log every call to the run's log and,
// where `call` is given, fail it with `error` (an errno value, or on Windows
// the Windows error the stand-in sets).
inline std::vector<std::string> failing_environment(const Logged* call, unsigned long error) {
  std::vector<std::string> environment = {"FAILING_CALL_LOG=@log"};
  if (call != nullptr) {
    environment.push_back("FAILING_CALL=" + call->name);
    environment.push_back("FAILING_CALL_OCCURRENCE=" + std::to_string(call->occurrence));
    environment.push_back("FAILING_CALL_ERROR=" + std::to_string(error));
  }
  return environment;
}

}  // namespace failure_scenarios
