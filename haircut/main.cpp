// haircut: reads haircut.in, writes haircut.out. See haircut.h for the core, and
// steps.h for the steps of a run that the three programs take alike; here
// are haircut's own:
//  6. Read and answer: haircut.in, opened before the output is held, is
//     read only now; one that cannot be opened is refused as a missing n.
//  7. Write: the core writes the answer as it goes, through a fixed buffer.
#include <cstring>

#include "haircut.h"
#include "steps.h"
#include "system.h"

namespace {

using haircut::steps::fail;
using haircut::steps::system_error;

constexpr const char* usage =
    "Usage: haircut [OPTION]\n"
    "With no option, read haircut.in in the current directory\n"
    "and write haircut.out there.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "The manual: man haircut\n";

int refusal(const char* condition, const char* reason) {
  if (*reason == '\0') return fail("%s: input limit violated: %s", haircut::input_name, condition);
  return fail("%s: input limit violated: %s (%s)", haircut::input_name, condition, reason);
}

// The input's and the output's buffers. Every member of the two has an
// initialiser, so that they are set up as the program is loaded, with no
// code run for them.
haircut::Source source;
haircut::Sink sink;

int answer() {
  namespace os = haircut::os;
  haircut::steps::Files files;
  if (const int status = haircut::steps::start(files)) return status;
  const int input = files.input, output = files.output;
  if (const int error = files.input_error) {
    return fail("cannot open %s: %s; input limit violated: %s", haircut::input_name, std::strerror(error), haircut::n_condition);
  }
  haircut::open_file(source, input);
  haircut::open_file(sink, output);
  const char* reason = "";
  const haircut::Outcome outcome = haircut::run(source, sink, reason);
  os::close_file(input);
  switch (outcome) {
    case haircut::Outcome::done: break;
    case haircut::Outcome::n_refused: return refusal(haircut::n_condition, reason);
    case haircut::Outcome::k_refused: return refusal(haircut::k_condition, reason);
    case haircut::Outcome::read_failed: return system_error("cannot read", haircut::input_name, source.read_error);
    case haircut::Outcome::write_failed: return system_error("cannot write", haircut::output_name, sink.write_error);
  }
  return haircut::steps::finish(output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return haircut::steps::answer_argument(argv[1], usage);
  return answer();
}
