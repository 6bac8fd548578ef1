// Written from brief/system_windows.cpp by `cmake -P tools/copy_layers.cmake`: change that file and run it, not this one.
// roads' system layer on Windows. Descriptors are the C runtime's, in
// binary mode (text mode would turn LF into CR LF and stop reading at byte
// 26 on its own), over handles opened with CreateFile, so that the sharing,
// the lock and the file identity are Windows' own.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "system.h"
#include "text.h"

// The Windows calls whose failures a run must tell apart, under names of
// their own: the program makes them directly, and its failing-calls build
// for the tests (BATCHTOOLS_FAILING_CALLS, never installed) through the
// stand-ins of tests/failing_calls_windows.h, which can make one of them fail.
#ifdef BATCHTOOLS_FAILING_CALLS
#include "failing_calls_windows.h"
#else
namespace windows_calls {
using ::_close;
using ::CreateFileA;
using ::GetFileInformationByHandle;
using ::GetFileType;
using ::SetConsoleCtrlHandler;
using ::SetEndOfFile;
using ::SetFilePointerEx;
}  // namespace windows_calls
#endif

namespace roads::os {
namespace {

// The output's handle while this run holds it and its answer is not whole;
// null otherwise. What a failure or a console stop empties.
HANDLE volatile held = nullptr;
// The thread that runs main, which a console stop halts before it empties
// the output, so that no write of the answer can come after the emptying.
HANDLE main_thread = nullptr;
// Whether open_output created the output and the run does not hold it yet.
// The file has had its name from its creation, and is opened shared, so
// another run may have opened it and written into it meanwhile: it is never
// removed, and a run that ends before holding it says that it made it and
// did not write to it.
volatile LONG created = 0;
// Held by the main thread from asking for the output's file to recording it
// as created, and taken by a console stop before it halts that thread: a stop
// in between waits for the record, so that its line tells of every file the
// run made.
SRWLOCK creating = SRWLOCK_INIT;
// Set by defer_stops: a console stop from then on lets the run end as it
// would have.
volatile LONG stops_deferred = 0;

// The errno value for a Windows error, as the C runtime maps them, but a
// folder in a file's place, which Windows reports as access denied.
int error_number(DWORD error, const char* name = nullptr) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    case ERROR_ACCESS_DENIED: {
      const DWORD attributes = name != nullptr ? ::GetFileAttributesA(name) : INVALID_FILE_ATTRIBUTES;
      return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EISDIR : EACCES;
    }
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE: return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_INVALID_HANDLE: return EBADF;
  }
  return EIO;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// A descriptor over a new handle; 0, or the errno value. `made` tells
// whether the open made the file.
int open_handle(const char* name, DWORD access, DWORD disposition, int flags, int& fd, bool* made = nullptr) {
  fd = -1;
  const HANDLE file = windows_calls::CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                 nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return error_number(::GetLastError(), name);
  if (made != nullptr) *made = ::GetLastError() != ERROR_ALREADY_EXISTS;
  fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY);
  if (fd < 0) {
    const int error = errno;
    ::CloseHandle(file);
    return error;
  }
  return 0;
}

// Which file `handle` is: its volume and its index there.
int identify(HANDLE handle, FileId& file) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!windows_calls::GetFileInformationByHandle(handle, &information)) return error_number(::GetLastError());
  file.regular = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  file.device = information.dwVolumeSerialNumber;
  file.index = (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return 0;
}

// Opens `name`, following links, for its attributes and `access` alone, with
// no access to the data.
HANDLE open_attributes(const char* name, DWORD access) {
  return windows_calls::CreateFileA(name, FILE_READ_ATTRIBUTES | access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Empties the file with Windows calls alone, as the console handler must:
// the C runtime's locks may be held by the halted main thread.
bool empty(HANDLE file) {
  LARGE_INTEGER start = {};
  return windows_calls::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && windows_calls::SetEndOfFile(file);
}

// The console's stops, as a user names them.
const char* event_name(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return "Ctrl-C";
    case CTRL_BREAK_EVENT: return "Ctrl-Break";
    case CTRL_CLOSE_EVENT: return "closing the console";
    case CTRL_LOGOFF_EVENT: return "logging off";
    case CTRL_SHUTDOWN_EVENT: return "shutting down";
  }
  return "a console event";
}

// Runs on a thread of its own. It waits for a file being created to be
// recorded, halts the main thread (GetThreadContext returns once the halt has
// taken effect, after any write under way), empties the held output, says
// what became of it, and ends the run as Windows' own
// handler would. After defer_stops it lets the main thread run on to the
// run's end, and waits for that.
BOOL WINAPI stop(DWORD event) {
  ::AcquireSRWLockExclusive(&creating);
  const bool halted = main_thread != nullptr && ::SuspendThread(main_thread) != static_cast<DWORD>(-1);
  if (halted) {
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    ::GetThreadContext(main_thread, &context);
  }
  if (stops_deferred != 0) {
    if (halted) ::ResumeThread(main_thread);
    ::ReleaseSRWLockExclusive(&creating);
    ::Sleep(INFINITE);
  }
  const Undone undone = undo_output();
  Line<128> line;
  line.add("roads: stopped by ");
  line.add(event_name(event));
  line.add(stop_words(undone.result));
  line.end("\r\n");  // through the handle, with no text mode to add the CR
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line.text, static_cast<DWORD>(line.length), &written, nullptr);
  ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

}  // namespace

const char* const null_device = "NUL";

// The C runtime keeps descriptors 0, 1 and 2 for the standard handles even
// when there are none, so no file this run opens can take their numbers;
// a missing one is put on NUL all the same, so that writes to it succeed.
int open_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    const intptr_t handle = ::_get_osfhandle(fd);
    if (handle != -1 && handle != -2 && handle != 0) continue;
    const int opened = ::_open(null_device, (fd == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
    if (opened < 0) return errno;
    const bool moved = opened == fd || ::_dup2(opened, fd) == 0;
    const int error = errno;
    if (opened != fd) windows_calls::_close(opened);
    if (!moved) return error;
  }
  return 0;
}

// Ctrl-C, Ctrl-Break and closing the console. A process started with Ctrl-C
// ignored (SetConsoleCtrlHandler(NULL, TRUE) in its parent) gets no Ctrl-C
// event at all, so what the caller ignored stays ignored.
void catch_stops() {
  ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &main_thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  windows_calls::SetConsoleCtrlHandler(stop, TRUE);
}

void defer_stops() { stops_deferred = 1; }

// CreateFile follows a chain of links itself, and creates the file at its
// end: one that is the input is refused by the same-file check, and left.
Opened open_output(const char* name, const char* input, int& fd) {
  (void)input;
  bool made = false;
  ::AcquireSRWLockExclusive(&creating);
  const int error = open_handle(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_ALWAYS, _O_WRONLY, fd, &made);
  if (error == 0 && made) created = 1;
  ::ReleaseSRWLockExclusive(&creating);
  if (error != 0) return {Opened::not_created, error};
  return {};
}

// With Windows calls alone, for the console handler too. A created file is
// never removed (see `created`): its record only goes.
Undone undo_output() {
  Undone undone;
  if (created != 0) undone.result = Undone::created_left;
  created = 0;
  if (held != nullptr) undone = empty(held) ? Undone{Undone::emptied, 0} : Undone{Undone::not_emptied, error_number(::GetLastError())};
  return undone;
}

// GetFileType answers FILE_TYPE_UNKNOWN both for a handle of no known type
// and when it fails; only the last error tells them apart.
int examine(int fd, FileId& file) {
  const HANDLE handle = handle_of(fd);
  file = FileId{};
  ::SetLastError(NO_ERROR);
  const DWORD type = windows_calls::GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return error_number(::GetLastError());
  return type == FILE_TYPE_DISK ? identify(handle, file) : 0;
}

int is_same_file(const FileId& file, const char* name, bool& same) {
  same = false;
  const HANDLE input = open_attributes(name, 0);
  if (input == INVALID_HANDLE_VALUE) {
    // A name that leads to no file cannot be the output; any other failure
    // cannot tell.
    const int error = error_number(::GetLastError(), name);
    return error == ENOENT || error == ELOOP ? 0 : error;
  }
  FileId found;
  const int error = identify(input, found);
  ::CloseHandle(input);
  same = error == 0 && found.device == file.device && found.index == file.index;
  return error;
}

// An exclusive lock on the whole file, waited for. Windows' locks are
// mandatory: while a run holds it, other programs can neither read nor write
// the output.
void lock(int fd) {
  OVERLAPPED whole = {};
  ::LockFileEx(handle_of(fd), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
}

// The output is held on `fd`'s own handle: a second one is taken only to
// close the first (close_output).
int hold_and_empty(int fd) {
  held = handle_of(fd);
  created = 0;
  if (empty(held)) return 0;
  const int error = error_number(::GetLastError());
  held = nullptr;
  return error;
}

// The second handle is never closed: the end of the run closes it.
int close_output(int fd) {
  if (held != nullptr) {
    const HANDLE process = ::GetCurrentProcess();
    HANDLE second = nullptr;
    if (!::DuplicateHandle(process, held, process, &second, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      return error_number(::GetLastError());
    }
    held = second;
  }
  return close_file(fd);
}

void release() { held = nullptr; }

int open_input(const char* name, int& fd) { return open_handle(name, GENERIC_READ, OPEN_EXISTING, _O_RDONLY, fd); }

int close_file(int fd) { return windows_calls::_close(fd) == 0 ? 0 : errno; }

// In the descriptor's own mode: standard error and standard output are in
// text mode, so each line ends in CR LF, as in every console program.
int write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const unsigned chunk = length < 0x40000000 ? static_cast<unsigned>(length) : 0x40000000u;
    const int written = ::_write(fd, bytes, chunk);
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace roads::os
