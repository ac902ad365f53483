// The log pass with the log's state: a run goes on after the last line an earlier run handled,
// finishes a log that was rotated away (renamed in its directory) before it counts the new one,
// leaves an unterminated last line for a later run, and settles what a run stopped at any
// instant left in flight, so that every download is counted exactly once.
//
// The state is locked (one run per log) from its first read to its last write. It is written
// at the start (which proves it can be) and at the end of the run, also after a stop or an error
// stop; in between, a record is appended to its journal and put on the disk before each list
// replacement, naming the log line and the identity the list takes at that replacement.
#pragma once

#include <functional>
#include <string>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "common/dos/state_disk.h"
#include "tiklog/log_pass.h"
#include "tiklog/log_state.h"

namespace tik::tiklog {

struct StateOptions {
  bool use_state = true;   // --no-state: the log counted whole, nothing read or written
  std::string state_name;  // --state=FILE; empty: beside the log
  bool recount = false;    // --recount
  bool dry_run = false;    // read the state, write nothing
  int wait_seconds = 600;  // --wait: how long another run on the log is waited for
  // The local time, "YYYY-MM-DD HH:MM:SS"; by default the clock's.
  std::function<std::string()> now;
};

// What the downloads of one slice of the log may keep in memory (their records, lines and
// names) before the slice is counted, however little of the log it spans.
inline constexpr std::size_t kSliceKept = 2u << 20;

// Thrown for a --state that names the log or a board's own file (told to the diagnostics
// first): the usage text follows.
struct StateNameRefused {};

// Runs `pass` over `log` (open, read from its start; closed here) with the state `options`
// name. `files` is the disk the log and the lists are read from (a dry run's lists are changed
// in its overlay, the pass's own disk). Throws `StateNameRefused` for a state name that cannot
// be, `IoErrorStop` 100 for an unreadable state and 5 for one
// that cannot be written or locked in time, `BreakStop` for a stop.
void RunWithState(LogPass& pass, DosFiles& files, StateDisk& disk, FileHandle log,
                  const std::string& log_name, const StateOptions& options,
                  Diagnostics& diagnostics);

// "YYYY-MM-DD HH:MM:SS" of the local clock.
std::string LocalNow();

}  // namespace tik::tiklog
