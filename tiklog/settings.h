// TIKLOG's start-up: the banner, the command line and the log file.
//
//   tiklog <logfile> [column] [/Sx] [/D]
#pragma once

#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "common/run/console.h"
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

// Prints the banner, reads `params` (the command line's parameters) into `settings` and opens
// the log, which it returns. An unusable command line or log prints the usage text and throws
// `UsageStop`. What made it unusable, and a parameter that does not do what it may have been
// meant to, are told to `diagnostics`.
FileHandle StartUp(const std::vector<std::string>& params, DosFiles& files, Console& console,
                   Settings& settings, Diagnostics& diagnostics = NoDiagnostics());

// The two banner lines.
void PrintBanner(Console& console);

// Prints the usage text and throws `UsageStop`.
[[noreturn]] void INSTRUCTIONS(Console& console);

// The banner, the usage text and this version's own options and environment (--help).
void PrintHelp(Console& console);

// "tiklog 4.40 (15 September 1990), package tik 1.0.0" (--version).
std::string VersionLine();

}  // namespace tik::tiklog
