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

#include <span>
#include <string>

#include "platform/files.h"

namespace census {

inline constexpr int ResultsPerWorker = 4;

struct CheckSettings;

struct FileListRun {
  int ListFd = 0;  // -1: the names of Names
  bool Json = false;
  int OutFd = platform::StandardOutput;  // the lines or documents
  int ErrFd = platform::StandardError;   // one line for each file that could not be counted
  std::span<const std::string> Names{};
  const CheckSettings* Check = nullptr;  // a check of each file instead of its census
};

// Counts every file of the list with OptionFlags and Parallel; returns the
// exit code: 0 when every file was counted, otherwise the error code of the
// first that was not. With Check, checks each file instead, its faults
// written in the list's order, and returns the check's exit status (0 no
// fault, 1 faults, 2 a file not checked), with its summary on standard
// error at a terminal. A failure to write the output is fatal; Ctrl-C ends
// the program.
int RunFileList(const FileListRun& run);

// RunFileList over the list of that name ("-": standard input) to standard
// output. A list that cannot be opened is a fatal error.
int RunFileListNamed(const std::string& listName, bool json, const CheckSettings* check = nullptr);

}  // namespace census
