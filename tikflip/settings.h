// TIKFLIP's start-up: the banner, the command line and the area file.
//
//   tikflip <directory of AREAS.CTL> [/Sx]
#pragma once

#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "common/run/console.h"
#include "counterfield/counter_field.h"

namespace tik::tikflip {

inline constexpr char kVersion[] = "1.10";
inline constexpr char kVersionDate[] = "15 September 1990";

// What the command line set; read by the area scan and the conversion.
struct Settings {
  std::string delimiters{kDefaultDelimiters};  // the start form's opening and closing characters
};

// Prints the banner, opens `params[0]` + "\AREAS.CTL" and reads the style option into
// `settings`; returns the open area file. An unusable command line prints the usage text and
// throws `UsageStop`; what made it unusable is told to `diagnostics`.
FileHandle StartUp(const std::vector<std::string>& params, DosFiles& files, Console& console,
                   Settings& settings, Diagnostics& diagnostics = NoDiagnostics());

// The two banner lines.
void PrintBanner(Console& console);

// Prints the usage text and throws `UsageStop`.
[[noreturn]] void INSTRUCTIONS(Console& console);

// The banner, the usage text and this version's own options and environment (--help).
void PrintHelp(Console& console);

// "tikflip 1.10 (15 September 1990), package tik 1.0.0" (--version).
std::string VersionLine();

}  // namespace tik::tikflip
