// brief: reads brief.in, writes brief.out. See brief.h for the core, and
// steps.h for the steps of a run that the three programs take alike; here
// are brief's own:
//  6. Read and answer: brief.in, opened before the output is held, is read
//     only now; one that cannot be opened is refused as a missing limit.
//  7. Write: the answer is built in a fixed buffer and written whole.
// The run asks for no memory, and no failure builds a string: it answers,
// or says why, under the tightest memory it starts in.
#include <cstring>

#include "brief.h"
#include "steps.h"
#include "system.h"

namespace {

using brief::steps::fail;
using brief::steps::system_error;

constexpr const char* usage =
    "Usage: brief [OPTION]\n"
    "With no option, read brief.in in the current directory\n"
    "and write brief.out there.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "The manual: man brief\n";

int refusal(const char* condition, const char* reason) {
  if (*reason == '\0') return fail("%s: input limit violated: %s", brief::input_name, condition);
  return fail("%s: input limit violated: %s (%s)", brief::input_name, condition, reason);
}

// The input's and the output's buffers. Every member of the two has an
// initialiser, so that they are set up as the program is loaded, with no
// code run for them.
brief::Source source;
brief::Sink sink;

int answer() {
  namespace os = brief::os;
  brief::steps::Files files;
  if (const int status = brief::steps::start(files)) return status;
  const int input = files.input, output = files.output;
  if (const int error = files.input_error) {
    return fail("cannot open %s: %s; input limit violated: %s", brief::input_name, std::strerror(error), brief::limit_condition);
  }
  brief::open_file(source, input);
  brief::open_file(sink, output);
  const char* reason = "";
  const brief::Outcome outcome = brief::run(source, sink, reason);
  os::close_file(input);
  switch (outcome) {
    case brief::Outcome::done: break;
    case brief::Outcome::limit_refused: return refusal(brief::limit_condition, reason);
    case brief::Outcome::message_refused: return refusal(brief::message_condition, reason);
    case brief::Outcome::read_failed: return system_error("cannot read", brief::input_name, source.read_error);
    case brief::Outcome::write_failed: return system_error("cannot write", brief::output_name, sink.write_error);
  }
  return brief::steps::finish(output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return brief::steps::answer_argument(argv[1], usage);
  return answer();
}
