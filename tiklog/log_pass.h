// TIKLOG's pass over the activity log: every counted line rewrites the FILES.BBS of the file's
// directory, raising the count on each line that belongs to the file. Another run working in
// that directory is waited for.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "common/dos/diagnostics.h"
#include "common/dos/directory_lock.h"
#include "common/dos/dos_files.h"
#include "common/dos/text_file.h"
#include "common/run/console.h"
#include "tiklog/settings.h"
#include "tiklog/setup_failure.h"

namespace tik::tiklog {

// The console line printed after every raised count.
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
  // Tells why the directory of `path` cannot be used, prints the console's line, and counts it.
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
