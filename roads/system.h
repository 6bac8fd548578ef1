// What a run of roads asks of the operating system, behind one header: one
// implementation for POSIX systems (system_posix.cpp), chosen by the build.
// main.cpp's steps read the same whichever it is. Functions that can fail
// return 0 or the errno value that says why.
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
int open_output(const char* name, int& fd);

// True when the output open on `fd` is a regular file: only such a file is
// compared with the input, locked and emptied; a device or a FIFO is written
// as it is.
bool is_regular(int fd);

// True when the path `name` names the file open on `fd`. Looks `name` up
// without opening it; a missing file is not the same.
bool is_same_file(int fd, const char* name);

// Waits until no other run holds the output's lock, then takes it. A file
// system without locks is not an error: the run goes on without one.
void lock(int fd);

// Marks the output on `fd` as this run's and empties it: from here until
// `release`, a failure or a stop empties it again. When the emptying fails,
// nothing is held.
int hold_and_empty(int fd);
// The whole answer is in the output: nothing is emptied from here.
void release();
// Empties the held output, if any.
int empty_held();

// Opens `name` for reading.
int open_input(const char* name, int& fd);

int close(int fd);

}  // namespace roads::os
