// brief: reads brief.in, writes brief.out. See brief.h for the core.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "brief.h"

namespace {

int fail(const std::string& line) {
  std::fprintf(stderr, "brief: %s\n", line.c_str());
  return 1;
}

std::string refusal(const char* condition, const std::string& reason) {
  std::string line = std::string(brief::input_name) + ": input limit violated: " + condition;
  if (!reason.empty()) line += " (" + reason + ")";
  return line;
}

}  // namespace

int main() {
  // The output file is created before any input is read, so it exists (empty)
  // whatever happens next.
  std::FILE* out = std::fopen(brief::output_name, "wb");
  if (out == nullptr) return fail(std::string("cannot create ") + brief::output_name + ": " + std::strerror(errno));

  std::FILE* in = std::fopen(brief::input_name, "rb");
  if (in == nullptr) {
    std::string reason = std::string("cannot open ") + brief::input_name + ": " + std::strerror(errno);
    std::fclose(out);
    return fail(refusal(brief::limit_condition, reason));
  }

  static brief::Source source;
  brief::open_file(source, in);
  std::string output, reason;
  brief::Outcome outcome = brief::run(source, output, reason);
  std::fclose(in);

  std::string failure;  // the line for standard error; empty when the answer is ready
  switch (outcome) {
    case brief::Outcome::done: break;
    case brief::Outcome::limit_refused: failure = refusal(brief::limit_condition, reason); break;
    case brief::Outcome::message_refused: failure = refusal(brief::message_condition, reason); break;
    case brief::Outcome::read_failed:
      failure = std::string("cannot read ") + brief::input_name + ": " + std::strerror(source.read_error);
      break;
  }
  if (!failure.empty()) {
    std::fclose(out);
    return fail(failure);
  }

  // fclose flushes what fwrite left in the stream's buffer, so a full disk may
  // show only there.
  bool written = std::fwrite(output.data(), 1, output.size(), out) == output.size();
  int write_errno = errno;
  if (std::fclose(out) != 0 && written) {
    written = false;
    write_errno = errno;
  }
  if (!written) {
    // Leave no partial answer behind.
    if (std::FILE* emptied = std::fopen(brief::output_name, "wb")) std::fclose(emptied);
    return fail(std::string("cannot write ") + brief::output_name + ": " + std::strerror(write_errno));
  }
  return 0;
}
