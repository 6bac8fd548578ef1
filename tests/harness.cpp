// The harness's parts that hold on every system; harness_posix.cpp and
// harness_windows.cpp start and watch the programs.
#include "harness.h"
#include "harness_output.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace harness {

// Turns the parts of a setup into bytes and files, and a finished run into gtest expectations.
// prepare_output makes its folders, links and files through the FileCalls it is handed, so one
// switch describes the layouts for every system. smallest_address_space and expect_case start
// programs through run() and judge them by the Run it returns. The setup's variants are read with
// get_if, so an alternative that a function does not handle yields an empty result or no action.
std::string read_file(const std::string& path, bool* exists) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (exists) *exists = static_cast<bool>(in);
  // Opening at the end makes tellg give the size. A file that did not open counts as size 0 and
  // ends as an empty string.
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  if (size > (std::streamoff{1} << 31)) return "<" + std::to_string(size) + " bytes>";
  // The stream still stands at the end after opening, so without this step nothing would be
  // copied.
  in.seekg(0);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// For an ExtendedInput this gives only the leading `bytes`, without the zero bytes and without
// `end`.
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

// What must stand at the input's name beforehand depends on the slot: hard_link_to_input and
// shares_input need the file there, while shares_missing_target and two_file_systems put a link at
// that name and need it free.
void prepare_output(const Output& output, const std::string& work, const std::string& name, const FileCalls& calls) {
  const std::string in = name + ".in";
  const std::string in_path = work + calls.separator + in;
  const std::string out_path = work + calls.separator + name + ".out";
  const auto at = [&](const std::string& entry) { return work + calls.separator + entry; };
  const auto below = [&](const std::string& folder, const std::string& entry) { return folder + calls.separator + entry; };
  const auto link = [&](const std::string& target, const std::string& path, bool to_folder = false) {
    calls.check(calls.symlink(target, path, to_folder), "symlink " + path);
  };
  const auto folder = [&](const std::string& path) { calls.check(calls.make_folder(path), "mkdir " + path); };
  if (const OldOutput* old = std::get_if<OldOutput>(&output)) {
    calls.write_file(out_path, old->bytes, old->size);
    // The time is set after the write, which would otherwise replace it with the current time.
    if (old->time != 0) calls.check(calls.set_time(out_path, old->time), "set the time of " + out_path);
  }
  const OutputSlot* slot = std::get_if<OutputSlot>(&output);
  // An old output holds no slot, so it is treated as absent here and nothing more is made.
  switch (slot ? *slot : OutputSlot::absent) {
    case OutputSlot::absent: break;
    case OutputSlot::directory: folder(out_path); break;
    case OutputSlot::full_disk: link("/dev/full", out_path); break;
    case OutputSlot::symlink_to_input: link(in, out_path); break;
    case OutputSlot::hard_link_to_input: calls.check(calls.hard_link(in_path, out_path), "link " + out_path); break;
    case OutputSlot::link_through_folder:
      link(".", at("here"), true);
      link(below("here", in), out_path);
      break;
    // Only an empty file to mount on is made here, not the mount itself.
    case OutputSlot::bind_mount_of_input: calls.write_file(out_path, "", 0); break;
    case OutputSlot::chain_to_input:
      link("link", out_path);
      link(in, at("link"));
      break;
    case OutputSlot::link_into_folder:
      folder(at("folder"));
      link(below("folder", "answer"), out_path);
      break;
    case OutputSlot::shares_missing_target:
      folder(at("a"));
      folder(at("b"));
      // The file lies in b while `here` leads to a, so both links below resolve to a/shared, which
      // does not exist.
      calls.write_file(at(below("b", "shared")), "another's file\n", 0);
      link("a", at("here"), true);
      link(below("here", "shared"), out_path);
      link(below("here", "shared"), in_path);
      break;
    case OutputSlot::shares_input:
      folder(at("a"));
      folder(at("b"));
      // Moving the input away frees its name for the link made below, which leads back to the
      // moved file.
      calls.check(calls.rename(in_path, at(below("b", "shared"))), "rename " + in_path);
      link("b", at("here"), true);
      link(below("here", "shared"), out_path);
      link(below("here", "shared"), in_path);
      break;
    case OutputSlot::two_file_systems:
      folder(at("a"));
      folder(at("b"));
      link(below("a", "f"), in_path);
      link(below("b", "f"), out_path);
      break;
  }
}

std::uint64_t smallest_address_space(const std::string& program, const std::string& name, const std::string& input) {
  // The answer is kept between `fails` and `works`, and each run halves the gap: from 1 GiB down
  // to 64 KiB takes 14 runs. The starting 1 GiB is assumed to work and is not tried. The midpoint
  // is never 0, which would mean no limit.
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

void expect_answer(const Run& run, const std::string& answer) {
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.output, answer);
}

void expect_case(const std::string& program, const std::string& name, const Case& c) {
  Setup setup;
  setup.input = c.input;
  Run result = run(program, name, setup);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.error, c.error);
  // Expected for refusal rows too: a refused input must still leave an output file, though an
  // empty one.
  EXPECT_TRUE(result.output_exists);
  EXPECT_EQ(result.output, c.output);
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string case_name(const testing::TestParamInfo<Case>& info) {
  std::string result;
  // The cast is needed because isalnum is undefined for negative char values. "k = n + 1" becomes
  // "k___n___1".
  for (const char* p = info.param.name; *p; ++p) result += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return result;
}

}  // namespace harness
