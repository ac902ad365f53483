// TIKTOP's start-up: the banner and the command line.
//
//   tiktop <directory of AREAS.CTL> <bulletin> [/Sx] [/Nnn] [/A]
#pragma once

#include <string>
#include <vector>

#include "common/run/console.h"
#include "common/dos/diagnostics.h"
#include "counterfield/counter_field.h"

namespace tik::tiktop {

inline constexpr char kVersion[] = "1.00";

struct Settings {
  std::string directory;                       // holds AREAS.CTL
  std::string bulletin;                        // the file to write
  std::string delimiters{kDefaultDelimiters};  // the start form's pair, as the lists were converted
  int entries = 10;                            // how many to show, 1..99
  bool ansi = false;                           // colours and bars
};

// Prints the banner and reads `params` into the settings it returns. An unusable command line
// names its fault on `diagnostics`, prints the usage text and throws `UsageStop`.
Settings StartUp(const std::vector<std::string>& params, Console& console,
                 Diagnostics& diagnostics);

// Prints the usage text and throws `UsageStop`.
[[noreturn]] void ShowUsage(Console& console);

// The two banner lines.
void PrintBanner(Console& console);

// `--help`: the banner, the usage text and the options of this version.
void PrintHelp(Console& console);

// `--version`: the program's version and the package's.
std::string VersionLine();

}  // namespace tik::tiktop
