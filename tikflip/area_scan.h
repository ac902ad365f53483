// TIKFLIP's pass over AREAS.CTL: every area line converts that area's FILES.BBS.
#pragma once

#include <string>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "common/run/console.h"
#include "tikflip/settings.h"

namespace tik::tikflip {

// What became of the areas of one run, for its summary on standard error.
struct AreaTally {
  int converted = 0;
  int missing = 0;        // "Directory path ... does not exist"
  int too_long = 0;       // "Path too long - ... bypassed."
  int again = 0;          // a directory converted before in the run
  long entries_left = 0;  // entries in the start form already, left as they were

  // "3 areas converted; passed over: 1 directory or FILES.BBS not found"
  std::string Summary() const;
};

// Reads the open `area_file` to its end (or Ctrl-Z): every Download line (`ReadAreaLine`) names an
// area whose FILES.BBS is converted, and counted in `tally` when given.
// Stops with `BreakStop` between two lines when a stop was asked for. Closes the file. Waits for
// other runs are told to `diagnostics`.
void ScanAreas(FileHandle area_file, DosFiles& files, Console& console, const Settings& settings,
               AreaTally* tally = nullptr, Diagnostics& diagnostics = NoDiagnostics(),
               int wait_seconds = -1);

}  // namespace tik::tikflip
