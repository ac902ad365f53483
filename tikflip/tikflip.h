// TIKFLIP, the counter converter, as a library call: the program's `main` is this and nothing
// more, so tests run the whole program in-process against a fake disk.
#pragma once

#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "common/run/console.h"

namespace tik::tikflip {

// Runs TIKFLIP with the command line `words` (as the host shell passed them) and returns its
// exit code: 0 after a complete scan, 6 after the usage text, 255 after a break, else the
// input/output error number. What is not the console goes to `diagnostics`.
int RunTikflip(const std::vector<std::string>& words, DosFiles& files, Console& console,
               Diagnostics& diagnostics = NoDiagnostics());

}  // namespace tik::tikflip
