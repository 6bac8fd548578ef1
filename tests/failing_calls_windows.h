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
//   FAILING_CALL_BESIDE      a file name, the output's: before the chosen
//                            call fails, this run takes the file's lock and
//                            starts a second run of the program beside it,
//                            which fails no call and logs to the log's name
//                            with ".beside" added; the chosen call fails once
//                            the second has opened the file (its log shows the
//                            file's GetFileType). At this run's exit the lock
//                            goes, the second is waited for, and the log gets
//                            "beside", "-" and its exit code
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
#include <initializer_list>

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
  char beside[MAX_PATH + 1] = "";
  HANDLE beside_lock = INVALID_HANDLE_VALUE;
  HANDLE beside_run = nullptr;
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
  if (!environment("FAILING_CALL_BESIDE", s.beside)) s.beside[0] = '\0';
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

inline void log_line(const char* name, const char* file, long result, bool failed);

// Whether the file at `path` holds `text` in its first kilobytes.
inline bool file_holds(const char* path, const char* text) {
  const HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char bytes[8192];
  DWORD read = 0;
  const bool done = ::ReadFile(file, bytes, sizeof bytes - 1, &read, nullptr) != FALSE;
  ::CloseHandle(file);
  bytes[done ? read : 0] = '\0';
  return std::strstr(bytes, text) != nullptr;
}

// At this run's exit: the lock goes, and the second run is waited for (half
// a minute at the most, within the tests' deadline) and its exit code logged.
inline void end_beside() {
  Settings& s = settings;
  ::CloseHandle(s.beside_lock);
  DWORD code = STILL_ACTIVE;
  if (::WaitForSingleObject(s.beside_run, 30000) == WAIT_OBJECT_0) ::GetExitCodeProcess(s.beside_run, &code);
  log_line("beside", "-", static_cast<long>(code), false);
}

// The second run of FAILING_CALL_BESIDE, which waits for the lock this run
// takes for it, and so answers only once this run has ended. Wine now and
// then fails a start, or starts a process that never runs: such a second run
// is started again, a few times.
inline void start_beside() {
  Settings& s = settings;
  s.beside_lock = ::CreateFileA(s.beside, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  OVERLAPPED whole = {};
  if (s.beside_lock == INVALID_HANDLE_VALUE ||
      !::LockFileEx(s.beside_lock, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    return;
  }
  for (const char* name : {"FAILING_CALL", "FAILING_CALL_OCCURRENCE", "FAILING_CALL_ERROR", "FAILING_CALL_STOP",
                           "FAILING_CALL_BESIDE"}) {
    ::SetEnvironmentVariableA(name, nullptr);
  }
  char log[MAX_PATH + 16], program[MAX_PATH + 1], command[MAX_PATH + 3];
  std::snprintf(log, sizeof log, "%s.beside", s.log);
  ::SetEnvironmentVariableA("FAILING_CALL_LOG", log);
  const DWORD length = ::GetModuleFileNameA(nullptr, program, sizeof program);
  if (length == 0 || length >= sizeof program) return;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) ::Sleep(100);
    std::snprintf(command, sizeof command, "\"%s\"", program);
    PROCESS_INFORMATION started = {};
    if (!::CreateProcessA(program, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
      if (::GetLastError() == ERROR_INTERNAL_ERROR) continue;
      return;
    }
    ::CloseHandle(started.hThread);
    bool opened = false;
    for (int waited = 0; waited < 30000 && !opened; ++waited) {
      opened = file_holds(log, "GetFileType\t");
      if (!opened && ::WaitForSingleObject(started.hProcess, 1) != WAIT_TIMEOUT) break;
    }
    if (s.beside_run != nullptr) ::CloseHandle(s.beside_run);
    s.beside_run = started.hProcess;
    if (opened) break;
  }
  std::atexit(end_beside);
}

// Counts the call, and tells whether it is the one that fails (or that a
// stop comes in).
inline bool chosen(Kind kind) {
  wait_for_handler();
  Settings& s = read_settings();
  const bool chosen_call = ++s.seen[kind] == s.occurrence && s.kind == kind && (s.error != 0 || s.stop);
  if (chosen_call && s.beside[0] != '\0') start_beside();
  return chosen_call;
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

// Adds the line to the log; the last error and errno are left as the call
// set them.
inline void log_line(const char* name, const char* file, long result, bool failed) {
  const Settings& s = read_settings();
  if (s.log[0] == '\0' || s.stopped) return;
  const DWORD last_error = ::GetLastError();
  const int saved_errno = errno;
  char line[2 * MAX_PATH];
  const int length = std::snprintf(line, sizeof line, "%s\t%s\t%ld%s\n", name, file, result, failed ? "\tfailed" : "");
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

// The call's line.
inline void log(Kind kind, const char* file, long result, bool failed) { log_line(kind_names[kind], file, result, failed); }

// A stand-in for a call on a handle: the chosen call fails with the error
// set and returns `failure` without being made; any other is made. Logged
// with the handle's file, and as done unless it failed (GetFileType's
// FILE_TYPE_UNKNOWN may be an answer).
template <typename Result, typename Call>
Result on_handle(Kind kind, HANDLE handle, Result failure, Call call) {
  char file[MAX_PATH + 1];
  describe(handle, file);
  const bool failed = chosen(kind);
  Result result = failure;
  if (failed) {
    ::SetLastError(static_cast<DWORD>(settings.error));
  } else {
    result = call();
  }
  log(kind, file, kind == get_file_type ? !failed : result != failure, failed);
  return result;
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
  return failing_calls::on_handle(failing_calls::get_file_type, handle, DWORD{FILE_TYPE_UNKNOWN},
                                  [&] { return ::GetFileType(handle); });
}

inline BOOL GetFileInformationByHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information) {
  return failing_calls::on_handle(failing_calls::get_file_information, handle, BOOL{FALSE},
                                  [&] { return ::GetFileInformationByHandle(handle, information); });
}

inline BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method) {
  return failing_calls::on_handle(failing_calls::set_file_pointer, handle, BOOL{FALSE},
                                  [&] { return ::SetFilePointerEx(handle, distance, position, method); });
}

inline BOOL SetEndOfFile(HANDLE handle) {
  return failing_calls::on_handle(failing_calls::set_end_of_file, handle, BOOL{FALSE},
                                  [&] { return ::SetEndOfFile(handle); });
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
