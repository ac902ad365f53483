// TIKLOG's start-up: the command line and the log file; and the texts the program shows besides
// its work (the banner, the usage text, --help and --version).
//
//   tiklog <logfile> [column] [/Sx] [/D]
#pragma once

#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "common/run/console.h"
#include "common/run/program.h"
#include "common/text/text.h"
#include "counterfield/counter_field.h"

namespace tik::tiklog {

inline constexpr char kVersion[] = "4.40";
inline constexpr char kVersionDate[] = "15 September 1990";

// What the command line set; read by the log pass and the counter field.
struct Settings {
  Int16 count_location = 52;                   // 0: start form; 50..75: end form at that column
  std::string delimiters{kDefaultDelimiters};  // the start form's opening and closing characters
  bool include_display = true;                 // whether displayed files count as downloads
};

// Reads `params` (the command line's parameters) into the settings and opens the log: the log
// first, then the options. Nothing when the command line or the log is unusable: what made it so
// has been told to `diagnostics` (and a log that cannot be opened named on the console), and
// the usage text is to follow. A parameter that does not do what it may have been meant to is
// told to `diagnostics` too.
StartUpOutcome<Settings> StartUp(const std::vector<std::string>& params, DosFiles& files,
                                 Console& console, Diagnostics& diagnostics = NoDiagnostics());

// The banner, the usage text, what --help adds and the --version line.
const ProgramTexts& Texts();

}  // namespace tik::tiklog
