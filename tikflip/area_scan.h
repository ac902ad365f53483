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
// throws `UsageStop`; what made it unusable is told to `diagnostics`.
FileHandle StartUp(const std::vector<std::string>& params, DosFiles& files, Console& console,
                   std::string& DELIMITERS, Diagnostics& diagnostics = NoDiagnostics());

// What became of the areas of one run, for its summary on standard error.
struct AreaTally {
  int converted = 0;
  int missing = 0;   // "Directory path ... does not exist"
  int too_long = 0;  // "Path too long - ... bypassed."

  // "3 areas converted; passed over: 1 directory or FILES.BBS not found"
  std::string Summary() const;
};

// Reads the open `AREAFILE` to its end (or Ctrl-Z): every line holding " DOWNLOAD " once
// upper-cased names an area whose FILES.BBS is converted, and counted in `tally` when given.
// Stops with `BreakStop` between two lines when a stop was asked for. Closes the file. Waits for
// other runs are told to `diagnostics`.
void ScanAreas(FileHandle AREAFILE, DosFiles& files, Console& console,
               const std::string& DELIMITERS, AreaTally* tally = nullptr,
               Diagnostics& diagnostics = NoDiagnostics());

// The two banner lines.
void PrintBanner(Console& console);

// Prints the usage text and throws `UsageStop`.
[[noreturn]] void INSTRUCTIONS(Console& console);

// The banner, the usage text and this version's own options and environment (--help).
void PrintHelp(Console& console);

// "tikflip 1.10 (15 September 1990), package tik 1.0.0" (--version).
std::string VersionLine();

// Runs TIKFLIP and returns its exit code: 0 after a complete scan, 6 after the usage text, 255
// after a break, else the input/output error number. What is not the console goes to
// `diagnostics`.
int RunTikflip(const std::vector<std::string>& params, DosFiles& files, Console& console,
               Diagnostics& diagnostics = NoDiagnostics());

}  // namespace tik::tikflip
