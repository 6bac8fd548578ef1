// Written from brief/system.h by `cmake -P tools/copy_layers.cmake`: change that file and run it, not this one.
// What a run of roads asks of the operating system, behind one header: one
// implementation for POSIX systems (system_posix.cpp) and one for Windows
// (system_windows.cpp), chosen by the build.
// The run's steps (steps.cpp) read the same whichever it is. Functions that can fail
// return 0 or the errno value that says why (open_output, which has more to
// tell, its Opened). A question about a file has
// three answers: yes, no, and cannot tell; the answer comes back through a
// parameter, so that a failure is never read as "no".
#pragma once

#include <cstddef>

namespace roads::os {

// What standard descriptors that were closed are opened on.
extern const char* const null_device;

// Opens the null device on each of the standard descriptors 0, 1 and 2 that
// is closed, so that no file the run opens later becomes one of them.
int open_standard_streams();

// From here on, a signal that ends the run undoes the output (undo_output),
// says what became of it in one line on standard error, and ends the run as
// it would have. A signal that the caller ignored stays ignored.
void catch_stops();
// From here to the end of the run, stopping signals wait and end it no
// more: the line that is being said is the run's only one.
void defer_stops();

// What open_output found.
struct Opened {
  enum Result {
    opened,            // `fd` is open on the output
    is_input,          // the output's name leads to the input: nothing opened or created
    input_unexamined,  // a question about the input could not be answered (`error`): nothing created
    not_created,       // the output could not be opened or created (`error`)
  };
  Result result = opened;
  int error = 0;  // the errno value of input_unexamined and not_created
};

// Opens `name` for writing, creating it when missing, without emptying it.
// Where `name` and `input` lead through their links to one path, whatever
// the folders on it are at the time, nothing is opened (POSIX systems).
// Where `name` is a symbolic link, or a chain of them, to no file, the chain
// is followed to its end and the file created there, unless it ends where
// the input's own chain ends. A file this run created is recorded until
// hold_and_empty, so that every way out (a failure, a refusal, a stop:
// undo_output) says that it is left.
Opened open_output(const char* name, const char* input, int& fd);
// What undo_output did with the output, for the run's one line.
struct Undone {
  enum Result {
    nothing,       // no output held, and no file created
    emptied,       // the held output is empty
    not_emptied,   // the held output could not be emptied: `error`
    created_left,  // the file open_output created is left as it is, unwritten by this run
  };
  Result result = nothing;
  int error = 0;  // the errno value of not_emptied
};

// Undoes the output on a way out before the answer is whole: empties the
// held output (hold_and_empty), or tells that the file open_output created
// is left, if it has not been kept. A created file is never removed: it has
// had its name from its creation, so another run may have opened it and
// written its answer into it, and no check before a removal can rule that
// out. Fit for the stop handlers: async-signal-safe on POSIX systems,
// Windows calls alone on Windows.
Undone undo_output();

// What a stop's line says of the output after "stopped by <stop>", as both
// stop handlers say it: the words alone, as a handler cannot look up an
// error's text. Of a created file the run knows only that it made it and
// wrote nothing into it.
inline const char* stop_words(Undone::Result result) {
  switch (result) {
    case Undone::emptied: return "; roads.out left empty";
    case Undone::not_emptied: return "; cannot empty roads.out";
    case Undone::created_left: return "; this run created roads.out and did not write to it";
    case Undone::nothing: break;
  }
  return "";
}

// Writes all `length` bytes to `fd`, a write cut short continued and one
// interrupted made again; 0, or the errno value. For the run's lines, which
// go out through no stream of the C library.
int write_all(int fd, const char* bytes, std::size_t length);

// What the run asks of a file: whether it is a regular file (only such an
// output is compared with the input, locked and emptied; a device or a FIFO
// is written as it is), and which file it is.
struct FileId {
  bool regular = false;
  unsigned long long device = 0, index = 0;
};
int examine(int fd, FileId& file);

// Whether the path `name` names `file`: the check for an input that could
// not be opened, whose name is all there is to compare. Looks `name` up
// without opening its data; a missing file is not the same.
int is_same_file(const FileId& file, const char* name, bool& same);

// Waits until no other run holds the output's lock, then takes it. A file
// system without locks is not an error: the run goes on without one.
void lock(int fd);

// Marks the output on `fd` as this run's and empties it: from here until
// `release`, a failure or a stop empties it again, and a file open_output
// created is the run's output. When the emptying fails, nothing is held.
int hold_and_empty(int fd);
// Closes the output, which may report the last write's failure. A held
// output is first held on a second descriptor, kept to the end of the run,
// so that it can still be emptied after a close that failed; the run needs
// no descriptor for it before the input's is free.
int close_output(int fd);
// The whole answer is in the output and closed: nothing is emptied from here.
void release();

int open_input(const char* name, int& fd);
int close_file(int fd);

}  // namespace roads::os
