// TIKLOG's pass over the activity log: every counted line rewrites the FILES.BBS of the file's
// directory, raising the count on each line that belongs to the file. Another run working in
// that directory is waited for.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/directory_lock.h"
#include "common/dos/dos_files.h"
#include "common/dos/text_file.h"
#include "common/run/console.h"
#include "tiklog/settings.h"
#include "tiklog/setup_failure.h"
#include "tiklog/slice.h"

namespace tik::tiklog {

// The console line printed after every raised count.
// Error stop addresses of reading and closing the log, whichever pass reads it.
inline constexpr CodeAddress kLogRead{0x0002, 0x0041};
inline constexpr CodeAddress kLogClose{0x0002, 0x0058};

inline constexpr std::string_view kIncrementedLine = "       Incremented successfully";

// What became of the downloads of one run, for its summary on standard error.
struct LogTally {
  int counted = 0;       // downloads whose list had at least one line raised
  int lines_raised = 0;  // "Incremented successfully" lines
  int not_in_list = 0;   // the list was rewritten, but no line of it is the file's
  int no_directory = 0;  // "Directory path ... does not exist"
  int no_list = 0;       // "FILES.BBS not found on path ..."
  int too_long = 0;      // "Path too long - ... bypassed."
  int no_name = 0;       // a logged path ending in "\" or ":", passed over without a word
  // Downloads the setup kept from being counted, by reason ("permission denied"): pending in
  // the log's state, or, without a state, not counted.
  std::map<std::string, int> setup;
  bool setup_pending = false;  // whether those are pending

  // "9 downloads counted, 10 lines raised; not counted: 2 directory not found, ..."
  std::string Summary() const;
};

// What a slice's line comes to before any list is touched.
enum class SliceLine {
  kNothing,  // no download, or one passed over without a word
  kSettled,  // passed over with a console line (its path too long)
  kToList,   // a download for the list of `path`
};

// What became of one log line.
enum class LineOutcome {
  kNotCounted,   // no download line, or passed over for good (no list, path too long, ...)
  kReplaced,     // its list was rewritten (raised, or no line of it was the file's)
  kNoDirectory,  // "Directory path ... does not exist" (see `LogPass::setup_failure`)
};

class LogPass {
 public:
  // `diagnostics` hears of waits for another run.
  LogPass(DosFiles& files, Console& console, const Settings& settings, Diagnostics& diagnostics)
      : files_(files),
        console_(console),
        settings_(settings),
        diagnostics_(diagnostics),
        waits_(diagnostics) {}

  // What the lines handled so far came to.
  const LogTally& tally() const { return tally_; }

  // Reads the open `log` to its end (or Ctrl-Z), handling each line, then closes it. Stops with
  // `BreakStop` between two lines when a stop was asked for, never inside a rewrite.
  void Run(FileHandle log);

  // Handles one log line (`line_was_cut`: it was longer than the 128 characters seen). Prints
  // what it did; a list is either rewritten whole or left as it was.
  LineOutcome CHECKLOGFILELINE(const std::string& log_file_line, bool line_was_cut);

  // ---- Counting a slice of the log list by list ------------------------------------------------

  // Reads the log line `text` (`cut`: it was longer): whether it is a download; for one, keeps
  // the line and its names in `slice` for `download`.
  SliceLine Resolve(std::string_view text, bool cut, Slice& slice, SliceDownload& download);

  // The list `path` + "FILES.BBS" leads to on the host, one for all spellings of it; a path that
  // leads nowhere is its own key.
  std::string ListKey(const std::string& path);

  // Counts every download of `group` (all of one list, in log order) with one hold of the
  // directory's lock, one test of FILES.BAK and one rewrite, each of the list's lines raised
  // for each download in turn, as one download after the other would. Fills in what each
  // download's console lines are and marks them settled; prints nothing. A stop or an error stop
  // leaves them as they are (the list either replaced whole or as it was).
  void CountGroup(const std::vector<SliceDownload*>& group, const Slice& slice);

  // Appends the console lines of `download` to `lines`, each ended by CR LF.
  static void Show(const SliceDownload& download, const Slice& slice, std::string& lines);
  // Prints `lines` (from `Show`) at once.
  void ShowLines(std::string_view lines) { console_.WriteLines(lines); }

  // Runs right before each list replacement, with the list's name and the new list open; what
  // it notes must be on the disk when it returns (the log's state journal).
  std::function<void(const std::string& list_name, FileHandle new_list)> before_replace;

  // Why the directory of the last line that came to `kNoDirectory` could not be used.
  const SetupFailure& setup_failure() const { return setup_failure_; }

  // A download kept pending by the log's state is tried again: a setup failure is told on
  // standard error only (a lock not had in time on the console too), and the tally counts it
  // as pending while `keep_pending`.
  void set_retrying(bool retrying) { retrying_ = retrying; }
  void set_keep_pending(bool keep) { tally_.setup_pending = keep; }
  // How long another run's hold on a directory is waited for (--wait; below 0: without end).
  void set_wait_seconds(int seconds) { waits_.set_wait_seconds(seconds); }

 private:
  DosFiles& files_;
  Console& console_;
  const Settings& settings_;
  // Under the directory's lock: carries over what a board appended to the list during a run cut
  // short after its rename (kept in FILES.BAK), then proves the directory can take the new list
  // with an empty FILES.BAK, created and erased. Returns the test file's failed create.
  DosStatus PrepareDirectory(const std::string& list_name, const std::string& backup_name);
  // Tells once per list and run that `line`, the entry of `filename` in `list_name`, keeps its
  // count in another form or style than the run's. Returns whether the list is told (now or
  // before).
  bool WarnFormMismatch(const std::string& list_name, std::string_view filename,
                        std::string_view line);
  // Prints the console's line when `print` (not when a retry says nothing there), tells why the
  // directory of `path` cannot be used on standard error, and counts it.
  void Unusable(int code, const IoFailure& failure, const std::string& path,
                const std::string& backup_name, bool print);
  // The same, printing the console's line.
  LineOutcome DirectoryUnusable(int code, const IoFailure& failure, const std::string& path,
                                const std::string& backup_name);

  LogTally tally_;
  Diagnostics& diagnostics_;
  std::set<std::string> warned_;  // lists whose entries' form or style was told
  WaitNotices waits_;
  SetupFailure setup_failure_;
  bool retrying_ = false;
  // Lent to every rewrite of the run, so that each reuses the last one's buffers.
  TextBuffers list_buffers_;
};

}  // namespace tik::tiklog
