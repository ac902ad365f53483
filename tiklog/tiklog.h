// TIKLOG, the download counter, as a library call: the program's `main` is this and nothing
// more, so tests run the whole program in-process against a fake disk.
#pragma once

#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "common/dos/state_disk.h"
#include "common/run/console.h"

namespace tik::tiklog {

// Runs TIKLOG with the command line `words` (as the host shell passed them) and returns its exit
// code: 0 after a complete pass, 6 after the usage text, 255 after a break, else the
// input/output error number. What is not the console goes to `diagnostics`. The log's state is
// kept on `state_disk` (the program passes the host's); without one, the run counts the log
// whole, as with --no-state.
int RunTiklog(const std::vector<std::string>& words, DosFiles& files, Console& console,
              Diagnostics& diagnostics = NoDiagnostics(), StateDisk* state_disk = nullptr);

}  // namespace tik::tiklog
