// Converting one file area's FILES.BBS, keeping the old list as FILES.BAK.
#pragma once

#include <set>
#include <string>

#include "common/dos/directory_lock.h"
#include "common/dos/dos_files.h"
#include "common/dos/text_file.h"
#include "common/run/console.h"

namespace tik::tikflip {

// What became of one area.
enum class AreaOutcome { kConverted, kMissing, kTooLong, kConvertedBefore };

// What the conversions of one run carry from one area to the next.
struct ConversionRun {
  std::set<std::string> converted;  // the lists converted so far, as the disk names each one
  long entries_left = 0;            // entries found in the start form already, left as they were
};

// Converts the FILES.BBS of `path`, the directory a Download line names (`ReadAreaLine`), with
// `FIXLINE`, leaving the old list as FILES.BAK (an older FILES.BAK is erased first). A missing
// list, or a directory too long to name its list, is reported on the console and passed over.
// Another run working in the directory is waited for, and `waits` tells of it. The rewrite works
// in `buffers`, which the scan lends to every area.
//
// A directory whose list this run converted already (however AREAS.CTL spells it: letter case,
// a link) is passed over, told to `diagnostics` only. So is the text after a Ctrl-Z kept at the
// list's end. Entries already in the start form are counted in `run`.
AreaOutcome FINDFILEAREA(const std::string& path, DosFiles& files, Console& console,
                         const std::string& delimiters, WaitNotices& waits, TextBuffers& buffers,
                         ConversionRun& run, Diagnostics& diagnostics);

}  // namespace tik::tikflip
