// Written from brief/steps.h by `cmake -P tools/copy_layers.cmake`: change that file and run it, not this one.
// The steps of a run of haircut that the three programs take alike, each
// through the system layer (system.h), in this order:
//  1. Standard descriptors: a closed 0, 1 or 2 is opened on the null device
//     first, or the output would take its number and receive what is meant
//     for standard error. Stopping signals are caught from here.
//  2. Open the output without emptying it: an earlier answer, or the answer
//     another run is writing, stays whole until this run may replace it.
//     Names whose links lead to one path are refused before either is
//     opened. A chain of links to no file is followed to its end first, and
//     one that ends where the input's chain ends is refused with nothing
//     created.
//  3. Open the input, and refuse the same file: an output that is the input
//     under another name would be emptied before the input is read. The two
//     open files are compared, so the file checked is the very file read,
//     whatever the names lead to meanwhile; an input that cannot be opened is
//     compared by its name, and is the program's own matter after step 5.
//     Opening is not reading: no byte of the input is read before step 5. A
//     question the system cannot answer stops the run here, before anything
//     is emptied. Until step 5, a file this run created is left as it is on
//     every way out, a stop's included, and the line says so.
//  4. Lock: a run already writing into this folder finishes first.
//  5. Empty: from here the run holds the output, and every failure or stop
//     leaves it empty.
//  6. Read and answer: main.cpp opens the core on the files, the core runs.
//  7. Write, in the core; end() says what its run came to.
//  8. Close, which may report the last write's failure; the output is still
//     held until it has succeeded.
// Every failure goes through fail(), which empties a held output, or says
// what became of the file the run created, and says why in one line; from
// that line on no stop ends the run. A stopping signal does the same in the
// system layer.
#pragma once

#include "sink.h"  // Outcome

namespace haircut::steps {

// Says the line that `format` makes, after what became of the output. Only
// %s and %lld are read. The line is built in static storage and written with
// one system call, through no stream of the C library, so that it takes
// almost no stack and no memory: it is said under the tightest limits a run
// may start with. One run, one line: a stop from here on waits, and the exit
// drops it. Returns the exit status, 1, whether or not the line could be
// written.
__attribute__((format(printf, 1, 2))) int fail(const char* format, ...);

// fail() with "<what> <name>: <the error's text>".
int system_error(const char* what, const char* name, int error);

// fail() for an output that is the input.
int same_file();

// fail() for an input that breaks `condition`, with `reason` in brackets
// where it is not empty.
int refusal(const char* condition, const char* reason);

// The first argument decides, as GNU programs read theirs in order: --help
// or --version answers and exits; anything else is a usage error, found
// before any file is touched, so that a mistyped option cannot empty an
// answer. Returns the exit status.
int answer_argument(const char* argument);

// The files that start() leaves open.
struct Files {
  int output = -1;
  int input = -1;       // -1 where the input could not be opened:
  int input_error = 0;  // the errno value that says why
};

// Steps 1 to 5. 0 with the output open, or the exit status once the run's
// line is said.
int start(Files& files);

// After the core's run came to `outcome`, anything but refused (whose line
// is the program's own): the line of a failed read or write, or step 8 once
// the whole answer is written to `output`. The exit status.
int end(Outcome outcome, int read_error, int write_error, int output);

}  // namespace haircut::steps
