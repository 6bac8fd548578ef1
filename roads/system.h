// What a run of roads asks of the operating system, behind one header: one
// implementation for POSIX systems (system_posix.cpp) and one for Windows
// (system_windows.cpp), chosen by the build.
// main.cpp's steps read the same whichever it is. Functions that can fail
// return 0 or the errno value that says why. A question about a file has
// three answers: yes, no, and cannot tell; the answer comes back through a
// parameter, so that a failure is never read as "no".
#pragma once

namespace roads::os {

// What standard descriptors that were closed are opened on.
extern const char* const null_device;

// Opens the null device on each of the standard descriptors 0, 1 and 2 that
// is closed, so that no file the run opens later becomes one of them.
int open_standard_streams();

// From here on, a signal that ends the run empties the held output, says so
// in one line on standard error, and ends the run as it would have. A signal
// that the caller ignored stays ignored.
void catch_stops();

// Opens `name` for writing, creating it when missing, without emptying it.
// `created` tells whether this run made the file, as `name` or at the end of
// the symbolic link `name` is.
int open_output(const char* name, int& fd, bool& created);

// What the run asks of a file: whether it is a regular file (only such an
// output is compared with the input, locked and emptied; a device or a FIFO
// is written as it is), and which file it is.
struct FileId {
  bool regular = false;
  unsigned long long device = 0, index = 0;
};

// Examines the file open on `fd`.
int examine(int fd, FileId& file);

// Whether the path `name` names `file`. Looks `name` up without opening its
// data; a missing file is not the same.
int is_same_file(const FileId& file, const char* name, bool& same);

// Removes the file that open_output created, `file`, found as `name` or as
// the target of the symbolic link `name`: a refused run leaves every name as
// it found it. Anything else under those names is left alone.
void remove_created(const FileId& file, const char* name);

// Waits until no other run holds the output's lock, then takes it. A file
// system without locks is not an error: the run goes on without one.
void lock(int fd);

// Marks the output on `fd` as this run's and empties it: from here until
// `release`, a failure or a stop empties it again. The layer keeps a second
// descriptor of the output to the end of the run, so that it can still empty
// it after `fd` is closed, by a close that failed. When the emptying fails,
// nothing is held.
int hold_and_empty(int fd);
// The whole answer is in the output and closed: nothing is emptied from here.
void release();
// Empties the held output, if any.
int empty_held();

// Opens `name` for reading.
int open_input(const char* name, int& fd);

int close(int fd);

}  // namespace roads::os
