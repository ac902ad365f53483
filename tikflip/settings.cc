#include "tikflip/settings.h"

#include "common/run/program.h"
#include "common/text/text.h"
#include "common/text/toolkit.h"

namespace tik::tikflip {

namespace {

// The author's contact, kept in one place; the address is not a real network's.
constexpr char kAuthorAddress[] = "Quarrendel at Fidonet 9:999/999";
constexpr char kContactLine[] =
    "Quarrendel, Fidonet 9:999/999, board (555) 555-0199, 300/1200/2400 baud, 24 hours";

FileHandle FINDAREAFILE(const std::string& param, DosFiles& files, Console& console,
                        Diagnostics& diagnostics) {
  const InputFile area_file{"area file", "Unable to locate AreaFile - ",
                            [&] { INSTRUCTIONS(console); }};
  return OpenInputOrShowUsage(param + "\\AREAS.CTL", area_file, files, console, diagnostics);
}

constexpr const char* kUsageLines[] = {
    "",
    "This program will scan all the file areas in your AREAS.CTL file",
    "and remove the file download counter at the end of the line, and",
    "place a new one at the beginning.  The count delimiters are",
    "chosen by a command line option as follows:",
    "",
    "   TIKFLIP <pathname> </S>",
    "",
    "",
    "                 /S1 Sets delimiters to  <  1>",
    "                 /S2 Sets delimiters to  (  1)",
    "                 /S3 Sets delimiters to  {  1}",
    "                 /S4 Sets delimiters to  :  1:",
    "",
    "Comments or bug reports are cheerfully accepted by the author of",
    "this program - ",
    kContactLine,
    "",
};

}  // namespace

void PrintBanner(Console& console) {
  console.WriteLine(std::string("TIKFLIP  version ") + kVersion + "   by Quarrendel              " +
                    kVersionDate);
  console.WriteLine(std::string("Send comments, questions, or un-mitigated praise to ") +
                    kAuthorAddress);
}

void INSTRUCTIONS(Console& console) {
  for (const char* line : kUsageLines) console.WriteLine(line);
  throw UsageStop{};
}

void PrintHelp(Console& console) {
  static constexpr const char* kOptions[] = {
      "Options of this version (they count as no parameter):",
      "    --help      this text",
      "    --version   the program's version and the package's",
      "    --dry-run   the whole run on a copy of the disk in memory: the console as a",
      "                real run prints it, then on standard error each line of each",
      "                list that would change, old and new; nothing on the disk changes",
      "    --wait=S    wait S seconds at most for another run's hold on a directory",
      "                (600; 0: not at all); an area not had is passed over",
      "",
      "Drive X: is the directory in TIK_DRIVE_X (TIK_DRIVE_C=/srv/bbs/c); the areas of",
      "AREAS.CTL reach no other drive. Mistakes in the setup and a summary of the run",
      "go to standard error. Exit status: 0 after a complete run, 6 after the usage",
      "text, 255 when stopped, else the DOS error number. See man tikflip.",
  };
  PrintBanner(console);
  for (const char* line : kUsageLines) console.WriteLine(line);
  for (const char* line : kOptions) console.WriteLine(line);
}

std::string VersionLine() {
  return std::string("tikflip ") + kVersion + " (" + kVersionDate + "), package tik " +
         PackageVersion();
}

FileHandle StartUp(const std::vector<std::string>& params, DosFiles& files, Console& console,
                   Settings& settings, Diagnostics& diagnostics) {
  PrintBanner(console);
  if (params.size() < 1) {
    diagnostics.Line("no parameters: the directory of AREAS.CTL is needed");
    INSTRUCTIONS(console);
  }
  if (params.size() > 2) {
    diagnostics.Line(std::to_string(params.size()) + " parameters: at most 2");
    INSTRUCTIONS(console);
  }
  const FileHandle area_file = FINDAREAFILE(params[0], files, console, diagnostics);
  settings = Settings{};
  if (params.size() == 2) {
    const Text<5> delim_param = params[1];
    const char second = At(delim_param, 2);
    if (second == 's' || second == 'S') {
      // Only the third character is read: /S12 is style 1, /S4567 style 4.
      const std::string_view pair = DelimitersOfStyle(STR_TO_INT(Copy(delim_param, 3, 1)));
      if (pair.empty()) {
        diagnostics.Line(params[1] + ": the styles are /S1 to /S4");
        INSTRUCTIONS(console);
      }
      settings.delimiters = pair;
    } else {
      diagnostics.Line(params[1] + ": not a style (/S1 to /S4): the brackets stay <>");
    }
  }
  return area_file;
}

}  // namespace tik::tikflip
