// Files of more than 4 GiB: each program's input, and the old output it
// replaces, are sparse files past the 4 GiB mark. A 32-bit build without
// 64-bit file offsets cannot open either, and fails here: the harness makes
// the files with 64-bit calls and checks their sizes with statx, whatever
// the definitions it is built with.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "three_programs.h"

namespace {

using three_programs::Program;

constexpr std::uint64_t above_4_gib = (std::uint64_t{1} << 32) + (std::uint64_t{1} << 16);

class LargeFiles : public testing::TestWithParam<Program> {};

INSTANTIATE_TEST_SUITE_P(Programs, LargeFiles, testing::ValuesIn(three_programs::programs()), three_programs::program_name);

using harness::expect_answer;

// An old output past 4 GiB to replace, then the input past 4 GiB.
TEST_P(LargeFiles, InputAndOldOutputAbove4GiB) {
  const Program& p = GetParam();
  harness::Setup large_output;
  large_output.input = p.large_file_start + p.large_file_end;
  large_output.output = harness::OldOutput{"an earlier answer", above_4_gib};
  SKIP_IF_UNSUPPORTED(large_output);
  {
    SCOPED_TRACE("an old output past 4 GiB");
    expect_answer(harness::run(p.path, p.name, large_output), p.large_file_answer);
  }

  harness::Setup large_input;
  large_input.input = harness::ExtendedInput{p.large_file_start, above_4_gib, p.large_file_end};
  if (!p.large_file_end.empty()) {
    // Read a byte at a time, 4 GiB of separators take some seconds in an
    // optimised build on this processor, and many times that otherwise.
#if !defined(__OPTIMIZE__)
    GTEST_SKIP() << "the input past 4 GiB is not tried: an unoptimised build (Debug, the sanitizers) takes from "
                    "15 s to over a minute to read 4 GiB";
#endif
    if (!harness::emulator().empty()) {
      GTEST_SKIP() << "the input past 4 GiB is not tried: reading 4 GiB under " << harness::emulator()
                   << " takes 20 s and more; qemu-user makes 64-bit file calls for every target, so a build "
                      "without 64-bit file offsets would pass here anyway";
    }
  }
  SCOPED_TRACE("the input past 4 GiB");
  expect_answer(harness::run(p.path, p.name, large_input), p.large_file_answer);
}

}  // namespace
