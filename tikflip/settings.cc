/*
 * Opens AREAS.CTL in the directory named by the first parameter, reads an optional style option
 * into the delimiters, and supplies the texts the program shows besides its work. StartUp returns
 * nothing on a bad command line or an area file that cannot be opened, after telling
 * `diagnostics`, and the caller then shows the usage text. The area file stays with an OwnedFile
 * until StartUp succeeds and hands it over with the settings. Texts builds its table on its first
 * call only.
 */
#include "tikflip/settings.h"

#include "common/dos/owned_file.h"
#include "common/run/main_input.h"
#include "common/text/text.h"
#include "common/text/toolkit.h"
#include "counterfield/style_option.h"

namespace tik::tikflip {

namespace {

// The author's contact, kept in one place; the address is not a real network's.
constexpr char kAuthorAddress[] = "Quarrendel at Fidonet 9:999/999";
// Shown at the end of the usage text; the banner's second line uses the shorter kAuthorAddress
// instead.
constexpr char kContactLine[] =
    "Quarrendel, Fidonet 9:999/999, board (555) 555-0199, 300/1200/2400 baud, 24 hours";

// The directory is joined to the list's name with a backslash: "C:\BBS" gives "C:\BBS\AREAS.CTL".
// The second label is the console's lead-in when the file is not found.
std::optional<FileHandle> FINDAREAFILE(const std::string& param, DosFiles& files, Console& console,
                                       Diagnostics& diagnostics) {
  return OpenMainInput(param + "\\AREAS.CTL", {"area file", "Unable to locate AreaFile - "}, files,
                       console, diagnostics);
}

// The usage text (INSTRUCTIONS), shown after the banner.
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

// What --help shows after the usage text.
constexpr const char* kOptions[] = {
    "Options of this version (they count as no parameter):",
    "    --help      this text",
    "    --version   the program's version and the package's",
    "    --dry-run   the whole run on a copy of the disk in memory: the console as a",
    "                real run prints it, then on standard error each line of each",
    "                list that would change, old and new; nothing on the disk changes",
    "    --wait=S    wait S seconds at most for another run's hold on a directory",
    "                (600; 0: not at all); an area not had is passed over",
    "    --hold-wait=S  wait S seconds at most for a board that holds a list open for",
    "                writing, before and after the list is rewritten; what it appends",
    "                meanwhile is carried into the new list (5; 0: not at all)",
    "",
    "Drive X: is the directory in TIK_DRIVE_X (TIK_DRIVE_C=/srv/bbs/c); the areas of",
    "AREAS.CTL reach no other drive. Mistakes in the setup and a summary of the run",
    "go to standard error. Exit status: 0 after a complete run, 6 after the usage",
    "text, 255 when stopped, else the DOS error number. See man tikflip.",
};

}  // namespace

const ProgramTexts& Texts() {
  // A function-local static is built once, so the version strings are joined a single time and the
  // returned reference stays valid. The two true flags match the --dry-run and --hold-wait entries
  // of kOptions.
  static const ProgramTexts texts{
      "tikflip",
      {std::string("TIKFLIP  version ") + kVersion + "   by Quarrendel              " +
           kVersionDate,
       std::string("Send comments, questions, or un-mitigated praise to ") + kAuthorAddress},
      kUsageLines,
      kOptions,
      std::string("tikflip ") + kVersion + " (" + kVersionDate + ")",
      /*dry_run=*/true,
      /*own_options=*/{},
      /*hold_wait=*/true,
  };
  return texts;
}

StartUpOutcome<Settings> StartUp(const std::vector<std::string>& params, DosFiles& files,
                                 Console& console, Diagnostics& diagnostics) {
  if (params.size() < 1) {
    diagnostics.Line("no parameters: the directory of AREAS.CTL is needed");
    return std::nullopt;
  }
  // For example, "tikflip C:\BBS /S1 X" is three parameters and is refused before any file is
  // opened.
  if (params.size() > 2) {
    diagnostics.Line(std::to_string(params.size()) + " parameters: at most 2");
    return std::nullopt;
  }
  // The area file is opened before the style is looked at, so a missing AREAS.CTL is reported even
  // when the style option is bad too.
  const std::optional<FileHandle> opened = FINDAREAFILE(params[0], files, console, diagnostics);
  if (!opened) return std::nullopt;
  // Closed again when the style option ends the run in the usage text.
  OwnedFile area_file(files, *opened);
  Settings settings;
  if (params.size() == 2) {
    const Text<5> delim_param = params[1];
    if (IsStyleOption(delim_param)) {
      // Only the third character is read: /S12 is style 1, /S4567 style 4.
      const std::string_view pair = DelimitersOfStyleOption(delim_param);
      // An empty pair means the option has the style form but its third character names no style;
      // this ends in the usage text.
      if (pair.empty()) {
        diagnostics.Line(NoSuchStyle(params[1]));
        return std::nullopt;
      }
      settings.delimiters = pair;
    } else {
      diagnostics.Line(params[1] + ": not a style (" + StyleOptions() + "): the brackets stay " +
                       std::string(kDefaultDelimiters));
    }
  }
  // Release hands the open handle over with the settings, so the file stays open for the area
  // scan.
  return Started<Settings>{settings, area_file.Release()};
}

}  // namespace tik::tikflip
