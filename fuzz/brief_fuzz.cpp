// Feeds arbitrary bytes to brief's core as the content of brief.in and
// compares what it answers with the plain second brief of the tests
// (tests/brief_reference.h), byte for byte: the output, and for a refusal
// the line the program writes for it. Each input is read three ways:
//  - from memory, in one piece;
//  - from a file, after enough blanks that the first read (of
//    brief::Source::chunk bytes) ends at a chosen byte of the input (blanks
//    before the limit change no answer);
//  - from a pipe, written by a second thread in pieces of 1 to 16 bytes, each
//    once the core has taken the one before, so that every read is short.
// The chosen byte is the one after the first CR, so that a CR LF is split
// between two reads wherever an input has one, and otherwise one the input's
// hash picks. An input of a whole read or more is read from the file as it is.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "brief.h"
#include "brief_reference.h"
#include "string_sink.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

constexpr std::size_t read_size = brief::Source::chunk;

// The input's buffer, opened by each way of reading before it runs.
brief::Source source;

// The core run on `source`, and what the program makes of its answer: the
// output file's bytes, or the refusal's line as the reference says it, for
// the outcomes a run without system failures has.
brief_reference::Answer run_on_source() {
  static brief::Sink sink;
  std::string output;
  brief::Refusal refusal;
  brief::open_memory(sink, append_to_string, &output);
  const brief::Outcome outcome = brief::run(source, sink, refusal);
  if (outcome == brief::Outcome::refused) return brief_reference::refuse(refusal.condition, refusal.reason);
  require(outcome == brief::Outcome::done);
  brief_reference::Answer answer;
  answer.output = output;
  return answer;
}

void require_same(const brief_reference::Answer& got, const brief_reference::Answer& expected) {
  require(got.status == expected.status && got.error == expected.error && got.output == expected.output);
}

brief_reference::Answer run_on_descriptor(int fd) {
  brief::open_file(source, fd);
  return run_on_source();
}

// The input in a file, after `blanks` blanks.
brief_reference::Answer run_from_file(const std::string& input, std::size_t blanks) {
  std::FILE* file = std::tmpfile();
  require(file != nullptr);
  const std::string bytes = std::string(blanks, ' ') + input;
  require(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0);
  std::rewind(file);
  const brief_reference::Answer answer = run_on_descriptor(fileno(file));
  std::fclose(file);
  return answer;
}

// The input through a pipe: `first` bytes, then pieces of `piece` bytes,
// each written once the pipe is empty again; then the pipe's end.
brief_reference::Answer run_from_pipe(const std::string& input, std::size_t first, std::size_t piece) {
  int ends[2];
  require(::pipe(ends) == 0);
  std::atomic<bool> reader_done{false};
  std::thread writer([&] {
    std::size_t done = 0, size = first;
    while (done < input.size() && !reader_done) {
      size = std::min(size == 0 ? piece : size, input.size() - done);
      if (::write(ends[1], input.data() + done, size) != static_cast<ssize_t>(size)) break;
      done += size;
      size = piece;
      int waiting = 1;
      while (!reader_done && ::ioctl(ends[1], FIONREAD, &waiting) == 0 && waiting > 0) std::this_thread::yield();
    }
    ::close(ends[1]);
  });
  const brief_reference::Answer answer = run_on_descriptor(ends[0]);
  reader_done = true;
  ::close(ends[0]);
  writer.join();
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The pipe's writer may write after the core has stopped reading.
  std::signal(SIGPIPE, SIG_IGN);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const brief_reference::Answer expected = brief_reference::run(input);

  brief::open_memory(source, data, size);
  require_same(run_on_source(), expected);

  std::uint32_t hash = 2166136261u;
  for (std::size_t k = 0; k < size; ++k) hash = (hash ^ data[k]) * 16777619u;
  const std::size_t first_cr = input.find('\r');
  const std::size_t split = first_cr != std::string::npos ? first_cr + 1 : hash % (size + 1);
  // The blanks put the input's byte `split` first in the second read; an
  // input of a read or more has read edges of its own.
  require_same(run_from_file(input, size < read_size ? read_size - split : 0), expected);
  require_same(run_from_pipe(input, split, 1 + (hash >> 8) % 16), expected);
  return 0;
}
