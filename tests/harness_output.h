// The preparation of a run's output file, shared by harness_posix.cpp and
// harness_windows.cpp: what stands in the output's place is the setup's,
// and each system gives the calls that make it.
#pragma once

#include <cstdint>
#include <string>

#include "harness.h"

namespace harness {

// The calls that make files and links, each system's own. `check` throws,
// with the system's reason, when `ok` is false.
struct FileCalls {
  void (*check)(bool ok, const std::string& what);
  void (*write_file)(const std::string& path, const std::string& bytes, std::uint64_t size);
  bool (*set_time)(const std::string& path, std::int64_t seconds);
  bool (*make_folder)(const std::string& path);
  bool (*symlink)(const std::string& target, const std::string& path, bool to_folder);
  bool (*hard_link)(const std::string& existing, const std::string& path);
  bool (*rename)(const std::string& from, const std::string& to);
  char separator;  // between a folder and a name in a path or a link's target
};

// Makes the old output or the output slot of `output` in the folder `work`,
// whose input file, if any, is already made. A slot the system cannot set up
// is refused by unsupported() before.
void prepare_output(const Output& output, const std::string& work, const std::string& name, const FileCalls& calls);

}  // namespace harness
