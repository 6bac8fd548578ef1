// Feeds arbitrary bytes to haircut's core as the content of haircut.in, once
// from memory and once from a file read in chunks, and requires of both the
// answer of the plain reference in the tests, byte for byte: the output, and
// for a refusal the condition and the reason that the diagnostic quotes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/haircut_reference.h"
#include "../tests/string_sink.h"
#include "haircut.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

// What the program makes of the core's answer: the output file's bytes, or
// the refusal's line as the reference says it. Neither memory nor a file
// here fails.
haircut_reference::Answer as_run(haircut::Outcome outcome, const std::string& output, const haircut::Refusal& refusal) {
  if (outcome == haircut::Outcome::refused) {
    require(output.empty());
    return haircut_reference::refusal(refusal.condition, refusal.reason);
  }
  require(outcome == haircut::Outcome::done);
  haircut_reference::Answer answer;
  answer.output = output;
  return answer;
}

void require_same(const haircut_reference::Answer& got, const haircut_reference::Answer& expected) {
  require(got.status == expected.status);
  require(got.error == expected.error);
  require(got.output == expected.output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static haircut::Source source;
  static haircut::Sink sink;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const haircut_reference::Answer expected = haircut_reference::answer(input);

  std::string output;
  haircut::Refusal refusal;
  haircut::open_memory(source, data, size);
  haircut::open_memory(sink, append_to_string, &output);
  haircut::Outcome outcome = haircut::run(source, sink, refusal);
  require_same(as_run(outcome, output, refusal), expected);

  // From a file the reader goes chunk by chunk, as the program does.
  static std::FILE* file = std::tmpfile();
  require(file != nullptr);
  const int fd = fileno(file);
  require(::ftruncate(fd, 0) == 0 && ::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size) && ::lseek(fd, 0, SEEK_SET) == 0);
  output.clear();
  haircut::open_file(source, fd);
  haircut::open_memory(sink, append_to_string, &output);
  outcome = haircut::run(source, sink, refusal);
  require_same(as_run(outcome, output, refusal), expected);
  return 0;
}
