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

using roads::steps::fail;
using roads::steps::system_error;

constexpr const char* usage =
    "Usage: roads [OPTION]\n"
    "With no option, read roads.in in the current directory\n"
    "and write roads.out there.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "The manual: man roads\n";

// The input's and the output's buffers. Every member of the two has an
// initialiser, so that they are set up as the program is loaded, with no
// code run for them.
roads::Input source;
roads::Sink sink;

int answer() {
  namespace os = roads::os;
  roads::steps::Files files;
  if (const int status = roads::steps::start(files)) return status;
  // Once the output is held, so that a failure leaves it empty.
  if (const int error = tables::map()) return system_error("cannot map", "its tables", error);
  const int input = files.input, output = files.output;
  if (const int error = files.input_error) {
    if (error != ENOENT) return system_error("cannot open", roads::input_name, error);
    roads::open_memory(source, "", 0);
  } else {
    roads::open_file(source, input);
  }
  roads::open_file(sink, output);
  roads::Refusal refusal;
  const roads::Outcome outcome = roads::run(source, sink, refusal);
  if (input >= 0) os::close_file(input);
  switch (outcome) {
    case roads::Outcome::done: break;
    case roads::Outcome::refused:
      return fail("%s:%lld: %s", roads::input_name, static_cast<long long>(refusal.line), refusal.message);
    case roads::Outcome::read_failed: return system_error("cannot read", roads::input_name, source.read_error);
    case roads::Outcome::write_failed: return system_error("cannot write", roads::output_name, sink.write_error);
  }
  return roads::steps::finish(output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return roads::steps::answer_argument(argv[1], usage);
  return answer();
}
