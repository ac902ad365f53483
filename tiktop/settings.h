// TIKTOP's start-up: the command line and the area file; and the texts the program shows besides
// its work (the banner, the usage text, --help and --version).
//
//   tiktop <directory of AREAS.CTL> <bulletin> [/Sx] [/Nnn] [/A] [/Wn] [--html] [--history=FILE]
#pragma once

#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "common/run/console.h"
#include "common/run/program.h"
#include "counterfield/counter_field.h"
#include "tiktop/dates.h"

namespace tik::tiktop {

inline constexpr char kVersion[] = "1.00";

struct Settings {
  std::string directory;                       // holds AREAS.CTL
  std::string bulletin;                        // the file to write
  std::string area_file;                       // AREAS.CTL in `directory`
  std::string delimiters{kDefaultDelimiters};  // the start form's pair, as the lists were converted
  int entries = 10;                            // how many to show, 1..99
  bool ansi = false;                           // colours and bars
  int days = 0;         // /Wn: rank the downloads of the last n days (1..31); 0: all time
  bool html = false;    // --html: the bulletin is a web page
  std::string history;  // the history of counts to read and write; empty: none is kept
  Day today{};          // the run's date (TIK_TODAY or the local date)
};

// Reads `params` into the settings, then opens AREAS.CTL in their directory. Nothing when the
// command line or the area file is unusable: what made it so has been told to `diagnostics` (and
// an area file that cannot be opened named on the console), and the usage text is to follow.
// `own_options` are the "--" options the program reads itself (--html, --history=FILE);
// `tik_today` is the environment's TIK_TODAY, or null.
StartUpOutcome<Settings> StartUp(const std::vector<std::string>& params, DosFiles& files,
                                 Console& console, Diagnostics& diagnostics = NoDiagnostics(),
                                 const std::vector<std::string>& own_options = {},
                                 const char* tik_today = nullptr);

// The banner, the usage text, what --help adds and the --version line.
const ProgramTexts& Texts();

}  // namespace tik::tiktop
