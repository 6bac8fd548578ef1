// The Windows calls of a program's system layer, as its test build makes
// them (BATCHTOOLS_FAILING_CALLS: the programs' failing-calls builds, never
// installed): each goes through a stand-in that can make it fail, so that
// the failure tests reach the Windows layer where no tracer does, under Wine
// too. The programs themselves make the calls directly (system_windows.cpp).
// Set by the environment, as tests/failing_call.cpp is on Linux:
//   FAILING_CALL             the call that fails, by its name below
//   FAILING_CALL_OCCURRENCE  which call of that name fails, from 1
//   FAILING_CALL_ERROR       the Windows error it fails with (SetLastError);
//                            for _close, the errno value
//   FAILING_CALL_LOG         a file that every call of these adds a line to
//   FAILING_CALL_STOP        set: the chosen CreateFileA is made, and a
//                            console stop (Ctrl-C) comes before it returns
// SetConsoleCtrlHandler is made as it is, and the handler kept for that stop.
// A _close is made, and then reported as failed, as a close that reports a
// failed write-back has closed the file all the same; any other call fails
// without being made. Each line of the log holds, between tabs: the name,
// the file (the path a CreateFileA opens, or the one a handle or descriptor
// is open on, "-" where none is known), the result (1 or 0 for success or
// failure, a descriptor's 0 or -1), and "failed" for the call made to fail.
// No memory is asked for and no C++ library is used, as in the layer itself.
#pragma once

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace failing_calls {

enum Kind { create_file, get_file_type, get_file_information, set_file_pointer, set_end_of_file, close_call, kinds };
inline const char* const kind_names[kinds] = {"CreateFileA",       "GetFileType",  "GetFileInformationByHandle",
                                              "SetFilePointerEx", "SetEndOfFile", "_close"};

struct Settings {
  bool read = false;
  int kind = -1;  // none
  long occurrence = 0;
  unsigned long error = 0;
  char log[MAX_PATH + 1] = "";
  bool stop = false;
  // From the stop on, calls are not logged, and the main thread's wait for
  // the handler (wait_for_handler).
  volatile bool stopped = false;
  DWORD main_thread = 0;
  HANDLE handler_thread = nullptr;
  long seen[kinds] = {};
};
inline Settings settings;

// The environment variable's value into `value`; false when it is not set
// or does not fit.
template <std::size_t size>
bool environment(const char* name, char (&value)[size]) {
  const DWORD length = ::GetEnvironmentVariableA(name, value, size);
  return length > 0 && length < size;
}

inline Settings& read_settings() {
  Settings& s = settings;
  if (s.read) return s;
  s.read = true;
  char value[64];
  if (environment("FAILING_CALL", value)) {
    for (int k = 0; k < kinds; ++k) {
      if (std::strcmp(value, kind_names[k]) == 0) s.kind = k;
    }
  }
  if (environment("FAILING_CALL_OCCURRENCE", value)) s.occurrence = std::strtol(value, nullptr, 10);
  if (environment("FAILING_CALL_ERROR", value)) s.error = std::strtoul(value, nullptr, 10);
  if (!environment("FAILING_CALL_LOG", s.log)) s.log[0] = '\0';
  s.stop = environment("FAILING_CALL_STOP", value);
  return s;
}

// The handler halts the main thread and makes calls of its own: the main
// thread, from the stop on, waits in each call for the handler to end the
// run (a second at the most), so that it is halted there, and not inside
// the heap or the C runtime, whose locks the handler's calls would wait for.
inline void wait_for_handler() {
  const Settings& s = settings;
  if (s.stopped && s.handler_thread != nullptr && ::GetCurrentThreadId() == s.main_thread) {
    ::WaitForSingleObject(s.handler_thread, 1000);
  }
}

// Counts the call, and tells whether it is the one that fails (or that a
// stop comes in).
inline bool chosen(Kind kind) {
  wait_for_handler();
  Settings& s = read_settings();
  return ++s.seen[kind] == s.occurrence && s.kind == kind && (s.error != 0 || s.stop);
}

// The console handler that the layer set, and a console stop as Windows
// makes one: the handler run on a thread of its own. The call that the stop
// comes in returns when the handler has ended the run, or after a second in
// which it did not, as when it waits for that call.
inline PHANDLER_ROUTINE console_handler = nullptr;
inline DWORD WINAPI run_console_handler(void*) { return console_handler(CTRL_C_EVENT); }
inline void console_stop() {
  if (console_handler == nullptr) return;
  settings.stopped = true;
  settings.main_thread = ::GetCurrentThreadId();
  settings.handler_thread = ::CreateThread(nullptr, 0, run_console_handler, nullptr, 0, nullptr);
  wait_for_handler();
}

// The path a handle is open on, or "-". A CreateFileA logs the name it was given.
inline void describe(HANDLE handle, char (&file)[MAX_PATH + 1]) {
  if (settings.stopped) {
    std::strcpy(file, "-");
    return;
  }
  const DWORD length = ::GetFinalPathNameByHandleA(handle, file, sizeof file, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= sizeof file) std::strcpy(file, "-");
}

// Adds the call's line to the log; the last error and errno are left as the
// call set them.
inline void log(Kind kind, const char* file, long result, bool failed) {
  const Settings& s = read_settings();
  if (s.log[0] == '\0' || s.stopped) return;
  const DWORD last_error = ::GetLastError();
  const int saved_errno = errno;
  char line[2 * MAX_PATH];
  const int length = std::snprintf(line, sizeof line, "%s\t%s\t%ld%s\n", kind_names[kind], file, result,
                                   failed ? "\tfailed" : "");
  const HANDLE out = ::CreateFileA(s.log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    const DWORD size = length < 0 ? 0 : length < static_cast<int>(sizeof line) ? static_cast<DWORD>(length) : sizeof line - 1;
    ::WriteFile(out, line, size, &written, nullptr);
    ::CloseHandle(out);
  }
  ::SetLastError(last_error);
  errno = saved_errno;
}

}  // namespace failing_calls

// The stand-ins, under the names that system_windows.cpp calls.
namespace windows_calls {

inline HANDLE CreateFileA(const char* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                          DWORD flags, HANDLE model) {
  using namespace failing_calls;
  const bool failed = chosen(create_file);
  HANDLE file = INVALID_HANDLE_VALUE;
  if (failed && !settings.stop) {
    ::SetLastError(static_cast<DWORD>(settings.error));
  } else {
    file = ::CreateFileA(name, access, share, security, disposition, flags, model);
  }
  log(create_file, name, file != INVALID_HANDLE_VALUE, failed && !settings.stop);
  if (failed && settings.stop) {
    const DWORD last_error = ::GetLastError();
    console_stop();
    ::SetLastError(last_error);
  }
  return file;
}

inline DWORD GetFileType(HANDLE handle) {
  using namespace failing_calls;
  char file[MAX_PATH + 1];
  describe(handle, file);
  const bool failed = chosen(get_file_type);
  DWORD type = FILE_TYPE_UNKNOWN;
  if (failed) {
    ::SetLastError(static_cast<DWORD>(settings.error));
  } else {
    type = ::GetFileType(handle);
  }
  log(get_file_type, file, !failed, failed);
  return type;
}

inline BOOL GetFileInformationByHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information) {
  using namespace failing_calls;
  char file[MAX_PATH + 1];
  describe(handle, file);
  const bool failed = chosen(get_file_information);
  BOOL done = FALSE;
  if (failed) {
    ::SetLastError(static_cast<DWORD>(settings.error));
  } else {
    done = ::GetFileInformationByHandle(handle, information);
  }
  log(get_file_information, file, done != FALSE, failed);
  return done;
}

inline BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method) {
  using namespace failing_calls;
  char file[MAX_PATH + 1];
  describe(handle, file);
  const bool failed = chosen(set_file_pointer);
  BOOL done = FALSE;
  if (failed) {
    ::SetLastError(static_cast<DWORD>(settings.error));
  } else {
    done = ::SetFilePointerEx(handle, distance, position, method);
  }
  log(set_file_pointer, file, done != FALSE, failed);
  return done;
}

inline BOOL SetEndOfFile(HANDLE handle) {
  using namespace failing_calls;
  char file[MAX_PATH + 1];
  describe(handle, file);
  const bool failed = chosen(set_end_of_file);
  BOOL done = FALSE;
  if (failed) {
    ::SetLastError(static_cast<DWORD>(settings.error));
  } else {
    done = ::SetEndOfFile(handle);
  }
  log(set_end_of_file, file, done != FALSE, failed);
  return done;
}

inline BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (add) failing_calls::console_handler = handler;
  return ::SetConsoleCtrlHandler(handler, add);
}

inline int _close(int fd) {
  using namespace failing_calls;
  char file[MAX_PATH + 1];
  describe(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), file);
  const bool failed = chosen(close_call);
  int result = ::_close(fd);
  if (failed) {
    errno = static_cast<int>(settings.error);
    result = -1;
  }
  log(close_call, file, result, failed);
  return result;
}

}  // namespace windows_calls
