// A library that the tests load into a program under test (LD_PRELOAD) to
// make one of its calls to the C library fail: close, fstat or stat. It
// works where no tracer reaches the program's system calls, under qemu-user
// too, as it is built for the target and runs inside the program. Set by
// the environment:
//   FAILING_CALL             close, fstat or stat: the kind of call that fails
//   FAILING_CALL_OCCURRENCE  which call of that kind fails, from 1
//   FAILING_CALL_ERROR       the errno value it fails with
//   FAILING_CALL_LOG         a file that every call of the three kinds adds a line to
//   FAILING_CALL_STOP_AT_EXIT a signal that the library raises in the run as it exits, after
//                             main has returned: a stop that comes once the answer is whole
// A close is made, and then reported as failed, as Linux reports one: the
// descriptor is closed whatever close returns. A query fails without being
// made. Each line of the log holds, between tabs: the kind, the descriptor
// or the path, the file a descriptor is open on ("-" where it is not open),
// the result, and "failed" for the call that was made to fail.
//
// The C library's names for each call are all taken: fstat is fstat64
// where a 32-bit build has 64-bit file offsets, and __fstat64_time64 where
// it also has 64-bit times; a C library before 2.33 has __fxstat and the
// like. The status buffer is passed on as it is, so no header that declares
// these functions is included.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Kind { close_call, fstat_call, stat_call, kinds };
constexpr const char* kind_names[kinds] = {"close", "fstat", "stat"};

struct Settings {
  int kind = -1;  // none
  long occurrence = 0;
  int error = 0;
  const char* log = nullptr;
};

const Settings& settings() {
  static const Settings read = [] {
    Settings s;
    const char* kind = std::getenv("FAILING_CALL");
    for (int k = 0; kind != nullptr && k < kinds; ++k) {
      if (std::strcmp(kind, kind_names[k]) == 0) s.kind = k;
    }
    const char* occurrence = std::getenv("FAILING_CALL_OCCURRENCE");
    const char* error = std::getenv("FAILING_CALL_ERROR");
    s.occurrence = occurrence ? std::strtol(occurrence, nullptr, 10) : 0;
    s.error = error ? static_cast<int>(std::strtol(error, nullptr, 10)) : 0;
    s.log = std::getenv("FAILING_CALL_LOG");
    return s;
  }();
  return read;
}

// Counts the call, and tells whether it is the one that fails.
bool chosen(Kind kind) {
  static long seen[kinds] = {};
  const Settings& s = settings();
  return ++seen[kind] == s.occurrence && s.kind == kind && s.error != 0;
}

// The file a descriptor is open on, as /proc names it; "-" when it is not
// open.
void describe(int fd, char (&file)[512]) {
  std::strcpy(file, "-");
  if (::fcntl(fd, F_GETFD) == -1) return;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = ::readlink(link, file, sizeof file - 1);
  if (length <= 0) {
    std::strcpy(file, "?");
    return;
  }
  file[length] = '\0';
}

// Adds the call's line to the log; errno is left as the call set it.
void log(Kind kind, const char* argument, const char* file, int result, bool failed) {
  const Settings& s = settings();
  if (s.log == nullptr) return;
  const int saved = errno;
  if (std::FILE* out = std::fopen(s.log, "ae")) {
    std::fprintf(out, "%s\t%s\t%s\t%d%s\n", kind_names[kind], argument, file, result, failed ? "\tfailed" : "");
    std::fclose(out);
  }
  errno = saved;
}

// The C library's function of that name, which this library's hides.
template <typename Function>
Function next(const char* name) {
  void* found = ::dlsym(RTLD_NEXT, name);
  Function function;
  std::memcpy(&function, &found, sizeof function);
  return function;
}

template <typename Function, typename... Arguments>
int query_descriptor(const char* name, int fd, Arguments... arguments) {
  char number[16], file[512];
  std::snprintf(number, sizeof number, "%d", fd);
  describe(fd, file);
  const bool failed = chosen(fstat_call);
  int result = -1;
  if (failed) {
    errno = settings().error;
  } else {
    result = next<Function>(name)(arguments...);
  }
  log(fstat_call, number, file, result, failed);
  return result;
}

template <typename Function, typename... Arguments>
int query_path(const char* name, const char* path, Arguments... arguments) {
  const bool failed = chosen(stat_call);
  int result = -1;
  if (failed) {
    errno = settings().error;
  } else {
    result = next<Function>(name)(arguments...);
  }
  log(stat_call, path, "-", result, failed);
  return result;
}

// The library's own objects are finished after the program's, as the run
// exits: no call of the program's comes after this one.
__attribute__((destructor)) void stop_at_exit() {
  const char* signal = std::getenv("FAILING_CALL_STOP_AT_EXIT");
  if (signal != nullptr) std::raise(static_cast<int>(std::strtol(signal, nullptr, 10)));
}

}  // namespace

extern "C" {

int close(int fd) {
  char number[16], file[512];
  std::snprintf(number, sizeof number, "%d", fd);
  describe(fd, file);
  const bool failed = chosen(close_call);
  static const auto real = next<int (*)(int)>("close");
  int result = real(fd);
  if (failed) {
    errno = settings().error;
    result = -1;
  }
  log(close_call, number, file, result, failed);
  return result;
}

#define FAILING_CALL_DESCRIPTOR(name)                                          \
  int name(int fd, void* status) {                                             \
    return query_descriptor<int (*)(int, void*)>(#name, fd, fd, status);       \
  }
#define FAILING_CALL_DESCRIPTOR_VERSIONED(name)                                \
  int name(int version, int fd, void* status) {                                \
    return query_descriptor<int (*)(int, int, void*)>(#name, fd, version, fd, status); \
  }
#define FAILING_CALL_PATH(name)                                                \
  int name(const char* path, void* status) {                                   \
    return query_path<int (*)(const char*, void*)>(#name, path, path, status); \
  }
#define FAILING_CALL_PATH_VERSIONED(name)                                      \
  int name(int version, const char* path, void* status) {                      \
    return query_path<int (*)(int, const char*, void*)>(#name, path, version, path, status); \
  }

// stat is a structure's name and a function's, as in <sys/stat.h>; the
// structure comes with <fcntl.h>.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
FAILING_CALL_DESCRIPTOR(fstat)
FAILING_CALL_DESCRIPTOR(fstat64)
FAILING_CALL_DESCRIPTOR(__fstat64_time64)
FAILING_CALL_DESCRIPTOR_VERSIONED(__fxstat)
FAILING_CALL_DESCRIPTOR_VERSIONED(__fxstat64)
FAILING_CALL_PATH(stat)
FAILING_CALL_PATH(stat64)
FAILING_CALL_PATH(__stat64_time64)
FAILING_CALL_PATH_VERSIONED(__xstat)
FAILING_CALL_PATH_VERSIONED(__xstat64)
#pragma GCC diagnostic pop

}  // extern "C"
