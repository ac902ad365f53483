// TIKTOP, the bulletin of the most downloaded files, as a library call: `main` is this and
// nothing more, so tests run the whole program in-process against a fake disk.
#pragma once

#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "common/run/console.h"

namespace tik::tiktop {

// Runs TIKTOP with the command line `words` (as the host shell passed them): reads AREAS.CTL and
// every list it names (only reading them), ranks their entries by their download counts and
// writes the bulletin; returns the exit code: 0 when the bulletin is written, 6 after the usage
// text, 255 after a break, else the input/output error number.
int RunTiktop(const std::vector<std::string>& words, DosFiles& files, Console& console,
              Diagnostics& diagnostics = NoDiagnostics());

}  // namespace tik::tiktop
