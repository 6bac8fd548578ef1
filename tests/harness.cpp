// The harness's parts that hold on every system; harness_posix.cpp and
// harness_windows.cpp start and watch the programs.
#include "harness.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace harness {

std::string read_file(const std::string& path, bool* exists) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (exists) *exists = static_cast<bool>(in);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  if (size > (std::streamoff{1} << 31)) return "<" + std::to_string(size) + " bytes>";
  in.seekg(0);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string input_bytes(const Input& input) {
  if (const auto* bytes = std::get_if<std::string>(&input)) return *bytes;
  if (const auto* extended = std::get_if<ExtendedInput>(&input)) return extended->bytes;
  if (const auto* fifo = std::get_if<FifoInput>(&input)) return fifo->bytes;
  if (const auto* held = std::get_if<HeldUnshared>(&input)) return held->bytes;
  return "";
}

std::string old_output_bytes(const Output& output) {
  const auto* old = std::get_if<OldOutput>(&output);
  return old ? old->bytes : "";
}

std::uint64_t smallest_address_space(const std::string& program, const std::string& name, const std::string& input) {
  std::uint64_t fails = 0, works = std::uint64_t{1} << 30;
  Setup setup;
  setup.input = input;
  while (works - fails > address_space_step) {
    setup.limits.address_space = (fails + works) / 2;
    if (run(program, name, setup).status == 0) {
      works = setup.limits.address_space;
    } else {
      fails = setup.limits.address_space;
    }
  }
  return works;
}

void expect_case(const std::string& program, const std::string& name, const Case& c) {
  Setup setup;
  setup.input = c.input;
  Run result = run(program, name, setup);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.error, c.error);
  EXPECT_TRUE(result.output_exists);
  EXPECT_EQ(result.output, c.output);
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string case_name(const testing::TestParamInfo<Case>& info) {
  std::string result;
  for (const char* p = info.param.name; *p; ++p) result += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return result;
}

}  // namespace harness
