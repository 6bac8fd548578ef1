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

// The input's and the output's buffers. Every member of the two has an
// initialiser, so that they are set up as the program is loaded, with no
// code run for them.
brief::Source source;
brief::Sink sink;

int answer() {
  namespace steps = brief::steps;
  steps::Files files;
  if (const int status = steps::start(files)) return status;
  if (const int error = files.input_error) {
    return steps::fail("cannot open %s: %s; input limit violated: %s", brief::input_name, std::strerror(error), brief::limit_condition);
  }
  brief::open_file(source, files.input);
  brief::open_file(sink, files.output);
  brief::Refusal refusal;
  const brief::Outcome outcome = brief::run(source, sink, refusal);
  brief::os::close_file(files.input);
  if (outcome == brief::Outcome::refused) return steps::refusal(refusal.condition, refusal.reason);
  return steps::end(outcome, source.read_error, sink.write_error, files.output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return brief::steps::answer_argument(argv[1]);
  return answer();
}
