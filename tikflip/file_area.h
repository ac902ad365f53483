// Converting one file area's FILES.BBS, keeping the old list as FILES.BAK.
#pragma once

#include <string>

#include "common/dos/directory_lock.h"
#include "common/dos/dos_files.h"
#include "common/dos/text_file.h"
#include "common/run/console.h"

namespace tik::tikflip {

// What became of one area.
enum class AreaOutcome { kConverted, kMissing, kTooLong };

// Converts the FILES.BBS of `path`, the directory a Download line names (`ReadAreaLine`), with
// `FIXLINE`, leaving the old list as FILES.BAK (an older FILES.BAK is erased first). A missing
// list, or a directory too long to name its list, is reported on the console and passed over.
// Another run working in the directory is waited for, and `waits` tells of it. The rewrite works
// in `buffers`, which the scan lends to every area.
AreaOutcome FINDFILEAREA(const std::string& path, DosFiles& files, Console& console,
                         const std::string& delimiters, WaitNotices& waits, TextBuffers& buffers);

}  // namespace tik::tikflip
