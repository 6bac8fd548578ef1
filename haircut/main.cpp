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

// The input's and the output's buffers. Every member of the two has an
// initialiser, so that they are set up as the program is loaded, with no
// code run for them.
haircut::Source source;
haircut::Sink sink;

int answer() {
  namespace steps = haircut::steps;
  steps::Files files;
  if (const int status = steps::start(files)) return status;
  if (const int error = files.input_error) {
    return steps::fail("cannot open %s: %s; input limit violated: %s", haircut::input_name, std::strerror(error), haircut::n_condition);
  }
  haircut::open_file(source, files.input);
  haircut::open_file(sink, files.output);
  haircut::Refusal refusal;
  const haircut::Outcome outcome = haircut::run(source, sink, refusal);
  haircut::os::close_file(files.input);
  if (outcome == haircut::Outcome::refused) return steps::refusal(refusal.condition, refusal.reason);
  return steps::end(outcome, source.read_error, sink.write_error, files.output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return haircut::steps::answer_argument(argv[1]);
  return answer();
}
