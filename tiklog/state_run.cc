#include "tiklog/state_run.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/dos/owned_file.h"
#include "common/dos/stop_request.h"
#include "common/text/toolkit.h"
#include "counterfield/log_line.h"
#include "tiklog/log_reader.h"
#include "tiklog/setup_failure.h"

namespace tik::tiklog {

namespace {

// Error stop addresses of the state, one per call site.
constexpr CodeAddress kStateOpen{0x0003, 0x0012};
constexpr CodeAddress kStateRead{0x0003, 0x0031};
constexpr CodeAddress kStateLock{0x0003, 0x0047};
constexpr CodeAddress kStateWrite{0x0003, 0x0069};
constexpr CodeAddress kJournalWrite{0x0003, 0x0088};
constexpr CodeAddress kLogIdentity{0x0003, 0x00A4};

// The log read before its downloads are counted list by list: each list is rewritten once per
// slice, and what a slice keeps in memory is a small record per download, with its line.
constexpr std::uint64_t kSliceBytes = 8u << 20;
// The most console text written at once.
constexpr std::size_t kShowBlock = 64 * 1024;

// How long a download may stay pending, counted from the run that first left it so.
constexpr long kPendingDays = 31;

[[noreturn]] void Stop(int code, CodeAddress at, const char* operation, const std::string& name,
                       const std::string& reason) {
  IoFailure failure{operation, name, name};
  failure.reason = reason;
  throw IoErrorStop{code, at, std::move(failure)};
}

// Days since 1970-01-01 of "YYYY-MM-DD" (the proleptic Gregorian calendar).
long DayNumber(const std::string& date) {
  long y = std::stol(date.substr(0, 4));
  const long m = std::stol(date.substr(5, 2));
  const long d = std::stol(date.substr(8, 2));
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string LeafOf(const std::string& name) {
  const std::size_t cut = name.find_last_of("/\\:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

class StateRun {
 public:
  StateRun(LogPass& pass, DosFiles& files, StateDisk& disk, const std::string& log_name,
           const StateOptions& options, Diagnostics& diagnostics)
      : pass_(pass),
        files_(files),
        disk_(disk),
        log_name_(log_name),
        options_(options),
        diagnostics_(diagnostics) {}

  ~StateRun() {
    if (state_file_ >= 0) disk_.CloseState(state_file_);
  }

  void Run(FileHandle log) {
    OwnedFile owned_log(files_, log);
    const DosResult<FileId> id = disk_.IdentityOf(log);
    if (!id.ok())
      Stop(id.error, kLogIdentity, "identify", log_name_, "cannot tell which file it is");
    log_id_ = id.value;
    const DosResult<std::string> real = disk_.RealNameOf(log);
    real_log_ = real.ok() ? real.value : log_name_;
    state_name_ = options_.state_name.empty() ? disk_.Join(disk_.DirectoryOf(real_log_),
                                                           "." + LeafOf(real_log_) + ".tik-state")
                                              : options_.state_name;
    journal_name_ = state_name_ + ".journal";
    RefuseStateName();
    OpenAndLock();
    ReadState();
    Settle();
    if (options_.recount) {
      // Counted again from the start, pending downloads and all that was settled forgotten.
      if (found_)
        diagnostics_.Line(log_name_ + ": --recount: the log is counted from its start again");
      state_ = LogState{};
      found_ = false;
    }
    if (!found_) {
      FollowNewLog(log_id_);
      state_.last_run = Now();
    }
    if (!options_.dry_run) WriteState();

    try {
      Pass(owned_log);
    } catch (...) {
      AbandonSlice();
      Finish(true);
      throw;
    }
    Finish(false);
  }

 private:
  std::string Now() const { return options_.now ? options_.now() : LocalNow(); }

  void RefuseStateName() {
    if (options_.state_name.empty()) return;
    const std::string leaf = UPPER(LeafOf(state_name_));
    std::string why;
    if (leaf == "FILES.BBS" || leaf == "FILES.BAK" || leaf == "AREAS.CTL") {
      why = "a board's own file";
    } else {
      const DosResult<FileId> named = disk_.IdentityOfName(state_name_);
      if (state_name_ == real_log_ || (named.ok() && named.value == log_id_))
        why = "the log itself";
    }
    if (why.empty()) return;
    diagnostics_.Line("--state=" + state_name_ + ": names " + why +
                      ": the state needs a file of its own");
    throw StateNameRefused{};
  }

  void OpenAndLock() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options_.wait_seconds);
    bool told = false;
    for (;;) {
      std::string reason;
      const DosResult<FileHandle> opened = disk_.OpenState(state_name_, !options_.dry_run, reason);
      if (opened.error == kFileNotFound && options_.dry_run) return;
      if (!opened.ok())
        Stop(opened.error, kStateOpen, "open", state_name_,
             reason + ": nothing counted; mend it, or run with --no-state");
      state_file_ = opened.value;
      int locked = disk_.LockState(state_file_, false);
      while (locked == kLockViolation) {
        if (!told) {
          diagnostics_.Line("waiting for another run on " + log_name_ + " (its state " +
                            state_name_ + ")");
          told = true;
        }
        CheckBreak();
        if (Clock::now() >= deadline)
          Stop(kAccessDenied, kStateLock, "lock", state_name_,
               "another run on the log held it past the wait (--wait=" +
                   std::to_string(options_.wait_seconds) +
                   "): nothing read; the log is left for the next run");
        locked = disk_.LockState(state_file_, true);
      }
      CheckBreak();
      // A run that ended while this one waited put a new state in place of the one locked.
      const DosResult<FileId> named = disk_.IdentityOfName(state_name_);
      const DosResult<FileId> held = disk_.IdentityOf(state_file_);
      if (named.ok() && held.ok() && named.value == held.value) return;
      disk_.CloseState(state_file_);
      state_file_ = -1;
    }
  }

  void ReadState() {
    std::string text;
    if (state_file_ >= 0) {
      DosResult<std::string> read = disk_.ReadWhole(state_file_);
      if (!read.ok())
        Stop(read.error, kStateRead, "read", state_name_,
             "nothing counted; mend it, or run with --no-state");
      text = std::move(read.value);
    }
    if (text.empty()) {
      if (!options_.recount)
        diagnostics_.Line(log_name_ + ": no state yet (" + state_name_ +
                          "): the log is counted from its start");
      return;
    }
    std::string why;
    LogState read;
    if (!ParseState(text, read, why)) {
      if (!options_.recount)
        Stop(kReadError, kStateRead, "read", state_name_,
             "the log's state cannot be read: " + why +
                 "; nothing counted. Run with --recount to count the log from its start, or "
                 "--no-state");
      return;
    }
    state_ = std::move(read);
    found_ = true;
  }

  // Whether the list `record` names is now the one its replacement made.
  bool ListIsNew(const JournalRecord& record) {
    const DosResult<FileHandle> opened = files_.OpenRead(record.list_name);
    if (!opened.ok()) return false;
    const DosResult<FileId> id = disk_.IdentityOf(opened.value);
    files_.Close(opened.value);
    return id.ok() && id.value == record.new_list;
  }

  // What a stopped run left in the journal: each record but the last was followed by another,
  // so its replacement took place; the last took place when its list is the one it made.
  void Settle() {
    DosResult<std::string> journal = disk_.ReadFile(journal_name_);
    if (!journal.ok()) return;
    const std::vector<JournalRecord> records = ParseJournal(journal.value);
    int counted = 0;
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> known;
    for (const CountedLine& line : state_.counted) known.insert(Key(line));
    for (std::size_t i = 0; i < records.size(); ++i) {
      const JournalRecord& record = records[i];
      if (i + 1 < records.size() || ListIsNew(record)) {
        counted += record.pending ? 1 : static_cast<int>(record.ends.size());
        if (record.pending) DropPending(record.pending_id);
        if (!record.pending) {
          for (std::uint64_t end : record.ends) {
            const CountedLine line{record.log, end};
            if (known.insert(Key(line)).second) state_.counted.push_back(line);
          }
        }
      }
    }
    settled_journal_ = true;
    if (counted > 0 && !options_.recount)
      diagnostics_.Line(
          log_name_ + ": " + std::to_string(counted) + (counted == 1 ? " download" : " downloads") +
          " counted by a run that stopped" +
          (state_.last_run.empty() ? "" : " after " + state_.last_run) + ": not counted again");
  }

  void WriteState() {
    const StateResult written = disk_.Replace(state_name_, FormatState(state_), &state_file_);
    if (!written.ok())
      Stop(written.error, kStateWrite, "write", state_name_,
           "the log's state cannot be written (" + written.reason +
               "); mend it, or run with --no-state");
    if (settled_journal_ || journal_used_) {
      const StateResult removed = disk_.Remove(journal_name_);
      if (!removed.ok()) Stop(removed.error, kStateWrite, "erase", journal_name_, removed.reason);
      settled_journal_ = journal_used_ = false;
    }
  }

  void Finish(bool stopping) {
    if (options_.dry_run) return;
    state_.last_run = Now();
    // Lines past the position that a stopped run counted are kept until the pass reaches them.
    std::erase_if(state_.counted, [&](const CountedLine& c) {
      return c.log == state_.log && c.end <= state_.position;
    });
    if (!stopping) {
      WriteState();
      return;
    }
    try {
      WriteState();
    } catch (const IoErrorStop& stop) {
      // The stop under way is the one the run ends with; the journal settles the rest.
      diagnostics_.Line(RuntimeErrorDiagnostic(stop));
    }
  }

  // ---- The pass -------------------------------------------------------------------------------

  static std::tuple<std::uint64_t, std::uint64_t, std::uint64_t> Key(const CountedLine& line) {
    return {line.log.device, line.log.inode, line.end};
  }

  // Whether a stopped run counted the log line `line`. Asked for every line of the log, and a
  // stopped run may have counted a whole slice's downloads: a sorted copy of `counted` answers.
  bool CountedBefore(const CountedLine& line) {
    if (counted_keys_.size() != state_.counted.size()) {
      counted_keys_.clear();
      for (const CountedLine& counted : state_.counted) counted_keys_.push_back(Key(counted));
      std::sort(counted_keys_.begin(), counted_keys_.end());
    }
    return std::binary_search(counted_keys_.begin(), counted_keys_.end(), Key(line));
  }

  // Takes one line of the log `log` into the slice; lines a stopped run counted are passed over
  // in silence. A slice of `kSliceBytes` of the log, or less when its downloads keep
  // `kSliceKept`, is counted list by list.
  void Handle(const LogLine& line, const FileId& log) {
    const CountedLine key{log, line.end};
    // Left in `counted` until the state's position passes it: a stop before it keeps it there.
    if (!state_.counted.empty() && CountedBefore(key)) {
      Advance(line);
      return;
    }
    SliceDownload download;
    const SliceLine kind = pass_.Resolve(line.text, line.cut, slice_, download);
    if (kind == SliceLine::kNothing) {
      Advance(line);
      if (!slice_.empty()) slice_bytes_ += line.end - line.start;
      return;
    }
    download.end = line.end;
    download.position_before = state_.position;
    download.lines_before = state_.lines;
    download.after_cr_before = state_.after_cr;
    Advance(line);
    slice_log_ = log;
    slice_.downloads().push_back(download);
    slice_bytes_ += line.end - line.start;
    // A log of downloads and little else would hold a great many in its slice: what they keep
    // closes it too.
    if (slice_bytes_ >= kSliceBytes || slice_.kept() >= kSliceKept) CountSlice();
  }

  // Counts the slice: each list once, in the order the lists first appear in it, every download
  // of the list in one rewrite with one journal record; the console shows each download's lines
  // in log order as soon as it and all before it are settled.
  void CountSlice() {
    if (slice_.empty()) return;
    std::vector<std::vector<SliceDownload*>> groups;
    std::vector<std::size_t> group_of_path(slice_.path_count(), SIZE_MAX);
    std::unordered_map<std::string, std::size_t> group_of_key;
    for (SliceDownload& download : slice_.downloads()) {
      if (download.settled) continue;
      std::size_t& known = group_of_path[download.path];
      if (known == SIZE_MAX) {
        // Two spellings of one directory are one list.
        const auto [group, added] =
            group_of_key.emplace(pass_.ListKey(slice_.path(download)), groups.size());
        if (added) groups.emplace_back();
        known = group->second;
      }
      groups[known].push_back(&download);
    }
    ShowSettled();
    for (const std::vector<SliceDownload*>& group : groups) {
      CheckBreak();
      in_flight_ = JournalRecord{};
      in_flight_->log = slice_log_;
      for (const SliceDownload* download : group) in_flight_->ends.push_back(download->end);
      armed_ = false;
      try {
        pass_.CountGroup(group, slice_);
      } catch (...) {
        // Stopped inside the rewrite, after its record: the list tells whether it took place.
        const bool took = armed_ && ListIsNew(*in_flight_);
        for (SliceDownload* download : group) download->settled = download->committed = took;
        in_flight_.reset();
        throw;
      }
      in_flight_.reset();
      for (SliceDownload* download : group)
        if (download->pending)
          download->pending_reason = slice_.KeepReason(pass_.setup_failure().key);
      ShowSettled();
    }
    for (const SliceDownload& download : slice_.downloads()) KeepPending(download);
    slice_.Clear();
    slice_bytes_ = 0;
    shown_ = 0;
  }

  // Prints the console lines of the settled downloads that follow the ones shown.
  // The downloads a group settles are shown together: one console write, not one a line.
  void ShowSettled() {
    showing_ = true;
    // One buffer for the run, so that a group's lines are not put together in a new one.
    std::string& lines = show_lines_;
    lines.clear();
    const std::deque<SliceDownload>& downloads = slice_.downloads();
    while (shown_ < downloads.size() && downloads[shown_].settled) {
      LogPass::Show(downloads[shown_++], slice_, lines);
      if (lines.size() >= kShowBlock) {
        pass_.ShowLines(lines);
        lines.clear();
      }
    }
    if (!lines.empty()) pass_.ShowLines(lines);
    showing_ = false;
  }

  void KeepPending(const SliceDownload& download) {
    if (!download.pending) return;
    PendingDownload pending;
    pending.id = state_.next_pending_id++;
    pending.since = Today();
    pending.reason = slice_.reason(download);
    pending.line = slice_.line(download);
    state_.pending.push_back(std::move(pending));
  }

  // A stop or an error stop in a slice: the console shows the downloads before the first one
  // left unsettled, the state goes back to right before that one, and the downloads counted
  // beyond it are noted as counted, so that the next run counts exactly the rest.
  void AbandonSlice() {
    if (slice_.empty()) return;
    if (!showing_) {
      try {
        ShowSettled();
      } catch (...) {
        // The console fails: the stop under way is the one the run ends with.
      }
    }
    const std::deque<SliceDownload>& downloads = slice_.downloads();
    std::size_t first = 0;
    while (first < downloads.size() && downloads[first].settled) KeepPending(downloads[first++]);
    if (first < downloads.size()) {
      const SliceDownload& unsettled = downloads[first];
      state_.position = unsettled.position_before;
      state_.lines = unsettled.lines_before;
      state_.after_cr = unsettled.after_cr_before;
      for (std::size_t i = first + 1; i < downloads.size(); ++i) {
        if (!downloads[i].committed) continue;
        state_.counted.push_back({slice_log_, downloads[i].end});
        diagnostics_.Line(log_name_ +
                          ": counted before the stop, after a download left for the "
                          "next run, not counted again: " +
                          EscapeText(slice_.line(downloads[i])));
      }
    }
    slice_.Clear();
    slice_bytes_ = 0;
    shown_ = 0;
    showing_ = false;
  }

  std::string Today() const {
    const char* told = std::getenv("TIK_TODAY");
    if (told != nullptr && IsDate(told)) return told;
    return Now().substr(0, 10);
  }

  // Pending downloads that waited 31 days since the run that first left them pending are given up.
  void ExpirePending() {
    const long today = DayNumber(Today());
    std::erase_if(state_.pending, [&](const PendingDownload& p) {
      if (today - DayNumber(p.since) < kPendingDays) return false;
      diagnostics_.Line(log_name_ + ": a download pending since " + p.since + " (" +
                        WordsOfReason(p.reason) + ") is given up after " +
                        std::to_string(kPendingDays) + " days: " + EscapeText(p.line));
      return true;
    });
  }

  // Each pending download again, in log order: counted or passed over for good, it leaves the
  // state; kept from being counted by the setup still, it stays.
  void RetryPending() {
    const std::vector<PendingDownload> pending = state_.pending;
    for (const PendingDownload& p : pending) {
      CheckBreak();
      in_flight_ = JournalRecord{};
      in_flight_->pending = true;
      in_flight_->pending_id = p.id;
      armed_ = false;
      pass_.set_retrying(true);
      LineOutcome outcome;
      try {
        outcome = pass_.CHECKLOGFILELINE(p.line, false);
      } catch (...) {
        pass_.set_retrying(false);
        if (armed_ && ListIsNew(*in_flight_)) DropPending(p.id);
        in_flight_.reset();
        throw;
      }
      pass_.set_retrying(false);
      in_flight_.reset();
      if (outcome == LineOutcome::kNoDirectory && pass_.setup_failure().pending) {
        for (PendingDownload& kept : state_.pending)
          if (kept.id == p.id) kept.reason = pass_.setup_failure().key;
      } else {
        DropPending(p.id);
      }
    }
  }

  void DropPending(std::uint64_t id) {
    std::erase_if(state_.pending, [&](const PendingDownload& p) { return p.id == id; });
  }

  void Advance(const LogLine& line) {
    state_.position = line.end;
    ++state_.lines;
    state_.after_cr = line.ended_in_cr;
  }

  void NoteReplacement(const std::string& list_name, FileHandle new_list) {
    if (!in_flight_) return;
    JournalRecord record = *in_flight_;
    const DosResult<FileId> id = disk_.IdentityOf(new_list);
    CheckIo(id, kJournalWrite);
    record.new_list = id.value;
    record.list_name = list_name;
    const StateResult appended = disk_.Append(journal_name_, FormatJournalRecord(record));
    if (!appended.ok())
      Stop(appended.error, kJournalWrite, "write", journal_name_,
           "the journal of the log's state cannot be written (" + appended.reason + ")");
    journal_used_ = true;
    *in_flight_ = record;
    armed_ = true;
  }

  // Reads `file` (identity `id`) from its start, handling the lines past the state's position;
  // `whole`: the log is finished, so its last line counts without a line end. Returns false when
  // its first line is not the one the state knows (another log in a reused inode).
  bool ReadLog(FileHandle file, const FileId& id, bool whole, bool check_first) {
    const bool same = ReadLines(file, id, whole, check_first);
    CountSlice();
    return same;
  }

  bool ReadLines(FileHandle file, const FileId& id, bool whole, bool check_first) {
    LogReader reader(files_, file, kLogRead, kLogLineMax);
    LogLine line;
    bool first = true;
    for (;;) {
      CheckBreak();
      if (!reader.Next(line)) break;
      if (first) {
        first = false;
        if (check_first && state_.has_first_line &&
            (!reader.has_first_line() || reader.first_line_digest() != state_.first_line_digest))
          return false;
        if (reader.has_first_line() && !state_.has_first_line && id == state_.log) {
          state_.has_first_line = true;
          state_.first_line_digest = reader.first_line_digest();
        }
      }
      if (line.end <= state_.position) continue;
      // The line handled last, ended by a CR at the end of the log then, with the LF that has
      // been written after it since.
      if (state_.after_cr && line.start < state_.position && line.end == state_.position + 1) {
        state_.position = line.end;
        state_.after_cr = false;
        continue;
      }
      if (!line.terminated && !whole) {
        state_.tail = line.cut ? line.text + " " : line.text;
        diagnostics_.Line(log_name_ + ": its last line has no line end yet: a later run counts it");
        return true;
      }
      state_.tail.reset();
      Handle(line, id);
    }
    state_.tail.reset();
    return true;
  }

  // The state now follows the log `id`, from its start.
  void FollowNewLog(const FileId& id) {
    const FileId old = state_.log;
    std::erase_if(state_.counted, [&](const CountedLine& c) { return c.log == old; });
    state_.log = id;
    state_.position = 0;
    state_.lines = 0;
    state_.after_cr = false;
    state_.has_first_line = false;
    state_.first_line_digest = 0;
    state_.tail.reset();
  }

  // The unterminated last line of a log that is gone, as the state kept it.
  void CountKeptTail() {
    if (!state_.tail) return;
    LogLine line;
    line.text = *state_.tail;
    line.cut = line.text.size() > kLogLineMax;
    if (line.cut) line.text.resize(kLogLineMax);
    line.start = state_.position;
    line.end = state_.position + state_.tail->size();
    line.terminated = true;
    Handle(line, state_.log);
    CountSlice();
  }

  void Pass(OwnedFile& log) {
    pass_.before_replace = [this](const std::string& list_name, FileHandle new_list) {
      NoteReplacement(list_name, new_list);
    };
    if (options_.dry_run) pass_.before_replace = nullptr;
    pass_.set_keep_pending(true);
    ExpirePending();
    RetryPending();
    const bool same = found_ && state_.log == log_id_;
    std::uint64_t size = 0;
    if (same) {
      // A log shorter than what was handled of it is another one in the same file.
      const DosResult<std::uint64_t> got = disk_.SizeOf(log.get());
      size = got.ok() ? got.value : 0;
    }
    if (same && size >= state_.position) {
      if (state_.position > 0)
        diagnostics_.Line(log_name_ + ": going on after line " + std::to_string(state_.lines) +
                          " (byte " + std::to_string(state_.position) + "), where the run of " +
                          state_.last_run + " stopped");
      if (ReadLog(log.get(), log_id_, false, true)) {
        CheckIo(log.Close(), kLogClose);
        return;
      }
      // Another log in the inode of the old one, which is gone: the kept last line, then the
      // new log. Its first line has been read: the log is opened again from its start.
      diagnostics_.Line(log_name_ + ": a new log in the place of the one of " + state_.last_run +
                        " (its first line differs): counted from its start");
      CountKeptTail();
      FollowNewLog(log_id_);
      CheckIo(log.Close(), kLogClose);
      DosResult<FileHandle> again = files_.OpenTyped(log_name_);
      CheckIo(again, kLogRead);
      log.Reset(again.value);
      ReadLog(log.get(), log_id_, false, false);
      CheckIo(log.Close(), kLogClose);
      return;
    }
    if (found_) FinishOldLog(same);
    FollowNewLog(log_id_);
    ReadLog(log.get(), log_id_, false, false);
    CheckIo(log.Close(), kLogClose);
  }

  // The log the state follows is no longer under the log's name (rotated) or was cut short:
  // what is left of it is read first, found by its identity in the log's directory.
  void FinishOldLog(bool cut_short) {
    const std::string found =
        cut_short ? "" : disk_.FindInDirectory(disk_.DirectoryOf(real_log_), state_.log);
    if (found.empty()) {
      diagnostics_.Line(log_name_ + ": a new log; the one of " + state_.last_run +
                        (cut_short ? " was cut short" : " is not in its directory any more") +
                        " (" + std::to_string(state_.lines) +
                        " lines of it handled): the new one is counted from its start");
      CountKeptTail();
      return;
    }
    diagnostics_.Line(log_name_ + ": a new log; the one of " + state_.last_run +
                      " is finished first from line " + std::to_string(state_.lines + 1) + " of " +
                      found);
    DosResult<FileHandle> opened = files_.OpenTyped(found);
    if (!opened.ok()) {
      CountKeptTail();
      return;
    }
    OwnedFile old(files_, opened.value);
    if (!ReadLog(old.get(), state_.log, true, true)) CountKeptTail();
    CheckIo(old.Close(), kLogClose);
  }

  LogPass& pass_;
  DosFiles& files_;
  StateDisk& disk_;
  const std::string& log_name_;
  const StateOptions& options_;
  Diagnostics& diagnostics_;
  FileId log_id_;
  std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> counted_keys_;
  std::string real_log_;
  std::string state_name_;
  std::string journal_name_;
  FileHandle state_file_ = -1;
  LogState state_;
  bool found_ = false;
  bool settled_journal_ = false;
  bool journal_used_ = false;
  std::optional<JournalRecord> in_flight_;
  bool armed_ = false;
  // The slice of the log read and not yet counted: its downloads, in log order.
  Slice slice_;
  FileId slice_log_;
  std::uint64_t slice_bytes_ = 0;
  std::size_t shown_ = 0;  // downloads of the slice whose console lines are shown
  bool showing_ = false;
  std::string show_lines_;  // the console lines being put together for one write
};

}  // namespace

std::string LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

void RunWithState(LogPass& pass, DosFiles& files, StateDisk& disk, FileHandle log,
                  const std::string& log_name, const StateOptions& options,
                  Diagnostics& diagnostics) {
  StateRun run(pass, files, disk, log_name, options, diagnostics);
  run.Run(log);
}

}  // namespace tik::tiklog
