// The harness on Windows: CreateProcess with the standard handles given (or
// none), WaitForSingleObject with the deadline, share modes, LockFileEx and
// hard links. The programs' standard error and output are in text mode, so
// their lines end in CR LF; they are read back with LF alone, and a line
// end without its CR shows as "<LF without CR>".
#include "harness.h"
#include "harness_output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace harness {
namespace {

// GoogleTest's list of tests is read by CMake, which splits lines at LF
// alone: the test program's standard output is binary.
[[maybe_unused]] const int binary_standard_output = ::_setmode(::_fileno(stdout), _O_BINARY);

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": Windows error " + std::to_string(::GetLastError()));
}

std::string text_lines(const std::string& bytes) {
  std::string lines;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) lines += "<LF without CR>";
    lines += bytes[i];
  }
  return lines;
}

const DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// `bytes`, then zero bytes, then `end`: `size` bytes in all when that is
// more than the two. The file is sparse where the file system can, so that
// the zero bytes are a hole and a gigabyte of them is cheap.
void write_file(const std::string& path, const std::string& bytes, std::uint64_t size, const std::string& end = "") {
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, share_all, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  check(file != INVALID_HANDLE_VALUE, "create " + path);
  const auto write_all = [&](const std::string& part) {
    std::size_t done = 0;
    while (done < part.size()) {
      const std::size_t left = part.size() - done;
      DWORD written = 0;
      const DWORD piece = left < (1u << 30) ? static_cast<DWORD>(left) : (1u << 30);
      check(::WriteFile(file, part.data() + done, piece, &written, nullptr) && written > 0, "write " + path);
      done += written;
    }
  };
  write_all(bytes);
  if (size > bytes.size() + end.size()) {
    DWORD returned = 0;
    ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size - end.size());
    check(::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(file), "extend " + path);
  }
  write_all(end);
  ::CloseHandle(file);
}

// A fresh folder: `root` holds the program's standard streams, `work` is its
// current directory.
struct Folder {
  std::string root, work;
};

Folder make_folder() {
  static unsigned made = 0;
  char temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathA(sizeof temp, temp);
  check(length > 0 && length < sizeof temp, "GetTempPath");
  Folder folder;
  for (;;) {
    folder.root = std::string(temp) + "blackbox-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++made);
    if (::CreateDirectoryA(folder.root.c_str(), nullptr)) break;
    check(::GetLastError() == ERROR_ALREADY_EXISTS, "create " + folder.root);
  }
  folder.work = folder.root + "\\work";
  check(::CreateDirectoryA(folder.work.c_str(), nullptr), "create " + folder.work);
  return folder;
}

void remove_folder(const Folder& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder.root, ignored);
}

// Gives the file the modification time `seconds` (since 1970); false when it
// does not keep it.
bool set_time(const std::string& path, std::int64_t seconds) {
  const HANDLE file = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES, share_all, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // A FILETIME counts tenths of microseconds from 1601.
  const std::uint64_t ticks = (static_cast<std::uint64_t>(seconds) + 11644473600u) * 10000000u;
  FILETIME time = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}, kept = {};
  const bool held = ::SetFileTime(file, nullptr, &time, &time) && ::GetFileTime(file, nullptr, nullptr, &kept) &&
                    kept.dwLowDateTime == time.dwLowDateTime && kept.dwHighDateTime == time.dwHighDateTime;
  ::CloseHandle(file);
  return held;
}

// Whether a file extended by 64 MiB in the temporary folder keeps its zero
// bytes as a hole, taking (next to) no room on the disk. The room it takes
// is the smaller of two figures: Windows gives a sparse file's in both,
// Wine only in its allocation size (its compressed size is the file's).
bool holes_stay_holes() {
  static const bool stay = [] {
    const Folder folder = make_folder();
    const std::string path = folder.work + "\\extended";
    write_file(path, "", std::uint64_t{64} << 20);
    ULARGE_INTEGER compressed = {};
    ::SetLastError(NO_ERROR);
    compressed.LowPart = ::GetCompressedFileSizeA(path.c_str(), &compressed.HighPart);
    if (compressed.LowPart == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) compressed.QuadPart = ~0ull;
    FILE_STANDARD_INFO standard = {};
    const HANDLE file = ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool known = file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    const std::uint64_t allocated = known ? static_cast<std::uint64_t>(standard.AllocationSize.QuadPart) : ~0ull;
    remove_folder(folder);
    return (compressed.QuadPart < allocated ? compressed.QuadPart : allocated) < (1u << 20);
  }();
  return stay;
}

std::wstring widen(const std::string& text) {
  std::wstring wide;
  for (const char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

// The program's path as Windows names it. Under Wine a Linux path (a build
// made on Linux) is turned into its drive path.
std::wstring windows_path(const std::string& path) {
  if (!path.empty() && path[0] == '/') {
    using Convert = WCHAR*(CDECL*)(const char*);
    const auto found = ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name");
    if (found != nullptr) {
      const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void (*)()>(found));
      if (WCHAR* dos = convert(path.c_str())) {
        std::wstring result(dos);
        ::HeapFree(::GetProcessHeap(), 0, dos);
        return result;
      }
    }
  }
  std::wstring result = widen(path);
  for (wchar_t& c : result) c = c == L'/' ? L'\\' : c;
  return result;
}

// One word of a command line, quoted as the C runtime splits them.
std::wstring quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    result += c;
  }
  result.append(2 * backslashes, L'\\');
  return result + L"\"";
}

struct Process {
  HANDLE process = nullptr;
  DWORD id = 0;
};

// The test's environment with the setup's variables added, as CreateProcess
// takes it: each NAME=value ended by a zero, and a zero after the last;
// "@log" in a value stands for `log_path`. Empty: the test's own.
std::wstring environment_block(const Setup& setup, const std::string& log_path) {
  std::wstring block;
  if (setup.environment.empty()) return block;
  wchar_t* own = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    block.append(entry, std::wcslen(entry) + 1);
  }
  ::FreeEnvironmentStringsW(own);
  for (std::string variable : setup.environment) {
    const std::size_t at = variable.find("@log");
    if (at != std::string::npos) variable.replace(at, 4, log_path);
    block += widen(variable);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// Starts `program` in the folder with the setup's arguments and
// environment; its standard streams go to files named after `tag` in the
// root, but those the setup closes, which it gets no handle for, and so does
// the log that "@log" names.
Process start(const std::string& program, const Folder& folder, const Setup& setup, const std::string& tag,
              DWORD flags = 0) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  const std::string err_path = folder.root + "\\" + tag + ".stderr";
  const std::string out_path = folder.root + "\\" + tag + ".stdout";
  const HANDLE err = ::CreateFileA(err_path.c_str(), GENERIC_WRITE, share_all, &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE out = ::CreateFileA(out_path.c_str(), GENERIC_WRITE, share_all, &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE null = ::CreateFileA("NUL", GENERIC_READ, share_all, &inherited, OPEN_EXISTING, 0, nullptr);
  check(err != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && null != INVALID_HANDLE_VALUE, "standard streams");

  const std::wstring path = windows_path(program);
  std::wstring command = quoted(path);
  for (const std::string& word : setup.args) command += L" " + quoted(widen(word));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = (setup.closed_descriptors & 1u) ? nullptr : null;
  startup.hStdOutput = (setup.closed_descriptors & 2u) ? nullptr : out;
  startup.hStdError = (setup.closed_descriptors & 4u) ? nullptr : err;
  PROCESS_INFORMATION information = {};
  const std::wstring work = widen(folder.work);
  std::wstring environment = environment_block(setup, folder.root + "\\" + tag + ".log");
  if (!environment.empty()) flags |= CREATE_UNICODE_ENVIRONMENT;
  // Wine on a busy machine now and then fails a start with an internal
  // error: the new process could not map its shared user data ("failed to
  // map the shared user data: c0000018", Wine says on standard error, even
  // with its messages off). One that cannot start fails every time.
  bool started = false;
  DWORD error = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(100);
    started = ::CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, flags,
                               environment.empty() ? nullptr : environment.data(), work.c_str(), &startup, &information);
    error = ::GetLastError();
    if (!started && error != ERROR_INTERNAL_ERROR) break;
  }
  ::CloseHandle(err);
  ::CloseHandle(out);
  ::CloseHandle(null);
  ::SetLastError(error);
  check(started, "start " + program);
  ::CloseHandle(information.hThread);
  return {information.hProcess, information.dwProcessId};
}

using Clock = std::chrono::steady_clock;

Clock::time_point deadline() { return Clock::now() + std::chrono::seconds(deadline_seconds); }

// A start may also succeed while the program never runs: Wine's loader ends
// the process with its status when a DLL fails to load or to initialise,
// and a process whose Wine side dies ends with status 0 and no trace. The
// programs always leave one: they create their output file before anything
// can fail, say why on standard error when they fail, and --help and
// --version write to standard output. A run that shows no sign of the
// program is started again, a few times; then it fails as not started.
constexpr int start_attempts = 5;

// Why the ended run shows that the program never ran; empty when it ran.
// `silence_shows`: a run of the program would have left a trace that this
// one did not have to be told apart by (no output file stood there before,
// and none is there now; or the run could not end on its own).
std::string not_started(const Run& run, bool silence_shows) {
  switch (static_cast<DWORD>(run.status)) {
    case 0xC0000018: return "status 0xC0000018 (STATUS_CONFLICTING_ADDRESSES), the loader's";
    case 0xC000007B: return "status 0xC000007B (STATUS_INVALID_IMAGE_FORMAT), the loader's";
    case 0xC0000135: return "status 0xC0000135 (STATUS_DLL_NOT_FOUND), the loader's";
    case 0xC0000138: return "status 0xC0000138 (STATUS_ORDINAL_NOT_FOUND), the loader's";
    case 0xC0000139: return "status 0xC0000139 (STATUS_ENTRYPOINT_NOT_FOUND), the loader's";
    case 0xC0000142: return "status 0xC0000142 (STATUS_DLL_INIT_FAILED), the loader's";
  }
  if (silence_shows && (run.status == 0 || run.status == 1) && run.error.empty() && run.standard_output.empty()) {
    return "status " + std::to_string(run.status) + " and no trace: no output file, nothing on standard output or error";
  }
  return "";
}

// Throws, saying why, once the last start has shown no sign of the program.
void expect_started(const std::string& program, const std::string& why, int attempt) {
  if (!why.empty() && attempt == start_attempts) {
    throw std::runtime_error("the program did not start: " + program + " ended with " + why + ", on each of " +
                             std::to_string(start_attempts) + " starts");
  }
  if (!why.empty()) ::Sleep(100);
}

// Waits for the program until `until`, and ends it there unless told not
// to. True once it has ended.
bool finish(Process& process, Run& result, Clock::time_point until, bool kill_at_deadline = true) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  DWORD waited = ::WaitForSingleObject(process.process, left > 0 ? static_cast<DWORD>(left) : 0);
  if (waited == WAIT_TIMEOUT) {
    if (!kill_at_deadline) return false;
    ::TerminateProcess(process.process, 255);
    waited = ::WaitForSingleObject(process.process, INFINITE);
    result.timed_out = true;
  }
  check(waited == WAIT_OBJECT_0, "wait");
  DWORD code = 0;
  check(::GetExitCodeProcess(process.process, &code), "exit code");
  result.status = static_cast<int>(code);
  result.signal = 0;
  ::CloseHandle(process.process);
  process.process = nullptr;
  return true;
}

// An input that the setup extended is not read back.
void collect(const Folder& folder, const std::string& name, const std::string& tag, Run& result, bool read_input = true) {
  const std::string out_path = folder.work + "\\" + name + ".out";
  const std::string in_path = folder.work + "\\" + name + ".in";
  const DWORD out_attributes = ::GetFileAttributesA(out_path.c_str());
  if (out_attributes != INVALID_FILE_ATTRIBUTES && (out_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    result.output = read_file(out_path, &result.output_exists);
  }
  std::error_code no_link;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(out_path, no_link))) {
    result.output_link = std::filesystem::read_symlink(out_path, no_link).string();
  }
  const DWORD in_attributes = ::GetFileAttributesA(in_path.c_str());
  result.input_exists = in_attributes != INVALID_FILE_ATTRIBUTES;
  if (read_input && in_attributes != INVALID_FILE_ATTRIBUTES && (in_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    result.input = read_file(in_path);
  }
  result.error = text_lines(read_file(folder.root + "\\" + tag + ".stderr"));
  result.standard_output = text_lines(read_file(folder.root + "\\" + tag + ".stdout"));
  result.log = read_file(folder.root + "\\" + tag + ".log");
}

// The file's identity: volume and index.
std::string identity(const std::string& path) {
  const HANDLE file = ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = ::GetFileInformationByHandle(file, &information);
  ::CloseHandle(file);
  if (!known) return "";
  return std::to_string(information.dwVolumeSerialNumber) + ":" + std::to_string(information.nFileIndexHigh) + ":" +
         std::to_string(information.nFileIndexLow);
}

// Whether symbolic links can be made here and lead to their target: Windows
// allows them only with a privilege or in Developer Mode, and Wine makes a
// plain empty file in their place.
bool symbolic_links_work() {
  static const bool work = [] {
    const Folder folder = make_folder();
    const std::string target = folder.work + "\\target", link = folder.work + "\\link";
    write_file(target, "x", 0);
    const bool made = ::CreateSymbolicLinkA(link.c_str(), "target", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
    const bool leads = made && identity(link) == identity(target);
    remove_folder(folder);
    return leads;
  }();
  return work;
}

// An exclusive lock on the whole file, as the programs take it.
void lock_whole(HANDLE file) {
  OVERLAPPED whole = {};
  check(::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole), "LockFileEx");
}

// The bytes of an input file that the setup makes, and the size it extends
// it to; 0 where it extends none.
struct InputFile {
  bool made = false;
  std::string bytes;
  std::uint64_t size = 0;
  std::string end;
};
InputFile input_file(const Input& input) {
  if (const auto* bytes = std::get_if<std::string>(&input)) return {true, *bytes, 0, ""};
  if (const auto* extended = std::get_if<ExtendedInput>(&input)) return {true, extended->bytes, extended->size, extended->end};
  if (const auto* held = std::get_if<HeldUnshared>(&input)) return {true, held->bytes, 0, ""};
  return {};
}

// This system's calls for prepare_output.
const FileCalls file_calls = {
    check,
    [](const std::string& path, const std::string& bytes, std::uint64_t size) { write_file(path, bytes, size); },
    set_time,
    [](const std::string& path) { return ::CreateDirectoryA(path.c_str(), nullptr) != 0; },
    [](const std::string& target, const std::string& path, bool to_folder) {
      const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (to_folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
      return ::CreateSymbolicLinkA(path.c_str(), target.c_str(), flags) != 0;
    },
    [](const std::string& existing, const std::string& path) {
      return ::CreateHardLinkA(path.c_str(), existing.c_str(), nullptr) != 0;
    },
    [](const std::string& from, const std::string& to) { return ::MoveFileA(from.c_str(), to.c_str()) != 0; },
    '\\',
};

}  // namespace

std::string unsupported(const Setup& setup) {
  if (std::holds_alternative<FifoInput>(setup.input) || std::holds_alternative<UnwrittenFifo>(setup.input)) {
    return "Windows has no FIFOs: its named pipes live apart from the file system, so no file name can be one";
  }
  if (std::holds_alternative<SymlinkLoop>(setup.input)) {
    return "Windows reports a link to itself as no POSIX error; an input held without sharing stands in "
           "for one that cannot be opened";
  }
  const OutputSlot* slot = std::get_if<OutputSlot>(&setup.output);
  switch (slot ? *slot : OutputSlot::absent) {
    case OutputSlot::absent:
    case OutputSlot::directory:
    case OutputSlot::hard_link_to_input: break;
    case OutputSlot::full_disk: return "Windows has no device that is always full, like /dev/full";
    case OutputSlot::symlink_to_input:
    case OutputSlot::link_through_folder:
      if (!symbolic_links_work()) {
        return "no symbolic links here: Windows makes them only with a privilege or in Developer Mode, and Wine "
               "makes a plain file instead";
      }
      break;
    case OutputSlot::bind_mount_of_input: return "Windows has no bind mounts";
    case OutputSlot::two_file_systems: return "two tmpfs file systems are mounted for a run on Linux only";
    case OutputSlot::chain_to_input:
    case OutputSlot::link_into_folder:
    case OutputSlot::shares_missing_target:
    case OutputSlot::shares_input: return "chains of symbolic links are set up on POSIX systems only";
  }
  const Intervention& i = setup.intervention;
  if (setup.ignore_sigpipe || setup.ignored_signal != 0 || std::holds_alternative<SignalWhenWaiting>(i) ||
      std::holds_alternative<SignalAfterFirstWrite>(i)) {
    return "Windows has no signals (and no ptrace); console stops are tested apart, on real Windows";
  }
  if (!std::holds_alternative<std::monostate>(i) || setup.limits.no_queued_signals) {
    return "the system-call tracer (strace, ptrace) is Linux's: Windows' calls are not traced here";
  }
  if (setup.limits.file_size != 0) return "Windows has no file-size limit for a process";
  if (setup.limits.address_space != 0) return "Windows has no address-space limit for a process";
  if (setup.limits.stack != 0) return "Windows sets a program's stack in its executable, not by a limit";
  if (setup.limits.open_files != 0) return "Windows has no limit on a process's open files to set";
  if (setup.caller_lock != CallerLock::none) {
    return "Windows has one kind of file lock, LockFileEx, which the runs take themselves: a caller's lock on "
           "the output makes a run wait, and one on the input makes its reads fail";
  }
  const InputFile input = input_file(setup.input);
  const OldOutput* old = std::get_if<OldOutput>(&setup.output);
  const bool extended = input.size > input.bytes.size() || (old && old->size > old->bytes.size());
  if (extended && !holes_stay_holes()) {
    return "the temporary folder's file system allocates the zero bytes that extend a file (no sparse files), "
           "so an extended file would be written out in full";
  }
  return "";
}

bool under_wine() {
  return ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

std::string emulator() { return ""; }

Run run(const std::string& program, const std::string& name, const Setup& setup) {
  const std::string why = unsupported(setup);
  if (!why.empty()) throw std::runtime_error(why);
  const Folder folder = make_folder();
  const std::string in_path = folder.work + "\\" + name + ".in";
  const std::string out_path = folder.work + "\\" + name + ".out";

  const InputFile input = input_file(setup.input);
  if (input.made) write_file(in_path, input.bytes, input.size, input.end);
  HANDLE held_input = INVALID_HANDLE_VALUE;
  if (std::holds_alternative<HeldUnshared>(setup.input)) {
    held_input = ::CreateFileA(in_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(held_input != INVALID_HANDLE_VALUE, "hold " + in_path);
  }
  prepare_output(setup.output, folder.work, name, file_calls);

  Run result;
  for (int attempt = 1;; ++attempt) {
    result = Run{};
    Process process = start(program, folder, setup, "run");
    finish(process, result, deadline());
    collect(folder, name, "run", result, false);
    const bool absent = is_slot(setup.output, OutputSlot::absent);
    const std::string unstarted = not_started(result, absent && !result.output_exists);
    expect_started(program, unstarted, attempt);
    if (unstarted.empty()) break;
  }
  if (held_input != INVALID_HANDLE_VALUE) ::CloseHandle(held_input);
  collect(folder, name, "run", result, input.size <= input.bytes.size());
  remove_folder(folder);
  return result;
}

TwoRuns run_two_at_once(const std::string& program, const std::string& name, const std::string& first_input,
                        const std::string& second_input, const Setup& second_setup, int stop_second) {
  if (stop_second != 0) throw std::runtime_error("Windows has no signals to stop a run with");
  const Folder folder = make_folder();
  const std::string in_path = folder.work + "\\" + name + ".in";
  const std::string out_path = folder.work + "\\" + name + ".out";
  write_file(in_path, second_input, 0);

  // The first run's hold: the lock, and a part of its answer.
  TwoRuns runs;
  const HANDLE first = ::CreateFileA(out_path.c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  check(first != INVALID_HANDLE_VALUE, "create " + out_path);
  lock_whole(first);
  DWORD written = 0;
  check(::WriteFile(first, first_input.data(), static_cast<DWORD>(first_input.size()), &written, nullptr), "write");

  // The second run may not finish, nor touch the file, while the output is
  // held; give it time to show whether it does. One that ends without a
  // word never ran.
  Process second;
  bool second_ended = false;
  for (int attempt = 1;; ++attempt) {
    runs.second = Run{};
    second = start(program, folder, second_setup, "second");
    second_ended = finish(second, runs.second, Clock::now() + std::chrono::milliseconds(300), false);
    if (!second_ended) break;
    collect(folder, name, "second", runs.second);
    const std::string unstarted = not_started(runs.second, true);
    expect_started(program, unstarted, attempt);
    if (unstarted.empty()) break;
  }
  EXPECT_FALSE(second_ended) << "the second run ended while the output's lock was held";
  LARGE_INTEGER size = {};
  check(::GetFileSizeEx(first, &size), "size");
  EXPECT_EQ(static_cast<std::uint64_t>(size.QuadPart), first_input.size()) << "the second run changed the held output";
  OVERLAPPED whole = {};
  ::UnlockFileEx(first, 0, MAXDWORD, MAXDWORD, &whole);
  ::CloseHandle(first);
  runs.first.status = 0;
  if (!second_ended) finish(second, runs.second, deadline());
  collect(folder, name, "second", runs.second);
  runs.first.output = runs.second.output;
  runs.first.output_exists = runs.second.output_exists;
  runs.output = runs.second.output;
  remove_folder(folder);
  return runs;
}

Run run_stopped_from_console(const std::string& program, const std::string& name, const Setup& setup, bool while_locked,
                             bool& sent) {
  const Folder folder = make_folder();
  const std::string in_path = folder.work + "\\" + name + ".in";
  const std::string out_path = folder.work + "\\" + name + ".out";
  const InputFile input = input_file(setup.input);
  if (input.made) write_file(in_path, input.bytes, input.size);
  EXPECT_FALSE(old_output_bytes(setup.output).empty()) << "the old output shows what the run emptied";
  write_file(out_path, old_output_bytes(setup.output), 0);
  HANDLE holder = INVALID_HANDLE_VALUE;
  if (while_locked) {
    holder = ::CreateFileA(out_path.c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    check(holder != INVALID_HANDLE_VALUE, "open " + out_path);
    lock_whole(holder);
  }

  Run result;
  Process process = start(program, folder, setup, "run", CREATE_NEW_PROCESS_GROUP);
  const Clock::time_point until = deadline();
  if (while_locked) {
    ::Sleep(300);
  } else {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    while (Clock::now() < until && ::GetFileAttributesExA(out_path.c_str(), GetFileExInfoStandard, &data) &&
           (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0)) {
      ::Sleep(1);
    }
  }
  sent = ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.id) != 0;
  if (!sent) ::TerminateProcess(process.process, 255);
  finish(process, result, until);
  if (holder != INVALID_HANDLE_VALUE) {
    OVERLAPPED whole = {};
    ::UnlockFileEx(holder, 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(holder);
  }
  collect(folder, name, "run", result, input.size <= input.bytes.size());
  remove_folder(folder);
  return result;
}

}  // namespace harness
