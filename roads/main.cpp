// roads: reads roads.in, writes roads.out. See roads.h for the core.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "roads.h"

namespace {

int fail(const std::string& line) {
  std::fprintf(stderr, "roads: %s\n", line.c_str());
  return 1;
}

int write_failure(int error) {
  // Leave no partial answer behind.
  const int emptied = ::open(roads::output_name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (emptied >= 0) ::close(emptied);
  return fail(std::string("cannot write ") + roads::output_name + ": " + std::strerror(error));
}

}  // namespace

int main() {
  // The output file is created before any input is read, so it exists (empty)
  // whatever happens next.
  const int out = ::open(roads::output_name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) return fail(std::string("cannot create ") + roads::output_name + ": " + std::strerror(errno));

  static roads::Source source;
  static roads::Sink sink;
  // A roads.in that cannot be opened reads as an empty one.
  const int in = ::open(roads::input_name, O_RDONLY);
  if (in >= 0) {
    roads::open_file(source, in);
  } else {
    roads::open_memory(source, "", 0);
  }
  roads::open_file(sink, out);

  roads::Refusal refusal;
  const roads::Outcome outcome = roads::run(source, sink, refusal);
  if (in >= 0) ::close(in);

  std::string failure;  // the line for standard error; empty when the answer is written
  switch (outcome) {
    case roads::Outcome::done: break;
    case roads::Outcome::refused:
      failure = std::string(roads::input_name) + ":" + std::to_string(refusal.line) + ": " + refusal.message;
      break;
    case roads::Outcome::read_failed:
      failure = std::string("cannot read ") + roads::input_name + ": " + std::strerror(source.read_error);
      break;
    case roads::Outcome::write_failed:
      ::close(out);
      return write_failure(sink.write_error);
  }
  if (!failure.empty()) {
    ::close(out);
    return fail(failure);
  }
  if (::close(out) != 0) return write_failure(errno);
  return 0;
}
