#include "census/manyfiles.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "census/checkfile.h"
#include "census/driver.h"
#include "census/filecensus.h"
#include "census/filelist.h"
#include "census/parallel.h"
#include "output/colour.h"
#include "output/faultline.h"
#include "output/fileline.h"
#include "output/json.h"
#include "platform/breakkey.h"
#include "platform/dos.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/listedfile.h"
#include "platform/progress.h"
#include "platform/visibletext.h"
#include "platform/workersignals.h"

namespace census {

namespace {

// Written out once this much has gathered: few writes, and never a line cut.
constexpr size_t OutputBatchSize = size_t{64} << 10;
// A read of a file counted whole: most listed files fit in one, and each
// worker's buffer is a good part of the memory it holds.
constexpr size_t FileReadSize = size_t{32} << 10;

// What every file's census needs, fixed before the first worker starts and
// only read after.
struct RunSettings {
  OptionFlagSet Flags;
  const CheckSettings* Check = nullptr;  // a check of each file instead of its census
  bool Json = false;
  bool OutAtTerminal = false;
  bool ErrAtTerminal = false;
  bool HaveDirectory = false;
  std::string CurrentDirectory;
};

enum class JobState : uint8_t {
  Counting,       // listed, or being counted on a worker
  Done,           // counted, or Error set
  ForMainThread,  // a large regular file (File open) or a special file
};

struct FileJob {
  ListedName Name;
  std::atomic<JobState> State{JobState::Counting};
  platform::ListedFile File;
  int Error = 0;  // Done: 0 when counted, else the errno of the failure
  output::FileFigures Figures;
  CheckedFile Checked;
  // The file's line or document. Emptied once written but kept, so that a
  // slot of the window allocates for it only while it grows.
  std::string Output;
};

// The file's figures and its output from the finished census.
void FinishJob(FileJob& job, FileCensus& census, int fd, const RunSettings& s) {
  engine::CensusCounterSet counters = FinishFileCensus(census);
  job.Figures = output::FiguresOf(counters, s.Flags);
  const std::string& name = job.Name.Text;
  if (s.Json) {
    output::JsonInput input{HeaderPath(name, fd, s.HaveDirectory ? &s.CurrentDirectory : nullptr),
                            false, &census.Places};
    output::AppendJsonDocument(job.Output, counters, s.Flags, input, output::JsonLayout::OneLine);
  } else if (s.OutAtTerminal) {
    output::AppendFileLine(job.Output, job.Figures, s.Flags, platform::VisibleText(name));
  } else {
    output::AppendFileLine(job.Output, job.Figures, s.Flags, name);
  }
}

// Ends the job with its file closed; a failure to close is the file's
// failure, as it is the input's.
JobState CloseAndFinish(FileJob& job, FileCensus& census, int fd, int error,
                        const RunSettings& s) {
  if (error == 0) FinishJob(job, census, fd, s);
  int closeError = platform::CloseListedFile(fd);
  job.Error = error != 0 ? error : closeError;
  return JobState::Done;
}

// The check of a listed file on any thread; a FIFO, device or socket is the
// main thread's. A file of any size is read through on one thread: the
// check keeps only the places of its faults, whatever the size.
JobState CheckListedFile(FileJob& job, std::span<uint8_t> buffer, const CheckSettings& c,
                         const StopWatch& watch) {
  const platform::ListedFile& file = job.File;
  if (file.Kind == platform::ListedKind::Special) return JobState::ForMainThread;
  CheckInput input{.Name = &job.Name.Text, .Fd = file.Fd, .Regular = true, .Size = file.Size,
                   .Stop = watch.Stop};
  int error = CheckOpenFile(input, c, buffer, job.Output, job.Checked);
  int closeError = platform::CloseListedFile(file.Fd);
  job.Error = error != 0 ? error : closeError;
  return JobState::Done;
}

void CheckSpecialFile(FileJob& job, std::span<uint8_t> buffer, const CheckSettings& c) {
  int fd = platform::OpenExisting(job.Name.Text, platform::ModeReadOnly);
  if (fd < 0) {
    job.Error = -fd;
    return;
  }
  CheckInput input{.Name = &job.Name.Text, .Fd = fd, .Regular = false};
  int error = CheckOpenFile(input, c, buffer, job.Output, job.Checked);
  int closeError = platform::CloseListedFile(fd);
  job.Error = error != 0 ? error : closeError;
}

// A walked name that the walk decided: skipped, binary by .gitattributes,
// or a directory that could not be walked. It is not opened: a link is
// never followed, a FIFO never waited on.
bool TakeWalkedFacts(FileJob& job, const CheckSettings& c) {
  const WalkedFacts* facts = FactsOf(c, job.Name.Text);
  if (facts == nullptr || (facts->Error == 0 && facts->Skipped.empty() && !facts->Binary)) return false;
  job.Checked = CheckedFile{};
  if (facts->Error != 0) {
    job.Error = facts->Error;
    job.Checked.Reason = facts->Reason;
  } else if (!facts->Skipped.empty()) {
    job.Checked.Skipped = facts->Skipped;
  } else {
    job.Checked.Binary = true;
    if (c.Json) output::AppendSkippedJson(job.Output, job.Name.Text);
  }
  return true;
}

// Counts a listed file whole, on any thread, or hands it to the main thread.
JobState CountListedFile(FileJob& job, std::span<uint8_t> buffer, const RunSettings& s,
                         const StopWatch& watch) {
  job.Error = 0;
  job.Checked = CheckedFile{};  // nothing of the slot's last file
  if (job.Name.Overlong) {
    job.Error = ENAMETOOLONG;
    return JobState::Done;
  }
  if (s.Check && TakeWalkedFacts(job, *s.Check)) return JobState::Done;
  job.File = platform::OpenListedFile(job.Name.Text);
  const platform::ListedFile& file = job.File;
  if (file.Kind == platform::ListedKind::Failed) {
    job.Error = file.Error;
    return JobState::Done;
  }
  if (watch.Stop == nullptr && file.Kind == platform::ListedKind::Regular) platform::SetMemberSize(file.Size);
  if (s.Check) return CheckListedFile(job, buffer, *s.Check, watch);
  // The same test as a single input's: the bytes left after its first block.
  bool large = file.Kind == platform::ListedKind::Regular && IsLarge(BytesAfterFirstBlock(file.Size));
  if (file.Kind == platform::ListedKind::Special || large) return JobState::ForMainThread;
  FileCensus census;
  StartFileCensus(census, s.Flags);
  int error = FeedRegularFile(census, file.Fd, 0, file.Size, buffer, watch);
  return CloseAndFinish(job, census, file.Fd, error, s);
}

// The main thread's part of a file handed to it. A special file is opened
// here, as a single input is: a FIFO waits for its writer.
void CountOnMainThread(FileJob& job, std::span<uint8_t> buffer, const RunSettings& s) {
  if (s.Check) {
    CheckSpecialFile(job, buffer, *s.Check);
    return;
  }
  FileCensus census;
  StartFileCensus(census, s.Flags);
  if (job.File.Kind == platform::ListedKind::Regular) {
    int error = CountLargeFile(census, job.File.Fd, job.File.Size, buffer, 0);
    CloseAndFinish(job, census, job.File.Fd, error, s);
    return;
  }
  int fd = platform::OpenExisting(job.Name.Text, platform::ModeReadOnly);
  if (fd < 0) {
    job.Error = -fd;
    return;
  }
  int error = FeedSpecialFile(census, fd, buffer);
  CloseAndFinish(job, census, fd, error, s);
}

// The output, gathered and written in whole lines.
struct OutputState {
  int OutFd = 1;
  int ErrFd = 2;
  bool FlushEachLine = false;
  std::string Pending;
  int FirstFailure = 0;
  int64_t Files = 0, FilesTotal = -1, Bytes = 0;
  output::FileFigures Total;
  CheckSummary Checked;
  // The SARIF log's: whether a result was written (each after a comma, the
  // first one's taken away), the rules of the faults, the notices.
  bool SarifResultWritten = false;
  check::RuleBits SarifRules = 0;
  std::vector<SarifNote> SarifNotes;
};

// The way out when output fails or Ctrl-C comes: the workers are stopped
// first.
struct StopHook {
  void (*Stop)(void*) = nullptr;
  void* Context = nullptr;
};

void StopAll(const StopHook& hook) {
  if (hook.Stop) hook.Stop(hook.Context);
}

[[noreturn]] void EndByBreak(const StopHook& hook) {
  StopAll(hook);
  platform::EndByBreak();
}

void Flush(OutputState& out, const StopHook& hook) {
  if (out.Pending.empty()) return;
  int code = platform::WriteAll(out.OutFd, out.Pending.data(), out.Pending.size());
  out.Pending.clear();
  if (code != 0) {
    StopAll(hook);
    platform::FatalError(code, "write report");
  }
}

void Emit(OutputState& out, std::string_view text, const StopHook& hook) {
  out.Pending += text;
  if (out.FlushEachLine || out.Pending.size() >= OutputBatchSize) Flush(out, hook);
}

std::string ErrorLine(int code, int error, std::string_view shownName) {
  std::string digits = std::to_string(code);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "Not counted, error " + digits + " (" + platform::ReasonText(error) + "): " +
         std::string(shownName) + "\r\n";
}

void ReportFailure(OutputState& out, const FileJob& job, const RunSettings& s,
                   const StopHook& hook) {
  int code = platform::ErrorCodeOf(job.Error);
  if (out.FirstFailure == 0) out.FirstFailure = code;
  const std::string& name = job.Name.Text;
  std::string line = ErrorLine(code, job.Error, s.ErrAtTerminal ? platform::VisibleText(name) : name);
  // The lines of the names before it first, where both streams meet.
  Flush(out, hook);
  platform::BlankProgress();
  platform::WriteBestEffort(out.ErrFd, line.data(), line.size());
  if (s.Json) {
    const std::string* directory = s.HaveDirectory ? &s.CurrentDirectory : nullptr;
    output::JsonInput input{name.empty() ? name : HeaderPath(name, -1, directory), false};
    output::AppendJsonErrorDocument(out.Pending, input, code, platform::ReasonText(job.Error),
                                    output::JsonLayout::OneLine);
    Emit(out, {}, hook);
  }
}

// A line of the check on standard error, as grep and diff write theirs.
void CheckNote(const OutputState& out, const RunSettings& s, const std::string& name, std::string_view what) {
  std::string line = "quilven: " + (s.ErrAtTerminal ? platform::VisibleText(name) : name) + ": ";
  line += what;
  line += '\n';
  platform::BlankProgress();
  platform::WriteBestEffort(out.ErrFd, line.data(), line.size());
}

void WriteCheckResult(OutputState& out, FileJob& job, const RunSettings& s, const StopHook& hook) {
  const std::string& name = job.Name.Text;
  CheckSummary& sum = out.Checked;
  bool sarif = s.Check->Format == FaultFormat::Sarif;
  if (job.Error != 0) {
    ++sum.NotChecked;
    std::string reason = job.Checked.Reason.empty() ? platform::ReasonText(job.Error) : job.Checked.Reason;
    CheckNote(out, s, name, reason);
    if (s.Json) {
      output::AppendCheckErrorJson(out.Pending, name, job.Error, reason);
      Emit(out, {}, hook);
    }
    if (sarif) out.SarifNotes.push_back({name, "not checked: " + reason, true});
    return;
  }
  if (!job.Checked.Skipped.empty()) {
    ++sum.Skipped;
    if (s.Json) {
      output::AppendSkippedJson(out.Pending, name, job.Checked.Skipped);
      Emit(out, {}, hook);
    } else {
      CheckNote(out, s, name, "skipped: " + job.Checked.Skipped);
    }
    if (sarif) out.SarifNotes.push_back({name, "skipped: " + job.Checked.Skipped, false});
    return;
  }
  if (sarif) {
    out.SarifRules |= job.Checked.Rules;
    if (!out.SarifResultWritten && !job.Output.empty() && job.Output.front() == ',') {
      job.Output.erase(0, 1);
      out.SarifResultWritten = true;
    }
  }
  if (job.Checked.Binary) {
    ++sum.Binary;
    if (!s.Json) CheckNote(out, s, name, "binary file skipped");
  } else {
    ++sum.Checked;
    if (job.Checked.Faults > 0) ++sum.WithFaults;
    sum.Faults += job.Checked.Faults;
  }
  Emit(out, job.Output, hook);
  out.Bytes += job.Checked.Bytes;
}

void WriteResult(OutputState& out, FileJob& job, const RunSettings& s, const StopHook& hook) {
  if (job.Error == Cancelled && platform::BreakRequested()) EndByBreak(hook);
  if (s.Check) {
    WriteCheckResult(out, job, s, hook);
  } else if (job.Error != 0) {
    ReportFailure(out, job, s, hook);
  } else {
    Emit(out, job.Output, hook);
    output::AddFigures(out.Total, job.Figures);
    out.Bytes += job.Figures.Bytes;
  }
  ++out.Files;
  platform::ShowFileProgress(out.Files, out.FilesTotal, out.Bytes);
  job.Output.clear();
  job.State = JobState::Counting;  // the slot waits for the next name
}

// A job the main thread finishes, whoever began it. What is counted is
// written before a file of its own may keep the run waiting (a FIFO for its
// writer), so that Ctrl-C meanwhile leaves it in place.
void FinishOnMainThread(OutputState& out, FileJob& job, std::span<uint8_t> buffer,
                        const RunSettings& s, const StopHook& hook) {
  if (job.State == JobState::ForMainThread) {
    Flush(out, hook);
    bool special = job.File.Kind == platform::ListedKind::Special;
    platform::StartMemberProgress(out.Files, out.FilesTotal, out.Bytes, special ? -1 : job.File.Size);
    CountOnMainThread(job, buffer, s);
    platform::EndMemberProgress();
  }
  if (platform::BreakRequested()) EndByBreak(hook);
  WriteResult(out, job, s, hook);
}

// --- The run on the main thread alone.

void RunAlone(FileListReader& reader, OutputState& out, const RunSettings& s) {
  std::vector<uint8_t> buffer(FileReadSize);
  StopWatch main;
  FileJob job;
  for (;;) {
    if (!ListedNameReady(reader)) Flush(out, {});
    if (!NextListedName(reader, job.Name)) break;
    if (platform::BreakRequested()) platform::EndByBreak();
    platform::StartMemberProgress(out.Files, out.FilesTotal, out.Bytes);
    job.State = CountListedFile(job, buffer, s, main);
    platform::EndMemberProgress();
    FinishOnMainThread(out, job, buffer, s, {});
  }
}

// --- The run with workers.
//
// The hand-off costs no lock while there is work: the main thread publishes
// names through Listed, workers claim them through NextToCount and publish
// each finished job through its State. A lock is taken only to sleep or to
// wake a sleeper, and a sleeper is woken only when it is known to sleep.

constexpr uint64_t NoJob = ~uint64_t{0};

struct FileWindow {
  std::vector<FileJob> Jobs;  // a ring: job k in Jobs[k % size]
  uint64_t Written = 0;       // the main thread's: the jobs before it are written and free
  std::atomic<uint64_t> Listed{0};       // the jobs handed out so far
  std::atomic<uint64_t> NextToCount{0};  // the next a worker takes
  std::atomic<bool> Stopping{false};
  std::atomic<int> IdleWorkers{0};         // asleep, or about to be, waiting for a job
  std::atomic<uint64_t> MainAwaits{NoJob};  // the job the main thread sleeps on
  std::mutex Lock{};
  std::condition_variable WorkToDo{};
  std::condition_variable JobFinished{};
  std::vector<std::thread> Threads{};

  explicit FileWindow(size_t size) : Jobs(size) {}
};

FileJob& JobAt(FileWindow& w, uint64_t k) { return w.Jobs[k % w.Jobs.size()]; }

bool Finished(JobState state) { return state == JobState::Done || state == JobState::ForMainThread; }

bool ClaimJob(FileWindow& w, uint64_t& k) {
  k = w.NextToCount.load(std::memory_order_relaxed);
  while (k < w.Listed.load(std::memory_order_acquire)) {
    if (w.NextToCount.compare_exchange_weak(k, k + 1, std::memory_order_relaxed)) return true;
  }
  return false;
}

// Sleeps until a job is listed or the run stops; false when it stops. The
// count of sleepers is raised before the last look at Listed, and the main
// thread looks at that count after raising Listed: one of the two sees the
// other.
bool AwaitWork(FileWindow& w) {
  std::unique_lock<std::mutex> hold(w.Lock);
  w.IdleWorkers.fetch_add(1);
  w.WorkToDo.wait(hold, [&] { return w.Stopping.load() || w.NextToCount.load() < w.Listed.load(); });
  w.IdleWorkers.fetch_sub(1);
  return !w.Stopping.load();
}

// The same pairing as AwaitWork's: the state is stored before the look at
// MainAwaits, which the main thread sets before its last look at the state.
void PublishJob(FileWindow& w, uint64_t k, JobState state) {
  JobAt(w, k).State.store(state);
  if (w.MainAwaits.load() != k) return;
  { std::lock_guard<std::mutex> hold(w.Lock); }
  w.JobFinished.notify_one();
}

void RunFileWorker(FileWindow& w, const RunSettings& s, std::span<uint8_t> buffer) {
  StopWatch watch{.Stop = &w.Stopping};
  while (!w.Stopping.load(std::memory_order_relaxed)) {
    uint64_t k;
    if (!ClaimJob(w, k)) {
      if (!AwaitWork(w)) return;
      continue;
    }
    PublishJob(w, k, CountListedFile(JobAt(w, k), buffer, s, watch));
  }
}

void StopWorkers(void* context) {
  auto& w = *static_cast<FileWindow*>(context);
  {
    std::lock_guard<std::mutex> hold(w.Lock);
    w.Stopping = true;
  }
  w.WorkToDo.notify_all();
  for (std::thread& t : w.Threads) t.join();
  w.Threads.clear();
}

// Starts the workers, each with its own buffer. Everything they use is
// allocated before; a thread that cannot be had leaves its share to the
// others.
void StartFileWorkers(FileWindow& w, std::vector<uint8_t>& buffers, int workers,
                      const RunSettings& s) {
  w.Threads.reserve(static_cast<size_t>(workers));
  platform::StartWorkerThreads(w.Threads, workers, [&w, &s, &buffers](int k) {
    std::span<uint8_t> buffer(buffers.data() + static_cast<size_t>(k) * FileReadSize, FileReadSize);
    RunFileWorker(w, s, buffer);
  });
}

// Wakes as many sleeping workers as there are new jobs for.
void WakeWorkers(FileWindow& w, uint64_t newJobs) {
  if (newJobs == 0) return;
  int idle = w.IdleWorkers.load();
  if (idle == 0) return;
  { std::lock_guard<std::mutex> hold(w.Lock); }
  for (uint64_t k = 0; k < newJobs && k < static_cast<uint64_t>(idle); ++k) w.WorkToDo.notify_one();
}

// Lists names while the window has room; returns how many. Before a read of
// the list that may wait (a pipe whose writer is slow), everything listed is
// written first, so that what is known is shown, and kept when Ctrl-C comes.
uint64_t ListNames(FileWindow& w, FileListReader& reader, bool& listEnded, OutputState& out,
                   const StopHook& hook) {
  uint64_t listed = w.Listed.load(std::memory_order_relaxed);
  uint64_t first = listed;
  while (!listEnded && listed - w.Written < w.Jobs.size()) {
    if (!ListedNameReady(reader)) {
      if (listed > w.Written) break;
      Flush(out, hook);
    }
    FileJob& job = JobAt(w, listed);  // free, and no worker looks at it yet
    if (!NextListedName(reader, job.Name)) {
      listEnded = true;
      break;
    }
    w.Listed.store(++listed);
  }
  return listed - first;
}

// Waits for the oldest job, watching for Ctrl-C and showing the progress.
void AwaitOldest(FileWindow& w, OutputState& out, const StopHook& hook) {
  FileJob& job = JobAt(w, w.Written);
  if (Finished(job.State.load(std::memory_order_acquire))) return;
  w.MainAwaits.store(w.Written);
  std::unique_lock<std::mutex> hold(w.Lock);
  while (!Finished(job.State.load())) {
    w.JobFinished.wait_for(hold, std::chrono::milliseconds(20));
    if (platform::BreakRequested()) {
      hold.unlock();
      EndByBreak(hook);
    }
    platform::ShowFileProgress(out.Files, out.FilesTotal, out.Bytes);
  }
  w.MainAwaits.store(NoJob, std::memory_order_relaxed);
}

// Writes the oldest job and every finished one after it.
void WriteFinishedJobs(FileWindow& w, OutputState& out, std::span<uint8_t> buffer,
                       const RunSettings& s, const StopHook& hook) {
  uint64_t listed = w.Listed.load(std::memory_order_relaxed);
  do {
    FinishOnMainThread(out, JobAt(w, w.Written), buffer, s, hook);
    ++w.Written;
  } while (w.Written < listed && Finished(JobAt(w, w.Written).State.load(std::memory_order_acquire)));
}

// False when no worker could be started: nothing has been read then.
bool RunWithWorkers(FileListReader& reader, OutputState& out, const RunSettings& s, int workers) {
  // Allocated before any worker starts: running out of memory is then the
  // main thread's fatal error with no worker running.
  FileWindow w(static_cast<size_t>(workers) * ResultsPerWorker);
  for (FileJob& job : w.Jobs) job.Name.Text.reserve(256);
  std::vector<uint8_t> buffers(static_cast<size_t>(workers) * FileReadSize);
  std::vector<uint8_t> mainBuffer(FileReadSize);
  StartFileWorkers(w, buffers, workers, s);
  if (w.Threads.empty()) return false;
  StopHook hook{StopWorkers, &w};

  bool listEnded = false;
  for (;;) {
    WakeWorkers(w, ListNames(w, reader, listEnded, out, hook));
    if (w.Written == w.Listed.load(std::memory_order_relaxed)) break;
    AwaitOldest(w, out, hook);
    WriteFinishedJobs(w, out, mainBuffer, s, hook);
  }
  StopWorkers(&w);
  return true;
}

RunSettings SettingsOfRun(const FileListRun& run) {
  RunSettings s;
  s.Flags = OptionFlags;
  s.Json = run.Json;
  s.OutAtTerminal = platform::IsTerminal(run.OutFd);
  s.ErrAtTerminal = platform::IsTerminal(run.ErrFd);
  if (run.Json) s.HaveDirectory = platform::TryCurrentDirectory(s.CurrentDirectory);
  return s;
}

}  // namespace

int RunFileList(const FileListRun& run) {
  RunSettings s = SettingsOfRun(run);
  CheckSettings check;
  if (run.Check) {
    check = *run.Check;
    check.Json = run.Json;
    check.VisibleNames = s.OutAtTerminal;
    check.Colour = s.OutAtTerminal && !run.Json && output::EnvironmentAllowsColour();
    check.HaveDirectory = platform::TryCurrentDirectory(check.CurrentDirectory);
    s.Check = &check;
  }
  OutputState out;
  out.OutFd = run.OutFd;
  out.ErrFd = run.ErrFd;
  out.FlushEachLine = s.OutAtTerminal;
  bool given = run.ListFd < 0;
  // At a terminal the lines themselves show how far the run has come; the
  // names are counted for the line's total only where the line is drawn.
  if (!s.OutAtTerminal) {
    if (s.ErrAtTerminal) {
      out.FilesTotal = given ? static_cast<int64_t>(run.Names.size()) : CountListedNames(run.ListFd);
    }
    platform::StartProgress(-1);
  }
  FileListReader reader;
  if (given) {
    StartGivenNames(reader, run.Names);
  } else {
    StartFileList(reader, run.ListFd);
  }
  bool figureLines = !s.Json && !s.Check;
  if (figureLines) Emit(out, output::FileLineHeading(s.Flags), {});
  bool sarif = s.Check != nullptr && s.Check->Format == FaultFormat::Sarif;
  if (sarif) Emit(out, SarifLogStart(), {});

  if (Parallel.Workers < 2 || !RunWithWorkers(reader, out, s, Parallel.Workers))
    RunAlone(reader, out, s);

  platform::EndProgress();
  if (figureLines) Emit(out, output::FileLine(out.Total, s.Flags, output::TotalLineName), {});
  if (sarif) Emit(out, SarifLogEnd(out.SarifRules, out.SarifNotes, *s.Check), {});
  Flush(out, {});
  if (!s.Check) return out.FirstFailure;
  if (s.ErrAtTerminal) {
    std::string line = "quilven: " + CheckSummaryLine(out.Checked) + "\n";
    platform::WriteBestEffort(out.ErrFd, line.data(), line.size());
  }
  return CheckExitStatus(out.Checked);
}

int RunFileListNamed(const std::string& listName, bool json, const CheckSettings* check) {
  int fd = platform::StandardInput;
  if (listName != "-") {
    fd = platform::OpenExisting(listName, platform::ModeReadOnly);
    if (fd < 0) platform::FatalErrno(-fd, "open file list");
  }
  int code = RunFileList({.ListFd = fd, .Json = json, .Check = check});
  if (fd != platform::StandardInput) platform::CloseOrFail(fd, "close file list");
  return code;
}

}  // namespace census
