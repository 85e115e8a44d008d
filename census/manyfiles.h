// A run over a list of files (--files0-from=F): every file named in the list
// is counted as the one input of a run is, with the same options, and its
// figures are written as one line (the text form, with a heading and a
// total line) or one JSON document on one line (JSON Lines), in the list's
// order.
//
// Small files are counted whole by worker threads, one file at a time each,
// with their own buffers, through the one census of a file; a large regular
// file, and a FIFO, device or socket, is counted by the main thread in its
// turn (a large file on the range workers). What this module holds is the
// window of jobs and their order. Finished results wait in a
// window of at most ResultsPerWorker a worker, so memory stays the same
// whatever the length of the list. Workers never write, never end the
// program and never touch the terminal: a failure comes back as a value,
// and the main thread reports it and goes on. Only whole lines or whole
// documents are ever written, so a run ended by Ctrl-C leaves no line cut.
#pragma once

#include <string>

#include "platform/files.h"

namespace census {

inline constexpr int ResultsPerWorker = 4;

struct FileListRun {
  int ListFd = 0;
  bool Json = false;
  int OutFd = platform::StandardOutput;  // the lines or documents
  int ErrFd = platform::StandardError;   // one line for each file that could not be counted
};

// Counts every file of the list with OptionFlags and Parallel; returns the
// exit code: 0 when every file was counted, otherwise the error code of the
// first that was not. A failure to write the output is fatal; Ctrl-C ends
// the program.
int RunFileList(const FileListRun& run);

// RunFileList over the list of that name ("-": standard input) to standard
// output. A list that cannot be opened is a fatal error.
int RunFileListNamed(const std::string& listName, bool json);

}  // namespace census
