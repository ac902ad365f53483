#include "tiktop/settings.h"

#include "common/dos/dos_error.h"
#include "common/run/program.h"
#include "common/text/toolkit.h"

namespace tik::tiktop {

namespace {

constexpr const char* kUsageLines[] = {
    "",
    "TIKTOP writes a bulletin of the most downloaded files of your",
    "board, from the counts TIKLOG keeps in every FILES.BBS named",
    "in your AREAS.CTL file.",
    "",
    "   TIKTOP <pathname> <bulletin> </Sx> </Nnn> </A>",
    "",
    "... where <pathname> is the directory of AREAS.CTL, and",
    "    <bulletin> is the file to write (a .BBS bulletin).",
    "    The /Sx sets the style of the count brackets - ",
    "    /S1 -> <  0>; /S2 -> (  0); /S3 -> {  0}; /S4 -> :  0:",
    "    /Nnn shows the nn most downloaded files (1 to 99, 10 if",
    "    not given); /A adds ANSI colours and bars.",
};

[[noreturn]] void BadParameter(const std::string& param, std::string_view why, Console& console,
                               Diagnostics& diagnostics) {
  diagnostics.Line(param + ": " + std::string(why));
  ShowUsage(console);
}

}  // namespace

void ShowUsage(Console& console) {
  for (const char* line : kUsageLines) console.WriteLine(line);
  throw UsageStop{};
}

void PrintBanner(Console& console) {
  console.WriteLine(std::string("TIKTOP  version ") + kVersion +
                    "   the most downloaded files of the board");
  console.WriteLine("Counts as kept by TIKLOG in every FILES.BBS of AREAS.CTL");
}

void PrintHelp(Console& console) {
  static constexpr const char* kOptions[] = {
      "",
      "Options of this version (they count as no parameter):",
      "    --help      this text",
      "    --version   the program's version and the package's",
      "    --wait=S    wait S seconds at most for another run's hold on a directory",
      "                (600; 0: not at all); an area not had is passed over",
      "",
      "Drive X: is the directory in TIK_DRIVE_X (TIK_DRIVE_C=/srv/bbs/c). The lists",
      "are only read. Areas passed over and a summary go to standard error. Exit",
      "status: 0 when the bulletin is written, 6 after the usage text, 255 when",
      "stopped, else the DOS error number. See man tiktop.",
  };
  PrintBanner(console);
  for (const char* line : kUsageLines) console.WriteLine(line);
  for (const char* line : kOptions) console.WriteLine(line);
}

std::string VersionLine() {
  return std::string("tiktop ") + kVersion + ", package tik " + PackageVersion();
}

Settings StartUp(const std::vector<std::string>& params, Console& console,
                 Diagnostics& diagnostics) {
  PrintBanner(console);
  if (params.size() < 2) {
    diagnostics.Line(params.empty() ? "no directory of AREAS.CTL and no bulletin given"
                                    : "no bulletin given");
    ShowUsage(console);
  }
  if (params.size() > 5)
    BadParameter(params[5], std::to_string(params.size()) + " parameters: at most 5", console,
                 diagnostics);
  Settings settings;
  settings.directory = params[0];
  settings.bulletin = params[1];
  for (std::size_t i = 2; i < params.size(); ++i) {
    const std::string& param = params[i];
    const std::string upper = UPPER(param);
    if (upper.size() < 2 || (upper[0] != '/' && upper[0] != '-'))
      BadParameter(param, "not an option: the options are /Sx, /Nnn and /A", console, diagnostics);
    const std::string_view value = std::string_view(upper).substr(2);
    switch (upper[1]) {
      case 'S': {
        const std::string_view pair =
            value.size() == 1 ? DelimitersOfStyle(static_cast<Int16>(value[0] - '0')) : "";
        if (pair.empty()) BadParameter(param, "the styles are /S1 to /S4", console, diagnostics);
        settings.delimiters = pair;
        break;
      }
      case 'N': {
        const bool digits = !value.empty() && value.size() <= 2 &&
                            value.find_first_not_of("0123456789") == std::string_view::npos;
        if (!digits || STR_TO_INT(value) < 1)
          BadParameter(param, "the number of entries is /N1 to /N99", console, diagnostics);
        settings.entries = STR_TO_INT(value);
        break;
      }
      case 'A':
        if (!value.empty()) BadParameter(param, "/A takes no value", console, diagnostics);
        settings.ansi = true;
        break;
      default:
        BadParameter(param, "not an option: the options are /Sx, /Nnn and /A", console,
                     diagnostics);
    }
  }
  return settings;
}

}  // namespace tik::tiktop
