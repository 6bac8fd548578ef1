// roads: reads roads.in, writes roads.out. See roads.h for the core, and
// steps.h for the steps of a run that the three programs take alike; here
// are roads' own:
//  6. Read and answer: roads.in, opened before the output is held, is read
//     only now; a missing one reads as an empty one.
//  7. Write: the core writes the answer through a fixed buffer.
#include <cerrno>

#include "roads.h"
#include "steps.h"
#include "system.h"
#include "tables.h"

namespace {

// The input's and the output's buffers. Every member of the two has an
// initialiser, so that they are set up as the program is loaded, with no
// code run for them.
roads::Input source;
roads::Sink sink;

int answer() {
  namespace steps = roads::steps;
  steps::Files files;
  if (const int status = steps::start(files)) return status;
  // Once the output is held, so that a failure leaves it empty.
  if (const int error = tables::map()) return steps::system_error("cannot map", "its tables", error);
  if (const int error = files.input_error) {
    if (error != ENOENT) return steps::system_error("cannot open", roads::input_name, error);
    roads::open_memory(source, "", 0);
  } else {
    roads::open_file(source, files.input);
  }
  roads::open_file(sink, files.output);
  roads::Refusal refusal;
  const roads::Outcome outcome = roads::run(source, sink, refusal);
  if (files.input >= 0) roads::os::close_file(files.input);
  if (outcome == roads::Outcome::refused) {
    return steps::fail("%s:%lld: %s", roads::input_name, static_cast<long long>(refusal.line), refusal.message);
  }
  return steps::end(outcome, source.read_error, sink.write_error, files.output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return roads::steps::answer_argument(argv[1]);
  return answer();
}
