// roads: reads roads.in, writes roads.out. See roads.h for the core.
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
  if (std::FILE* emptied = std::fopen(roads::output_name, "wb")) std::fclose(emptied);
  return fail(std::string("cannot write ") + roads::output_name + ": " + std::strerror(error));
}

}  // namespace

int main() {
  // The output file is created before any input is read, so it exists (empty)
  // whatever happens next.
  std::FILE* out = std::fopen(roads::output_name, "wb");
  if (out == nullptr) return fail(std::string("cannot create ") + roads::output_name + ": " + std::strerror(errno));
  // The sink has its own buffer; a second one in stdio would only copy the bytes again.
  std::setvbuf(out, nullptr, _IONBF, 0);

  static roads::Source source;
  static roads::Sink sink;
  // A roads.in that cannot be opened reads as an empty one.
  std::FILE* in = std::fopen(roads::input_name, "rb");
  if (in != nullptr) {
    roads::open_file(source, in);
  } else {
    roads::open_memory(source, "", 0);
  }
  roads::open_file(sink, out);

  roads::Refusal refusal;
  const roads::Outcome outcome = roads::run(source, sink, refusal);
  if (in != nullptr) std::fclose(in);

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
      std::fclose(out);
      return write_failure(sink.write_error);
  }
  if (!failure.empty()) {
    std::fclose(out);
    return fail(failure);
  }
  if (std::fclose(out) != 0) return write_failure(errno);
  return 0;
}
