// TIKFLIP's start-up: the command line and the area file; and the texts the program shows
// besides its work (the banner, the usage text, --help and --version).
//
//   tikflip <directory of AREAS.CTL> [/Sx]
#pragma once

#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "common/run/console.h"
#include "common/run/program.h"
#include "counterfield/counter_field.h"

namespace tik::tikflip {

inline constexpr char kVersion[] = "1.10";
inline constexpr char kVersionDate[] = "15 September 1990";

// What the command line set; read by the area scan and the conversion.
struct Settings {
  std::string delimiters{kDefaultDelimiters};  // the start form's opening and closing characters
};

// Opens `params[0]` + "\AREAS.CTL", then reads the style option into the settings. Nothing when
// the command line or the area file is unusable: what made it so has been told to `diagnostics`
// (and an area file that cannot be opened named on the console), and the usage text is to
// follow.
StartUpOutcome<Settings> StartUp(const std::vector<std::string>& params, DosFiles& files,
                                 Console& console, Diagnostics& diagnostics = NoDiagnostics());

// The banner, the usage text, what --help adds and the --version line.
const ProgramTexts& Texts();

}  // namespace tik::tikflip
