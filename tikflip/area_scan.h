// TIKFLIP's start-up and its pass over AREAS.CTL.
//
//   tikflip <directory of AREAS.CTL> [/Sx]
#pragma once

#include <string>
#include <vector>

#include "common/console.h"
#include "common/diagnostics.h"
#include "common/dos_files.h"

namespace tik::tikflip {

inline constexpr char VERSION[] = "1.10";
inline constexpr char VERSION_DATE[] = "15 September 1990";

// Prints the banner, opens `params[0]` + "\AREAS.CTL" and reads the style option into
// `DELIMITERS`; returns the open area file. An unusable command line prints the usage text and
// throws `UsageStop`.
FileHandle StartUp(const std::vector<std::string>& params, DosFiles& files, Console& console,
                   std::string& DELIMITERS);

// Reads the open `AREAFILE` to its end (or Ctrl-Z): every line holding " DOWNLOAD " once
// upper-cased names an area whose FILES.BBS is converted. Stops with `BreakStop` between two
// lines when a stop was asked for. Closes the file.
void ScanAreas(FileHandle AREAFILE, DosFiles& files, Console& console,
               const std::string& DELIMITERS);

// Prints the usage text and throws `UsageStop`.
[[noreturn]] void INSTRUCTIONS(Console& console);

// Runs TIKFLIP and returns its exit code: 0 after a complete scan, 6 after the usage text, 255
// after a break, else the input/output error number. What is not the console goes to
// `diagnostics`.
int RunTikflip(const std::vector<std::string>& params, DosFiles& files, Console& console,
               Diagnostics& diagnostics = NoDiagnostics());

}  // namespace tik::tikflip
