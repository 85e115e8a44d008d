// The progress line of a long census, on standard error when it is a
// terminal: how much is counted, of how much when the size is known, the
// rate and the time left, or that the census waits for input. Drawn from the
// main thread only, a few times a second once the census has run for more
// than a second, and erased before anything else is written. It is drawn
// only where it can be erased whole: cut to the terminal's width, and only
// while the program is in the terminal's foreground process group. Ctrl-Z
// blanks it before the program stops. When standard error is not a
// terminal nothing of it is written.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Begins the progress of a census of `total` bytes (-1: not known).
void StartProgress(int64_t total);

// `done` bytes are counted so far; `waiting`: the input has sent nothing
// for a while. Cheap when nothing is to be drawn.
void ShowProgress(int64_t done, bool waiting = false);

// True while the line is on the screen.
bool ProgressLineShown();

// Erases the line if it is shown, the cursor back at the start of the empty
// line, so that another text can be written there; the next Show call draws
// it again at once.
void BlankProgress();

// Erases the line if it is shown, the cursor back at the start of the empty
// line, and draws no more until the next StartProgress.
void EndProgress();

// The line's text: "1.12 GB of 32.2 GB (3%), 480 MB/s, 1:05 left", or
// "12.3 MB counted, 480 MB/s" when the size is not known, or "12.3 MB
// counted, waiting for input". `seconds`: the census's time so far.
std::string ProgressText(int64_t done, int64_t total, double seconds, bool waiting);
// Three figures and the unit: "512 B", "1.12 kB", "32.2 GB", "480 MB".
std::string FormatSize(int64_t bytes);
// "1:05", "12:00", "1:02:03".
std::string FormatDuration(double seconds);

// The progress of a run over a list of files, between StartProgress and
// EndProgress: files and bytes counted, of how many files when that is
// known (filesTotal >= 0).
void ShowFileProgress(int64_t files, int64_t filesTotal, int64_t bytes);

// While a member of the list is read, between StartMemberProgress and
// EndMemberProgress, ShowProgress(done, waiting) draws the line of the list
// with the member's part, `done` the member's bytes so far: "2 of 5 files
// counted, 2.62 GB; file 3: 1.12 GB of 32.2 GB (3%), 1:05 left". files,
// filesTotal and bytes: as for ShowFileProgress, the member not among them;
// size: the member's, -1 while it is not known.
void StartMemberProgress(int64_t files, int64_t filesTotal, int64_t bytes, int64_t size = -1);
void SetMemberSize(int64_t size);
void EndMemberProgress();

// "2 of 5 files counted, 2.62 GB", "12 files counted, 480 MB".
std::string FilesText(int64_t files, int64_t filesTotal, int64_t bytes);
// The member's part: "1.12 GB of 32.2 GB (3%), 1:05 left" where its size is
// known, "12.3 MB, 480 MB/s" or "12.3 MB, waiting for input" where not.
// `seconds`: the member's time so far.
std::string MemberText(int64_t done, int64_t size, double seconds, bool waiting);

}  // namespace platform
