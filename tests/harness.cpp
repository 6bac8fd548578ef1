#include "harness.h"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harness {
namespace {

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::string read_file(const std::string& path, bool* exists = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (exists) *exists = static_cast<bool>(in);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes, std::uint64_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  check(fd >= 0, "create " + path);
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    check(n > 0, "write " + path);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (size > bytes.size()) check(::ftruncate(fd, static_cast<off_t>(size)) == 0, "extend " + path);
  ::close(fd);
}

// A child that opens the FIFO for writing (which waits for a reader), writes
// all of `bytes` and then holds the FIFO open until it is killed.
pid_t start_fifo_writer(const std::string& path, const std::string& bytes) {
  const pid_t pid = ::fork();
  check(pid >= 0, "fork");
  if (pid > 0) return pid;
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) ::_exit(127);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;  // the reader has gone
    done += static_cast<std::size_t>(n);
  }
  for (;;) ::pause();
}

// Waits up to `seconds` for the child to end; false if it is still running.
bool wait_until(pid_t pid, int& wstatus, int seconds) {
  for (int waited_ms = 0; waited_ms < seconds * 1000; waited_ms += 5) {
    const pid_t ended = ::waitpid(pid, &wstatus, WNOHANG);
    check(ended >= 0, "waitpid");
    if (ended == pid) return true;
    ::usleep(5000);
  }
  return false;
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

}  // namespace

Run run(const std::string& program, const std::string& name, const Setup& setup) {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/blackbox-XXXXXX";
  check(::mkdtemp(root.data()) != nullptr, "mkdtemp");
  const std::string work = root + "/work";
  check(::mkdir(work.c_str(), 0755) == 0, "mkdir " + work);
  const std::string in_path = work + "/" + name + ".in";
  const std::string out_path = work + "/" + name + ".out";
  const std::string err_path = root + "/stderr";

  pid_t writer = -1;
  if (setup.input && setup.input_fifo) {
    check(::mkfifo(in_path.c_str(), 0644) == 0, "mkfifo " + in_path);
    writer = start_fifo_writer(in_path, *setup.input);
  } else if (setup.input) {
    write_file(in_path, *setup.input, setup.input_size);
  }
  if (setup.output == OutputSlot::directory) check(::mkdir(out_path.c_str(), 0755) == 0, "mkdir");
  if (setup.output == OutputSlot::full_disk) check(::symlink("/dev/full", out_path.c_str()) == 0, "symlink");

  pid_t pid = ::fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = ::open("/dev/null", O_RDWR);
    if (err < 0 || null < 0 || ::chdir(work.c_str()) != 0) ::_exit(127);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err, 2);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execv(program.c_str(), argv);
    ::_exit(127);
  }
  Run result;
  int wstatus = 0;
  if (writer > 0) {
    // The writer stops holding the FIFO open once the program has ended, or at the deadline.
    result.deadline_passed = !wait_until(pid, wstatus, setup.fifo_deadline_seconds);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
  }
  if (writer <= 0 || result.deadline_passed) check(::waitpid(pid, &wstatus, 0) == pid, "waitpid");

  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  struct stat st;
  if (setup.output == OutputSlot::absent && ::lstat(out_path.c_str(), &st) == 0) {
    result.output = read_file(out_path, &result.output_exists);
  }
  result.error = read_file(err_path);
  ::nftw(root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  return result;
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

void expect_output_failures(const std::string& program, const std::string& name, const std::string& input) {
  Setup setup;
  setup.input = input;
  setup.output = OutputSlot::directory;
  Run result = run(program, name, setup);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.error, name + ": cannot create " + name + ".out: Is a directory\n");

  setup.output = OutputSlot::full_disk;
  result = run(program, name, setup);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.error, name + ": cannot write " + name + ".out: No space left on device\n");
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string case_name(const testing::TestParamInfo<Case>& info) {
  std::string result;
  for (const char* p = info.param.name; *p; ++p) result += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return result;
}

}  // namespace harness
