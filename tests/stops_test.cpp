// What a stopped, refused or failed run of the three programs leaves behind:
// the output emptied or as it was, nothing else created, nothing removed but
// what the run created, one line, and no success after a stop. The runs are
// held at chosen system calls through ptrace, and signalled there or have
// names changed under them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "harness.h"
#include "three_programs.h"

namespace {

using harness::OutputSlot;
using three_programs::Program;
using three_programs::program_name;
using three_programs::programs;
using Entries = std::map<std::string, std::string>;

// Skips the test where ptrace is not allowed, which only a run tells; a
// set-up the harness cannot make here is skipped before it runs.
#define SKIP_IF_NOT_TRACED(run)                                                           \
  do {                                                                                    \
    if ((run).status == harness::cannot_trace) GTEST_SKIP() << "ptrace is not allowed here"; \
  } while (false)

// The calls that look a path up, remove one, or open one, by this system's numbers.
const std::vector<long> path_lookups = {
#ifdef SYS_stat
    SYS_stat,
#endif
#ifdef SYS_stat64
    SYS_stat64,
#endif
#ifdef SYS_newfstatat
    SYS_newfstatat,
#endif
#ifdef SYS_fstatat64
    SYS_fstatat64,
#endif
#ifdef SYS_statx
    SYS_statx,
#endif
};
const std::vector<long> removals = {
#ifdef SYS_unlink
    SYS_unlink,
#endif
    SYS_unlinkat,
};
const std::vector<long> truncations = {
    SYS_ftruncate,
#ifdef SYS_ftruncate64
    SYS_ftruncate64,
#endif
};

// Replaces `name` in `folder` by a symbolic link to `target`, in one step.
void relink(const std::string& folder, const std::string& name, const std::string& target) {
  const std::string path = folder + "/" + name, next = path + ".next";
  ASSERT_EQ(::symlink(target.c_str(), next.c_str()), 0);
  ASSERT_EQ(::rename(next.c_str(), path.c_str()), 0);
}

void write_into(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The setup's hold, made in place of any other intervention when it has none.
harness::Hold& hold_of(harness::Setup& setup) {
  if (auto* hold = std::get_if<harness::Hold>(&setup.intervention)) return *hold;
  return setup.intervention.emplace<harness::Hold>();
}

// Names made under the run before its first call, on top of a set-up.
void make_links(harness::Setup& setup, const std::vector<std::pair<std::string, std::string>>& links) {
  hold_of(setup).at = 1;
  hold_of(setup).action = [links](int, const std::string& folder) {
    for (const auto& [name, target] : links) relink(folder, name, target);
  };
}

// The folder's entries made under the run before its first call, given as
// `Run::entries` lists them: "/" a folder, "-> target" a symbolic link, and
// otherwise a file's bytes; a folder comes before what it holds, in the
// map's order.
void make_entries(harness::Setup& setup, const Entries& entries) {
  hold_of(setup).at = 1;
  hold_of(setup).action = [entries](int, const std::string& folder) {
    for (const auto& [path, entry] : entries) {
      if (entry == "/") {
        ASSERT_EQ(::mkdir((folder + "/" + path).c_str(), 0755), 0) << path;
      } else if (entry.compare(0, 3, "-> ") == 0) {
        relink(folder, path, entry.substr(3));
      } else {
        write_into(folder + "/" + path, entry);
      }
    }
  };
}

class Stops : public testing::TestWithParam<Program> {};
INSTANTIATE_TEST_SUITE_P(Programs, Stops, testing::ValuesIn(programs()), program_name);

// A stop whose signal cannot be raised again (a real-time one, under a limit
// of no queued signals) still ends the run, with its line and the output
// empty: never the rest of the answer behind an emptied head, nor status 0.
TEST_P(Stops, StopWhoseRaiseCannotBeSent) {
  const Program& p = GetParam();
  harness::Setup setup;
  setup.input = p.input;
  setup.limits.no_queued_signals = true;
  setup.intervention = harness::SignalAfterFirstWrite{SIGRTMIN + 1};
  SKIP_IF_UNSUPPORTED(setup);
  const harness::Run run = harness::run(p.path, p.name, setup);
  if (run.status == harness::cannot_trace) GTEST_SKIP() << "ptrace is not allowed here";
  EXPECT_FALSE(run.timed_out);
  EXPECT_TRUE(run.signal == SIGRTMIN + 1 || run.status == 128 + SIGRTMIN + 1)
      << "status " << run.status << ", signal " << run.signal;
  EXPECT_EQ(run.error, std::string(p.name) + ": stopped by SIGRTMIN+1; " + p.name + ".out left empty\n");
  EXPECT_TRUE(run.output_exists);
  EXPECT_EQ(run.output, "");
}

// An output that is a chain of links into the input, or onto the same
// missing file as the input, is refused with nothing left that the run made.
TEST_P(Stops, LinksThatMeetTheInputLeaveNothingCreated) {
  const Program& p = GetParam();
  const std::string in = std::string(p.name) + ".in", out = std::string(p.name) + ".out";
  struct Row {
    const char* what;
    OutputSlot output;
    Entries entries;  // the folder after the run, as before it
  };
  const Row rows[] = {
      {"out -> in, with no input", OutputSlot::symlink_to_input, {{out, "-> " + in}}},
      {"out -> link -> in, with no input", OutputSlot::chain_to_input, {{out, "-> link"}, {"link", "-> " + in}}},
      {"out and in -> here/shared, missing",
       OutputSlot::shares_missing_target,
       {{out, "-> here/shared"}, {in, "-> here/shared"}, {"here", "-> a"}, {"a", "/"}, {"b", "/"}, {"b/shared", "another's file\n"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    harness::Setup setup;
    setup.output = row.output;
    SKIP_IF_UNSUPPORTED(setup);
    const harness::Run run = harness::run(p.path, p.name, setup);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, std::string(p.name) + ": " + in + " and " + out + " are the same file\n");
    EXPECT_EQ(run.entries, row.entries);
  }
  // The input itself a link to a missing file, which the output's chain meets.
  SCOPED_TRACE("out -> in -> missing");
  harness::Setup setup;
  setup.output = OutputSlot::symlink_to_input;
  make_links(setup, {{in, "missing"}});
  SKIP_IF_UNSUPPORTED(setup);
  const harness::Run run = harness::run(p.path, p.name, setup);
  SKIP_IF_NOT_TRACED(run);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error, std::string(p.name) + ": " + in + " and " + out + " are the same file\n");
  EXPECT_EQ(run.entries, (Entries{{out, "-> " + in}, {in, "-> missing"}}));
}

// A chain of links to no file elsewhere is followed, each link's target read
// from the link's own folder, and the answer written into the file at its
// end, even one named as the input in another folder; a chain that comes
// back to the input through such a folder is refused with nothing created.
TEST_P(Stops, LinksToNoFileElsewhere) {
  const Program& p = GetParam();
  const std::string in = std::string(p.name) + ".in", out = std::string(p.name) + ".out";
  harness::Setup plain_setup;
  plain_setup.input = p.small;
  const harness::Run plain = harness::run(p.path, p.name, plain_setup);
  ASSERT_EQ(plain.status, 0);
  struct Row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // beside out -> folder/answer and an empty folder
    std::string created;                                     // where the answer goes; empty: refused
  };
  const Row rows[] = {
      {"out -> folder/answer", {}, "folder/answer"},
      {"out -> folder/in", {{out, "folder/" + in}}, "folder/" + in},
      {"out -> folder/link -> answer", {{out, "folder/link"}, {"folder/link", "answer"}}, "folder/answer"},
      {"out -> folder/link -> ../in, with no input", {{out, "folder/link"}, {"folder/link", "../" + in}}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    harness::Setup setup;
    if (!row.created.empty()) setup.input = p.small;
    setup.output = OutputSlot::link_into_folder;
    make_links(setup, row.links);
    SKIP_IF_UNSUPPORTED(setup);
    const harness::Run run = harness::run(p.path, p.name, setup);
    SKIP_IF_NOT_TRACED(run);
    Entries expected = {{out, "-> folder/answer"}, {"folder", "/"}};
    for (const auto& [name, target] : row.links) expected[name] = "-> " + target;
    if (row.created.empty()) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.error, std::string(p.name) + ": " + in + " and " + out + " are the same file\n");
    } else {
      EXPECT_EQ(run.status, 0) << run.error;
      expected[in] = p.small;
      expected[row.created] = plain.output;
    }
    EXPECT_EQ(run.entries, expected);
  }
}

// Two chains that end at one name in two folders end at two files, the one
// or both missing: the run goes as with plain names, its output at the
// output's end.
TEST_P(Stops, LinksToOneNameInTwoFolders) {
  const Program& p = GetParam();
  const std::string in = std::string(p.name) + ".in", out = std::string(p.name) + ".out";
  const std::string old = "an earlier answer\n";
  struct Row {
    const char* what;
    std::string input_end, output_end;  // where in and out lead, beside the folders a and b
    bool input, old_output;             // the input at its end, an old output at the output's
  };
  const Row rows[] = {
      {"in -> a/f and out -> b/f, both missing", "a/f", "b/f", false, false},
      {"in -> a/f and out -> f, both missing", "a/f", "f", false, false},
      {"in -> a/f, and out -> b/f missing", "a/f", "b/f", true, false},
      {"in -> a/f missing, and out -> b/f", "a/f", "b/f", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    harness::Setup plain_setup;
    if (row.input) plain_setup.input = p.small;
    if (row.old_output) plain_setup.output = harness::OldOutput{old};
    const harness::Run plain = harness::run(p.path, p.name, plain_setup);
    Entries made = {{in, "-> " + row.input_end}, {out, "-> " + row.output_end}, {"a", "/"}, {"b", "/"}};
    if (row.input) made[row.input_end] = p.small;
    if (row.old_output) made[row.output_end] = old;
    harness::Setup setup;
    make_entries(setup, made);
    SKIP_IF_UNSUPPORTED(setup);
    const harness::Run run = harness::run(p.path, p.name, setup);
    SKIP_IF_NOT_TRACED(run);
    EXPECT_EQ(run.status, plain.status);
    EXPECT_EQ(run.error, plain.error);
    Entries expected = made;
    expected[row.output_end] = plain.output;
    EXPECT_EQ(run.entries, expected);
  }
}

// What a run changed in the folder: each entry it added or changed, as it
// is after the run, and each one it removed, as "(removed)".
Entries changes(const Entries& before, const Entries& after) {
  Entries changed;
  for (const auto& [path, entry] : after) {
    const auto was = before.find(path);
    if (was == before.end() || was->second != entry) changed[path] = entry;
  }
  for (const auto& [path, entry] : before) {
    if (after.count(path) == 0) changed[path] = "(removed)";
  }
  return changed;
}

// A chain of `links` symbolic links from `name` to `target` in the folder
// real, through names that start with `prefix`: each link to the next, or
// (through folders) `name` to <prefix>1/<target> and each of the others a
// link to the next folder, the last to real.
Entries chain(const std::string& name, const std::string& prefix, int links, bool through_folders, const std::string& target) {
  Entries made;
  std::string from = name;
  for (int i = 1; i < links; ++i) {
    const std::string next = prefix + std::to_string(i);
    made[from] = "-> " + (through_folders && i == 1 ? next + "/" + target : next);
    from = next;
  }
  made[from] = "-> " + (through_folders ? std::string("real") : "real/" + target);
  return made;
}

// The system follows 40 symbolic links at most in a path lookup, at the
// path's end and in its folders alike; the run takes a chain of links, the
// input's or the output's, as the system does: up to 40 it leads to its
// end, a file or a missing one, and past that to nothing, so that an input
// past the limit is no name of the file the output's chain creates.
TEST_P(Stops, ChainsAtTheLimitOfLinks) {
  const Program& p = GetParam();
  const std::string in = std::string(p.name) + ".in", out = std::string(p.name) + ".out";
  const std::string old = "an earlier answer\n";
  constexpr int limit = 40;
  // Plain runs: an answer, one over an old output, and one whose input leads
  // to no file (a link to itself).
  harness::Setup answer_setup, over_old_setup, loop_setup;
  answer_setup.input = over_old_setup.input = p.small;
  over_old_setup.output = harness::OldOutput{old};
  loop_setup.input = harness::SymlinkLoop{};
  const harness::Run answer = harness::run(p.path, p.name, answer_setup);
  const harness::Run over_old = harness::run(p.path, p.name, over_old_setup);
  const harness::Run loop = harness::run(p.path, p.name, loop_setup);
  for (const bool of_output : {true, false}) {
    for (const bool through_folders : {false, true}) {
      for (const bool to_a_file : {true, false}) {
        for (const int links : {limit - 1, limit, limit + 1}) {
          SCOPED_TRACE(std::string(of_output ? "the output's" : "the input's") + " chain of " + std::to_string(links) + " links" +
                       (through_folders ? " through folders" : "") + (to_a_file ? " to a file" : " to a missing end"));
          harness::Setup setup;
          Entries made = chain(of_output ? out : in, of_output ? "o" : "i", links, through_folders, "f");
          made["real"] = "/";
          int status = 1;
          std::string error;
          Entries changed;  // what the run leaves changed in the folder
          if (of_output) {
            // Beside a plain input; the output is written at the chain's end.
            setup.input = p.small;
            if (to_a_file) made["real/f"] = old;
            const harness::Run& like = to_a_file ? over_old : answer;
            if (links <= limit) {
              status = like.status;
              error = like.error;
              changed["real/f"] = like.output;
            } else {
              error = std::string(p.name) + ": cannot create " + out + ": " + std::strerror(ELOOP) + "\n";
            }
          } else {
            // Beside an output created plainly where the input leads to a
            // file; beside out -> real/f, the chain's end, where it does not.
            made[to_a_file ? "real/f" : out] = to_a_file ? p.small : "-> real/f";
            const std::string output_at = to_a_file ? out : "real/f";
            if (links > limit) {
              status = loop.status;
              error = loop.error;
              changed[output_at] = loop.output;
            } else if (to_a_file) {
              status = answer.status;
              error = answer.error;
              changed[out] = answer.output;
            } else {
              error = std::string(p.name) + ": " + in + " and " + out + " are the same file\n";
            }
          }
          make_entries(setup, made);
          SKIP_IF_UNSUPPORTED(setup);
          const harness::Run run = harness::run(p.path, p.name, setup);
          SKIP_IF_NOT_TRACED(run);
          EXPECT_EQ(run.status, status);
          EXPECT_EQ(run.error, error);
          if (of_output) made[in] = p.small;
          EXPECT_EQ(changes(made, run.entries), changed);
        }
      }
    }
  }
}

// Races on purpose: the run is held at a call while names change under it.
// It never removes, empties or writes a file that it did not create or open,
// and never removes one that another may have written into.
TEST_P(Stops, NamesChangedUnderTheRun) {
  const Program& p = GetParam();
  const std::string in = std::string(p.name) + ".in", out = std::string(p.name) + ".out";
  const std::string same_file = std::string(p.name) + ": " + in + " and " + out + " are the same file\n";
  // An output and an input that share a missing target: held at a call, with
  // a name changed there, the run refuses and leaves the folder as the
  // change made it. A run that removes nothing never reaches a removal, and
  // the change is not made.
  struct Row {
    const char* what;
    std::vector<long> calls;  // held at the first of these whose path is `path`, when set;
    std::string path;         // none: at the removal's checks, found in a recorded run
    std::function<void(int, const std::string&)> action;
    Entries changed;          // the entries the change makes, over the set-up's
    bool at_a_removal;        // held at a removal, which a sound run need not make
  };
  const Row rows[] = {
      {"the folder link of the created file retargeted at its removal", removals, "",
       [](int, const std::string& folder) { relink(folder, "here", "b"); }, {{"here", "-> b"}}, true},
      {"a producer writing through the input once the run has found it the same file", removals, "",
       [&](int, const std::string& folder) { write_into(folder + "/" + in, "written through the input\n"); },
       {{"a/shared", "written through the input\n"}}, true},
      {"another's whole file renamed onto the shared name once the run has found it the same file", removals, "",
       [](int, const std::string& folder) {
         write_into(folder + "/a/another", "23 bytes, renamed here\n");
         ASSERT_EQ(::rename((folder + "/a/another").c_str(), (folder + "/a/shared").c_str()), 0);
       },
       {{"a/shared", "23 bytes, renamed here\n"}}, true},
      {"the created file written by another while the run looks the input up", path_lookups, in,
       [](int, const std::string& folder) { write_into(folder + "/a/shared", "written meanwhile\n"); },
       {{"a/shared", "written meanwhile\n"}}, false},
      {"the created file replaced by another's empty file as the run checks it before removing it", {}, "",
       [](int, const std::string& folder) {
         write_into(folder + "/a/another", "");
         ASSERT_EQ(::rename((folder + "/a/another").c_str(), (folder + "/a/shared").c_str()), 0);
       },
       {{"a/shared", ""}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    harness::Setup setup;
    setup.output = OutputSlot::shares_missing_target;
    if (row.calls.empty()) {
      setup.intervention = harness::RecordCalls{};
      SKIP_IF_UNSUPPORTED(setup);
      const harness::Run normal = harness::run(p.path, p.name, setup);
      SKIP_IF_NOT_TRACED(normal);
      // The removal's checks, the output's status and the name's, come just
      // before its unlinkat; a run that removes nothing has none.
      std::size_t removal = 0;
      for (std::size_t i = 2; i < normal.calls.size() && removal == 0; ++i) {
        if (normal.calls[i] == SYS_unlinkat) removal = i;
      }
      if (removal == 0) continue;
      hold_of(setup).at = static_cast<int>(removal) - 1;
    } else {
      hold_of(setup).calls = row.calls;
      hold_of(setup).path = row.path;
      hold_of(setup).at = 1;
    }
    hold_of(setup).action = row.action;
    SKIP_IF_UNSUPPORTED(setup);
    const harness::Run run = harness::run(p.path, p.name, setup);
    SKIP_IF_NOT_TRACED(run);
    if (!row.at_a_removal) {
      EXPECT_TRUE(run.held);
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, same_file);
    Entries expected = {{out, "-> here/shared"}, {in, "-> here/shared"}, {"here", "-> a"}, {"a", "/"},
                        {"b", "/"}, {"b/shared", "another's file\n"}};
    if (run.held) {
      for (const auto& [path, entry] : row.changed) expected[path] = entry;
    }
    EXPECT_EQ(run.entries, expected);
  }
  // Into a folder, with no input: held where the run creates the file at the
  // chain's end, names change. Every file it creates is checked like the
  // first: one the input's chain has been pointed at meanwhile is refused
  // and left, empty, as another may have opened it, and the line says so;
  // a chain pointed at the missing input, after another's file came at its
  // end, is refused with nothing created.
  struct CreateRow {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // made at the create
    bool file_came;                                          // another's file made at the chain's end there
    std::string error;
    Entries entries;  // the folder after the run
  };
  const CreateRow create_rows[] = {
      {"the input pointed at the chain's end as the run creates it", {{in, "folder/answer"}}, false,
       std::string(p.name) + ": " + in + " and " + out + " are the same file; this run created " + out + " and did not write to it\n",
       {{out, "-> folder/answer"}, {in, "-> folder/answer"}, {"folder", "/"}, {"folder/answer", ""}}},
      {"another's file at the chain's end and the chain pointed at the missing input", {{out, in}}, true,
       same_file, {{out, "-> " + in}, {"folder", "/"}, {"folder/answer", "another's file\n"}}},
  };
  for (const CreateRow& row : create_rows) {
    SCOPED_TRACE(row.what);
    harness::Setup setup;
    setup.output = OutputSlot::link_into_folder;
    hold_of(setup).calls = {SYS_openat};
    hold_of(setup).path = "answer";
    hold_of(setup).at = 1;
    hold_of(setup).action = [&row](int, const std::string& folder) {
      if (row.file_came) write_into(folder + "/folder/answer", "another's file\n");
      for (const auto& [name, target] : row.links) relink(folder, name, target);
    };
    SKIP_IF_UNSUPPORTED(setup);
    const harness::Run run = harness::run(p.path, p.name, setup);
    SKIP_IF_NOT_TRACED(run);
    EXPECT_TRUE(run.held);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, row.error);
    EXPECT_EQ(run.entries, row.entries);
  }
  {
    SCOPED_TRACE("the old output replaced by a link to the input as the run empties it");
    harness::Setup setup;
    setup.input = p.small;
    setup.output = harness::OldOutput{"an earlier answer\n"};
    hold_of(setup).calls = truncations;
    hold_of(setup).at = 1;
    hold_of(setup).action = [&](int, const std::string& folder) {
      ASSERT_EQ(::rename((folder + "/" + out).c_str(), (folder + "/opened").c_str()), 0);
      relink(folder, out, in);
    };
    SKIP_IF_UNSUPPORTED(setup);
    const harness::Run run = harness::run(p.path, p.name, setup);
    SKIP_IF_NOT_TRACED(run);
    EXPECT_TRUE(run.held);
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.input, p.small);
    EXPECT_EQ(run.output_link, in);
    ASSERT_EQ(run.entries.count("opened"), 1u);
    harness::Setup plain_setup;
    plain_setup.input = p.small;
    const harness::Run plain = harness::run(p.path, p.name, plain_setup);
    EXPECT_EQ(run.entries.at("opened"), plain.output) << "the answer goes into the file the run opened";
  }
}

// ---- Two runs at once in one folder, each held at a call.

const std::vector<long> lock_waits = {
#ifdef SYS_fcntl
    SYS_fcntl,
#endif
#ifdef SYS_fcntl64
    SYS_fcntl64,
#endif
};

// Puts `bytes` in `path` in one step, as a caller replaces an input.
void replace_file(const std::string& path, const std::string& bytes) {
  write_into(path + ".next", bytes);
  ASSERT_EQ(::rename((path + ".next").c_str(), path.c_str()), 0);
}

// What a run of the program with `input` alone writes.
std::string answer_to(const Program& p, const std::string& input) {
  harness::Setup setup;
  setup.input = input;
  const harness::Run run = harness::run(p.path, p.name, setup);
  EXPECT_EQ(run.status, 0) << run.error;
  return run.output;
}

// The run reads the very file it checked. Held where a name would lead the
// input's look-up elsewhere than its read, or elsewhere than the output's
// open, names change: the run never empties the input and then reads it.
TEST_P(Stops, TheFileReadIsTheFileChecked) {
  const Program& p = GetParam();
  const std::string in = std::string(p.name) + ".in", out = std::string(p.name) + ".out";
  {
    // Both names lead through here/ to the input: one path, whatever here
    // leads to, so the run refuses before it opens either. Were it to open
    // the output first, here pointed at an empty folder would hide the input
    // from the check, and the run would empty it.
    SCOPED_TRACE("both names through one folder link, retargeted as the output is opened");
    harness::Setup setup;
    setup.input = p.small;
    setup.output = OutputSlot::shares_input;
    hold_of(setup).calls = {SYS_openat};
    hold_of(setup).path = out;
    hold_of(setup).at_return = true;
    hold_of(setup).action = [](int, const std::string& folder) { relink(folder, "here", "a"); };
    SKIP_IF_UNSUPPORTED(setup);
    const harness::Run run = harness::run(p.path, p.name, setup);
    SKIP_IF_NOT_TRACED(run);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, std::string(p.name) + ": " + in + " and " + out + " are the same file\n");
    ASSERT_EQ(run.entries.count("b/shared"), 1u);
    EXPECT_EQ(run.entries.at("b/shared"), p.small);
  }
  {
    // The input's name pointed at the output once the checks have passed:
    // the run reads the file it opened and checked, not the output it is
    // about to empty.
    SCOPED_TRACE("the input's name pointed at the output as the run locks it");
    harness::Setup setup;
    setup.input = p.input;
    setup.output = harness::OldOutput{"an earlier answer\n"};
    hold_of(setup).calls = lock_waits;
    hold_of(setup).first_argument = 3;  // the output's descriptor, the first the run opens
    hold_of(setup).action = [&](int, const std::string& folder) {
      ASSERT_EQ(::rename((folder + "/" + in).c_str(), (folder + "/moved").c_str()), 0);
      relink(folder, in, out);
    };
    SKIP_IF_UNSUPPORTED(setup);
    const harness::Run run = harness::run(p.path, p.name, setup);
    SKIP_IF_NOT_TRACED(run);
    EXPECT_TRUE(run.held);
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.entries.count("moved"), 1u);
    EXPECT_EQ(run.output, answer_to(p, p.input));
  }
}

// A first run that creates the output, held as `first_hold` says, beside a
// second run started at that hold and held in turn once it has locked and
// emptied the file. The first gets SIGTERM: at its own hold once the second
// is held, or, `in_lock_wait`, once it sleeps waiting for the second's lock.
struct BesideAHolder {
  harness::Run first, second;
};
BesideAHolder stopped_beside_a_holder(const Program& p, harness::Hold first_hold, bool in_lock_wait) {
  BesideAHolder runs;
  harness::Beside second;
  std::atomic<bool> second_held{false};
  std::atomic<int> first_pid{0};
  harness::Setup second_setup;
  hold_of(second_setup).calls = truncations;
  hold_of(second_setup).at_return = true;
  hold_of(second_setup).action = [&](int, const std::string&) {
    second_held = true;
    if (in_lock_wait) {
      EXPECT_TRUE(harness::wait_until([&] { return harness::sleeps_in(first_pid, lock_waits) || harness::ended(first_pid); }));
      EXPECT_EQ(::kill(first_pid, SIGTERM), 0);
    }
    harness::wait_until([&] { return first_pid != 0 && harness::ended(first_pid); });
  };
  first_hold.action = [&](int pid, const std::string& folder) {
    first_pid = pid;
    harness::start_beside(second, p.path, p.name, folder, second_setup);
    EXPECT_TRUE(harness::wait_until([&] { return second_held || (second.pid != 0 && harness::ended(second.pid)); }));
    if (!in_lock_wait) {
      EXPECT_EQ(::kill(pid, SIGTERM), 0);
    }
  };
  first_hold.after_end = [&] { harness::finish_beside(second); };
  harness::Setup setup;
  setup.input = p.small;
  setup.intervention = first_hold;
  runs.first = harness::run(p.path, p.name, setup);
  runs.second = second.run;
  return runs;
}

// What both runs of stopped_beside_a_holder must show: the first stopped,
// with a line that says it created the file and did not write to it, which
// is all it knows; the second ended with its whole answer under that name.
void expect_stopped_beside_a_holder(const Program& p, const BesideAHolder& runs) {
  const std::string out = std::string(p.name) + ".out";
  EXPECT_TRUE(runs.first.held);
  EXPECT_TRUE(runs.second.held);
  EXPECT_EQ(runs.first.signal, SIGTERM);
  EXPECT_EQ(runs.first.error, std::string(p.name) + ": stopped by SIGTERM; this run created " + out + " and did not write to it\n");
  EXPECT_EQ(runs.second.status, 0) << runs.second.error;
  EXPECT_TRUE(runs.first.output_exists) << "the second run ended with status 0 and no " << out;
  EXPECT_EQ(runs.first.output, answer_to(p, p.small));
}

// Stopped before its same-file check has passed, once its create of the
// output has returned (the first open finds no file, the second makes it).
TEST_P(Stops, StoppedBeforeItsCheckBesideARunThatHoldsTheFile) {
  const Program& p = GetParam();
  harness::Hold hold;
  hold.calls = {SYS_openat};
  hold.path = std::string(p.name) + ".out";
  hold.at = 2;
  hold.at_return = true;
  harness::Setup probe;
  probe.intervention = hold;
  SKIP_IF_UNSUPPORTED(probe);
  const BesideAHolder runs = stopped_beside_a_holder(p, hold, false);
  SKIP_IF_NOT_TRACED(runs.first);
  expect_stopped_beside_a_holder(p, runs);
}

// Stopped once its checks have passed, while it waits for the second run's
// lock: the record of the file it created is kept into that wait.
TEST_P(Stops, StoppedInTheLockWaitAfterItsCreate) {
  const Program& p = GetParam();
  harness::Hold hold;
  hold.calls = lock_waits;
  hold.first_argument = 3;  // the output's descriptor, the first the run opens
  harness::Setup probe;
  probe.intervention = hold;
  SKIP_IF_UNSUPPORTED(probe);
  const BesideAHolder runs = stopped_beside_a_holder(p, hold, true);
  SKIP_IF_NOT_TRACED(runs.first);
  expect_stopped_beside_a_holder(p, runs);
}

// A run's system calls as a recorded run lists them, and the index of its
// first own one, where it and a --version run part.
struct Calls {
  std::vector<long> numbers, first_arguments;
  std::size_t own = 0;
  bool traced = true;
};
Calls calls_of(const Program& p, harness::Setup setup) {
  setup.intervention = harness::RecordCalls{};
  Calls calls;
  const harness::Run run = harness::run(p.path, p.name, setup);
  calls.traced = run.status != harness::cannot_trace;
  calls.numbers = run.calls;
  calls.first_arguments = run.first_arguments;
  setup.args = {"--version"};
  const harness::Run version = harness::run(p.path, p.name, setup);
  while (calls.own < run.calls.size() && calls.own < version.calls.size() && run.calls[calls.own] == version.calls[calls.own]) {
    ++calls.own;
  }
  return calls;
}

// The output is the first file a run opens, on the lowest free descriptor.
constexpr long output_descriptor = 3;

// The first run holds its lock with its whole answer written, at its exit,
// when the second starts; a long answer then a short one, and the reverse.
// The second waits for the lock before it empties anything, and the output
// ends holding its whole answer alone.
TEST_P(Stops, TwoRunsInEitherOrder) {
  const Program& p = GetParam();
  const std::string in = std::string(p.name) + ".in", out = std::string(p.name) + ".out";
  for (const auto& order : {std::pair(p.input, p.small), std::pair(p.small, p.input)}) {
    const std::string &first_input = order.first, &second_input = order.second;
    SCOPED_TRACE(first_input.size() > second_input.size() ? "the longer answer first" : "the shorter answer first");
    const std::string first_answer = answer_to(p, first_input), second_answer = answer_to(p, second_input);
    harness::Beside second;
    // Whether the first is still held: until it is let go it cannot reach
    // its exit, which gives up its lock. (Whether it has ended tells less:
    // an exiting process gives up its files before it is seen to end.)
    std::atomic<bool> first_held{false};
    std::atomic<bool> emptied_beside_the_first{false};
    std::string at_the_first_end, at_the_second_emptying;
    harness::Setup second_setup;
    hold_of(second_setup).calls = truncations;
    hold_of(second_setup).at = 1;
    hold_of(second_setup).action = [&](int, const std::string& folder) {
      emptied_beside_the_first = first_held.load();
      at_the_second_emptying = harness::read_file(folder + "/" + out);
    };
    harness::Setup setup;
    setup.input = first_input;
    hold_of(setup).calls = {SYS_exit_group};
    hold_of(setup).at = 1;
    hold_of(setup).action = [&](int, const std::string& folder) {
      first_held = true;
      at_the_first_end = harness::read_file(folder + "/" + out);
      replace_file(folder + "/" + in, second_input);
      harness::start_beside(second, p.path, p.name, folder, second_setup);
      EXPECT_TRUE(harness::wait_until(
          [&] { return second.pid != 0 && (harness::sleeps_in(second.pid, lock_waits) || harness::ended(second.pid)); }));
      first_held = false;
    };
    hold_of(setup).after_end = [&] { harness::finish_beside(second); };
    SKIP_IF_UNSUPPORTED(setup);
    const harness::Run first = harness::run(p.path, p.name, setup);
    SKIP_IF_NOT_TRACED(first);
    EXPECT_TRUE(first.held);
    EXPECT_EQ(first.status, 0) << first.error;
    EXPECT_EQ(at_the_first_end, first_answer);
    EXPECT_FALSE(emptied_beside_the_first) << "the second run emptied the output while the first held its lock";
    EXPECT_EQ(at_the_second_emptying, first_answer);
    EXPECT_EQ(second.run.status, 0) << second.run.error;
    EXPECT_EQ(first.output, second_answer);
  }
}

// A stop of either run at each call of the other. The second run, stopped
// while the first is held at any of its calls, leaves the first's answer
// whole. The first, stopped once it has written its answer while the
// second is held at any of its calls, leaves the output empty, and the
// second then writes its whole answer there; a long answer then a short
// one, and the reverse.
TEST_P(Stops, TwoRunsEachStoppedAtEveryCallOfTheOther) {
  const Program& p = GetParam();
  const std::string in = std::string(p.name) + ".in", out = std::string(p.name) + ".out";
  const std::string stopped = std::string(p.name) + ": stopped by SIGTERM";
  {
    SCOPED_TRACE("the second stopped at each call of the first");
    harness::Setup first_setup;
    first_setup.input = p.input;
    harness::Setup recorded = first_setup;
    recorded.intervention = harness::RecordCalls{};
    SKIP_IF_UNSUPPORTED(recorded);
    const Calls first_calls = calls_of(p, first_setup);
    if (!first_calls.traced) GTEST_SKIP() << "ptrace is not allowed here";
    const std::string answer = answer_to(p, p.input);
    for (std::size_t call = first_calls.own + 1; call <= first_calls.numbers.size(); ++call) {
      harness::Beside second;
      harness::Setup setup = first_setup;
      hold_of(setup).at = static_cast<int>(call);
      hold_of(setup).action = [&](int, const std::string& folder) {
        harness::start_beside(second, p.path, p.name, folder, {});
        harness::wait_until(
            [&] { return second.pid != 0 && (harness::sleeps_in(second.pid, lock_waits) || harness::ended(second.pid)); });
        ::kill(second.pid, SIGTERM);
        harness::wait_until([&] { return harness::ended(second.pid); });
      };
      hold_of(setup).after_end = [&] { harness::finish_beside(second); };
      const harness::Run first = harness::run(p.path, p.name, setup);
      if (!first.held) continue;
      const std::string at = "at call " + std::to_string(call) + " (number " + std::to_string(first_calls.numbers[call - 1]) + ")";
      EXPECT_EQ(first.status, 0) << at << ": " << first.error;
      EXPECT_EQ(first.output, answer) << at;
      const bool second_sound = (second.run.status == 0 && second.run.error.empty()) ||
                                (second.run.signal == SIGTERM && second.run.error.compare(0, stopped.size(), stopped) == 0);
      EXPECT_TRUE(second_sound) << at << ": status " << second.run.status << ", signal " << second.run.signal << ", \""
                                << second.run.error << "\"";
    }
  }
  for (const auto& order : {std::pair(p.input, p.small), std::pair(p.small, p.input)}) {
    const std::string &first_input = order.first, &second_input = order.second;
    SCOPED_TRACE(std::string("the first stopped at each call of the second, ") +
                 (first_input.size() > second_input.size() ? "the longer answer first" : "the shorter answer first"));
    const std::string first_answer = answer_to(p, first_input), second_answer = answer_to(p, second_input);
    harness::Setup first_setup;
    first_setup.input = first_input;
    const Calls first_calls = calls_of(p, first_setup);
    // Held at the close of its output, once its answer is whole: the last
    // close of that descriptor number, counted from the start as the hold
    // counts.
    int output_closes = 0;
    for (std::size_t i = 0; i < first_calls.numbers.size(); ++i) {
      if (first_calls.numbers[i] == SYS_close && first_calls.first_arguments[i] == output_descriptor) ++output_closes;
    }
    ASSERT_GT(output_closes, 0);
    harness::Setup alone;
    alone.input = second_input;
    alone.output = harness::OldOutput{first_answer};
    const Calls second_calls = calls_of(p, alone);
    for (std::size_t call = second_calls.own + 1; call <= second_calls.numbers.size(); ++call) {
      harness::Beside second;
      std::atomic<int> first_pid{0};
      std::atomic<bool> second_held{false};
      harness::Setup second_setup;
      hold_of(second_setup).at = static_cast<int>(call);
      hold_of(second_setup).action = [&](int, const std::string&) {
        second_held = true;
        harness::wait_until([&] { return harness::ended(first_pid); });
      };
      harness::Setup setup = first_setup;
      hold_of(setup).calls = {SYS_close};
      hold_of(setup).first_argument = output_descriptor;
      hold_of(setup).at = output_closes;
      hold_of(setup).action = [&](int pid, const std::string& folder) {
        first_pid = pid;
        replace_file(folder + "/" + in, second_input);
        harness::start_beside(second, p.path, p.name, folder, second_setup);
        harness::wait_until([&] {
          return second_held || (second.pid != 0 && (harness::sleeps_in(second.pid, lock_waits) || harness::ended(second.pid)));
        });
        ::kill(pid, SIGTERM);
      };
      hold_of(setup).after_end = [&] { harness::finish_beside(second); };
      const harness::Run first = harness::run(p.path, p.name, setup);
      const std::string at = "at call " + std::to_string(call) + " (number " + std::to_string(second_calls.numbers[call - 1]) + ")";
      EXPECT_TRUE(first.held) << at;
      EXPECT_EQ(first.signal, SIGTERM) << at << ": status " << first.status;
      EXPECT_EQ(first.error, stopped + "; " + out + " left empty\n") << at;
      EXPECT_EQ(second.run.status, 0) << at << ": " << second.run.error;
      EXPECT_EQ(first.output, second_answer) << at;
    }
  }
}

// One run, one line: a stop that comes while a failure's line is said
// waits, and the run ends with that line and status 1.
TEST_P(Stops, StopAfterAFailuresLine) {
  const Program& p = GetParam();
  struct Row {
    const char* what;
    harness::Input input;
    OutputSlot output;
  };
  for (const Row& row : {Row{"a refused input", p.refused, OutputSlot::absent},
                         Row{"the output a link to the input", p.small, OutputSlot::symlink_to_input}}) {
    SCOPED_TRACE(row.what);
    harness::Setup setup;
    setup.input = row.input;
    setup.output = row.output;
    const harness::Run plain = harness::run(p.path, p.name, setup);
    ASSERT_EQ(plain.status, 1);
    hold_of(setup).calls = {SYS_write};
    hold_of(setup).first_argument = STDERR_FILENO;
    hold_of(setup).at = 1;
    hold_of(setup).action = [](int pid, const std::string&) { ASSERT_EQ(::kill(pid, SIGTERM), 0); };
    SKIP_IF_UNSUPPORTED(setup);
    const harness::Run run = harness::run(p.path, p.name, setup);
    SKIP_IF_NOT_TRACED(run);
    EXPECT_TRUE(run.held);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, plain.error);
    EXPECT_EQ(run.output, plain.output);
  }
}

// ---- The stop sweep: a stop at every call of a set-up's run.

struct Scenario {
  Program program;
  const char* name;
  harness::Setup setup;
  std::string output_path;  // where the run's output file is, in its folder
};
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.program.name << "_" << s.name; }
std::string scenario_name(const testing::TestParamInfo<Scenario>& info) {
  return std::string(info.param.program.name) + "_" + info.param.name;
}

std::vector<Scenario> scenarios() {
  std::vector<Scenario> all;
  for (const Program& p : programs()) {
    const std::string out = std::string(p.name) + ".out";
    harness::Setup answer;
    answer.input = p.input;
    all.push_back({p, "answer", answer, out});
    harness::Setup refused;
    refused.input = p.refused;
    all.push_back({p, "refused", refused, out});
    harness::Setup old;
    old.input = p.small;
    old.output = harness::OldOutput{three_programs::old_output};
    all.push_back({p, "old_output", old, out});
    harness::Setup linked;
    linked.input = p.small;
    linked.output = OutputSlot::symlink_to_input;
    all.push_back({p, "output_linked_to_input", linked, out});
    harness::Setup chain;
    chain.output = OutputSlot::chain_to_input;
    all.push_back({p, "chain_to_missing_input", chain, out});
    harness::Setup shared;
    shared.output = OutputSlot::shares_missing_target;
    all.push_back({p, "shares_missing_target", shared, out});
    harness::Setup into_folder;
    into_folder.input = p.small;
    into_folder.output = OutputSlot::link_into_folder;
    all.push_back({p, "link_into_folder", into_folder, "folder/answer"});
  }
  return all;
}

// A stop as the sweep sends it: the signal, its name, and whether the run
// has a limit of no queued signals, so that it cannot raise the signal again.
struct Stop {
  int signal;
  std::string name;
  bool no_queued_signals;
};

// Why a run stopped at a call did not end soundly, empty when it did: the
// answer with status 0 and no line; or one line that names the program and
// status 1; or one line "stopped by <signal>" and the end by that signal (or
// status 128 plus its number).
// Every name is left as the run without a stop leaves it, the output's file
// aside, which is as it was, empty, or the whole answer; no other file stays.
std::string unsound(const harness::Run& run, const harness::Run& normal, const Scenario& s, const Stop& stop) {
  const std::string name = s.program.name;
  const std::string said = "; standard error \"" + run.error + "\"";
  if (run.timed_out) return "the run hung, and was killed at the deadline";
  const bool one_line = run.error.compare(0, name.size() + 2, name + ": ") == 0 && run.error.find('\n') == run.error.size() - 1;
  const bool stopped_line = one_line && run.error.compare(0, name.size() + 13, name + ": stopped by ") == 0;
  // Before the program catches stops, the signal ends it at once, silently.
  bool uncaught = false;
  if (run.signal != 0 || run.status == 128 + stop.signal) {
    if (run.signal != 0 && run.signal != stop.signal) return "ended by signal " + std::to_string(run.signal) + said;
    uncaught = run.signal != 0 && run.error.empty();
    const std::string line = name + ": stopped by " + stop.name;
    if (!uncaught && run.error != line + "\n" && run.error.compare(0, line.size() + 2, line + "; ") != 0) {
      return "stopped without its one line" + said;
    }
  } else if (run.status == 0) {
    if (normal.status != 0) return "status 0 where the run refuses" + said;
    if (!run.error.empty()) return "status 0 with a line" + said;
  } else if (run.status == 1) {
    if (!one_line || stopped_line) return "status 1 without one line of its own" + said;
  } else {
    return "exit status " + std::to_string(run.status) + said;
  }
  const bool output_is_link = s.output_path != name + ".out";
  const auto found = run.entries.find(s.output_path);
  if (found != run.entries.end()) {
    const std::string& bytes = output_is_link ? found->second : run.output;
    // A link in the output's place is followed, never replaced.
    const bool as_it_was = (std::holds_alternative<harness::OldOutput>(s.setup.output) &&
                            bytes == harness::old_output_bytes(s.setup.output)) ||
                           (found->second.compare(0, 3, "-> ") == 0 && found->second == normal.entries.at(s.output_path));
    const bool whole = bytes == (output_is_link ? normal.entries.at(s.output_path) : normal.output);
    if (!as_it_was && !bytes.empty() && !(whole && run.status != 1)) {
      return "the output holds " + std::to_string(bytes.size()) + " bytes" + said;
    }
    if (uncaught && !as_it_was) return "stopped silently after it touched the output" + said;
    if (run.status == 0 && !whole) return "status 0 with another answer" + said;
  } else if (run.status == 0) {
    return "status 0 without an output" + said;
  }
  for (const auto& [path, value] : run.entries) {
    if (path == s.output_path) continue;
    const auto kept = normal.entries.find(path);
    if (kept == normal.entries.end()) return "left " + path + ", which the run without a stop does not" + said;
    if (kept->second != value) return "changed " + path + said;
  }
  for (const auto& [path, value] : normal.entries) {
    if (path != s.output_path && run.entries.count(path) == 0) return "removed " + path + said;
  }
  return "";
}

class StopSweep : public testing::TestWithParam<Scenario> {};
INSTANTIATE_TEST_SUITE_P(Programs, StopSweep, testing::ValuesIn(scenarios()), scenario_name);

// A stop at the entry of each call the program makes, from its first own
// call (where its run and its --version run part) to its exit: SIGTERM, and
// a real-time signal that the run cannot raise again. The calls come from
// the run itself, so that a call added later is swept the day it is made.
TEST_P(StopSweep, StopAtEveryCall) {
  const Scenario& s = GetParam();
  harness::Setup recorded_setup = s.setup;
  recorded_setup.intervention = harness::RecordCalls{};
  SKIP_IF_UNSUPPORTED(recorded_setup);
  const harness::Run normal = harness::run(s.program.path, s.program.name, recorded_setup);
  if (normal.status == harness::cannot_trace) GTEST_SKIP() << "ptrace is not allowed here";
  ASSERT_FALSE(normal.calls.empty());
  harness::Setup version = recorded_setup;
  version.args = {"--version"};
  const harness::Run version_run = harness::run(s.program.path, s.program.name, version);
  std::size_t own = 0;
  while (own < normal.calls.size() && own < version_run.calls.size() && normal.calls[own] == version_run.calls[own]) ++own;
  ASSERT_LT(own, normal.calls.size());

  const auto started = std::chrono::steady_clock::now();
  int runs = 0, not_reached = 0;
  for (const Stop& stop : {Stop{SIGTERM, "SIGTERM", false}, Stop{SIGRTMIN + 1, "SIGRTMIN+1", true}}) {
    for (std::size_t call = own + 1; call <= normal.calls.size(); ++call) {
      harness::Setup stopped = s.setup;
      stopped.limits.no_queued_signals = stop.no_queued_signals;
      hold_of(stopped).at = static_cast<int>(call);
      hold_of(stopped).action = [&](int pid, const std::string&) { ::kill(pid, stop.signal); };
      const harness::Run run = harness::run(s.program.path, s.program.name, stopped);
      ++runs;
      if (!run.held) ++not_reached;
      const std::string why = unsound(run, normal, s, stop);
      if (!why.empty()) {
        ADD_FAILURE() << stop.name << " at call " << call << " (number " << normal.calls[call - 1] << "): " << why;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  RecordProperty("runs", runs);
  std::printf("%zu calls of the program's own, %d stopped runs (%d ended before the call), %.2f s\n",
              normal.calls.size() - own, runs, not_reached, seconds);
}

}  // namespace
