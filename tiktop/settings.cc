/*
 * Turns the command line into the run's Settings, opens AREAS.CTL, and supplies the texts the
 * program frame shows (banner, usage, --help, --version). StartUp checks how many parameters there
 * are and takes the first two as the directory and the bulletin. It then reads each later
 * parameter as a slash or dash option by its second character, then the "--" options passed in,
 * then the run's date. Any refusal is told to diagnostics and returns nothing, so the caller shows
 * the usage text. Only once every check has passed are the names taken as typed and the area file
 * opened; the result carries that open handle.
 */
#include "tiktop/settings.h"

#include "common/run/main_input.h"
#include "common/text/toolkit.h"
#include "counterfield/style_option.h"
#include "tiktop/history_file.h"

namespace tik::tiktop {

namespace {

// The usage text, shown after the banner.
constexpr const char* kUsageLines[] = {
    "",
    "TIKTOP writes a bulletin of the most downloaded files of your",
    "board, from the counts TIKLOG keeps in every FILES.BBS named",
    "in your AREAS.CTL file.",
    "",
    "   TIKTOP <pathname> <bulletin> </Sx> </Nnn> </A> </Wn>",
    "",
    "... where <pathname> is the directory of AREAS.CTL, and",
    "    <bulletin> is the file to write (a .BBS bulletin).",
    "    The /Sx sets the style of the count brackets - ",
    "    /S1 -> <  0>; /S2 -> (  0); /S3 -> {  0}; /S4 -> :  0:",
    "    /Nnn shows the nn most downloaded files (1 to 99, 10 if",
    "    not given); /A adds ANSI colours and bars.",
    "    /Wn ranks the downloads of the last n days (1 to 31).",
};

// What --help shows after the usage text.
constexpr const char* kOptions[] = {
    "",
    "Options of this version (they count as no parameter):",
    "    --help      this text",
    "    --version   the program's version and the package's",
    "    --wait=S    wait S seconds at most for another run's hold on a directory",
    "                (600; 0: not at all); an area not had is passed over",
    "    --html      write the bulletin as a web page (UTF-8 HTML)",
    "    --history=FILE  the history of counts that /W reckons from (default:",
    "                .<bulletin>.tik-history beside the bulletin)",
    "",
    "TIK_TODAY=YYYY-MM-DD stands for the run's date (tests, a demonstration).",
    "Drive X: is the directory in TIK_DRIVE_X (TIK_DRIVE_C=/srv/bbs/c). The lists",
    "are only read. Areas passed over and a summary go to standard error. Exit",
    "status: 0 when the bulletin is written, 6 after the usage text, 255 when",
    "stopped, else the DOS error number. See man tiktop.",
};

// The options of this version that tiktop reads itself.
constexpr const char* kOwnOptions[] = {"--html", "--history="};

// The number of an option's one or two digits (/N7, /W31); 0 for any other value.
int OneOrTwoDigits(std::string_view value) {
  // Only one or two decimal digits count: "7" gives 7 and "31" gives 31, while "", "100" and "1A"
  // give 0. Both callers refuse anything below 1, so 0 means refused.
  const bool digits = !value.empty() && value.size() <= 2 &&
                      value.find_first_not_of("0123456789") == std::string_view::npos;
  return digits ? STR_TO_INT(value) : 0;
}

// Tells what is wrong with `param`; the usage text follows.
StartUpOutcome<Settings> BadParameter(const std::string& param, std::string_view why,
                                      Diagnostics& diagnostics) {
  diagnostics.Line(param + ": " + std::string(why));
  return std::nullopt;
}

}  // namespace

const ProgramTexts& Texts() {
  // Built once, on the first call, with kVersion joined into the banner and the version line.
  static const ProgramTexts texts{
      "tiktop",
      {std::string("TIKTOP  version ") + kVersion + "   the most downloaded files of the board",
       "Counts as kept by TIKLOG in every FILES.BBS of AREAS.CTL"},
      kUsageLines,
      kOptions,
      std::string("tiktop ") + kVersion,
      // Nothing to rehearse: tiktop changes no list, and its bulletin is new each night.
      false,
      kOwnOptions,
  };
  return texts;
}

StartUpOutcome<Settings> StartUp(const std::vector<std::string>& params, DosFiles& files,
                                 Console& console, Diagnostics& diagnostics,
                                 const std::vector<std::string>& own_options,
                                 const char* tik_today) {
  // Both positional parameters are needed before any option is looked at.
  if (params.size() < 2) {
    diagnostics.Line(params.empty() ? "no directory of AREAS.CTL and no bulletin given"
                                    : "no bulletin given");
    return std::nullopt;
  }
  // Two names plus at most four options (/S, /N, /A, /W). The first extra word is the one named: 7
  // parameters report params[6] and "7 parameters: at most 6".
  if (params.size() > 6)
    return BadParameter(params[6], std::to_string(params.size()) + " parameters: at most 6",
                        diagnostics);
  Settings settings;
  settings.directory = params[0];
  settings.bulletin = params[1];
  for (std::size_t i = 2; i < params.size(); ++i) {
    const std::string& param = params[i];
    // Options are matched upper-cased, so /s2 and /S2 are the same; the style lookup below still
    // gets the parameter as typed.
    const std::string upper = UPPER(param);
    // A lone "/" or "-" is refused here, which also makes upper[1] below always exist.
    if (upper.size() < 2 || (upper[0] != '/' && upper[0] != '-'))
      return BadParameter(param, "not an option: the options are /Sx, /Nnn, /A and /Wn",
                          diagnostics);
    // The value after the two-character prefix: "/N15" gives "15".
    const std::string_view value = std::string_view(upper).substr(2);
    switch (upper[1]) {
      case 'S': {
        // One character after /S, and no more: tiktop reads no /S12 as style 1.
        const std::string_view pair = value.size() == 1 ? DelimitersOfStyleOption(param) : "";
        // An empty pair is refused with NoSuchStyle's own message rather than BadParameter's.
        if (pair.empty()) {
          diagnostics.Line(NoSuchStyle(param));
          return std::nullopt;
        }
        settings.delimiters = pair;
        break;
      }
      case 'N': {
        // /N, /N0 and /N100 all give 0 and are refused; two digits cap the count at 99.
        const int entries = OneOrTwoDigits(value);
        if (entries < 1)
          return BadParameter(param, "the number of entries is /N1 to /N99", diagnostics);
        // A repeated option overrides the earlier one: "/N5 /N7" ranks 7 entries.
        settings.entries = entries;
        break;
      }
      case 'A':
        if (!value.empty()) return BadParameter(param, "/A takes no value", diagnostics);
        settings.ansi = true;
        break;
      case 'W': {
        const int days = OneOrTwoDigits(value);
        // /W32 to /W99 pass the digit check but fail here.
        if (days < 1 || days > 31)
          return BadParameter(param, "the period is /W1 to /W31 days", diagnostics);
        settings.days = days;
        break;
      }
      default:
        return BadParameter(param, "not an option: the options are /Sx, /Nnn, /A and /Wn",
                            diagnostics);
    }
  }
  bool history_given = false;
  // Any own option other than --html is read as --history=FILE, and its name is whatever follows
  // the prefix. If it is given twice, the last one wins.
  for (const std::string& option : own_options) {
    if (option == "--html") {
      settings.html = true;
    } else {
      settings.history = option.substr(std::string_view("--history=").size());
      history_given = true;
      // A bare "--history=" is refused, since an empty history name means that none is kept.
      if (settings.history.empty())
        return BadParameter(option, "no history file named", diagnostics);
    }
  }
  // A TIK_TODAY set wrong is told whatever the run does with the date: the next run may use it.
  const std::optional<Day> today = RunDay(tik_today);
  if (!today)
    return BadParameter(std::string("TIK_TODAY=") + tik_today, "not a date: the form is YYYY-MM-DD",
                        diagnostics);
  // The date is checked only after every parameter has passed.
  settings.today = *today;
  // --html wins over /A: the clash is only told, and the run goes on without colours.
  if (settings.html && settings.ansi) {
    diagnostics.Line("/A: a web page has no ANSI colours; ignored");
    settings.ansi = false;
  }
  // Both names were typed: relative and host names are the host's own, as tiklog's log name is.
  settings.area_file = settings.directory + "\\AREAS.CTL";
  files.TakeAsTyped(settings.area_file);
  files.TakeAsTyped(settings.bulletin);
  // /W without --history keeps its history under a default name beside the bulletin. --history
  // without /W still keeps one, and without either no history is kept.
  if (settings.days > 0 && !history_given)
    settings.history = DefaultHistoryName(settings.bulletin, files);
  if (!settings.history.empty()) files.TakeAsTyped(settings.history);
  const std::optional<FileHandle> area_file =
      OpenMainInput(settings.area_file, {"area file", "Unable to locate AreaFile - "}, files,
                    console, diagnostics);
  // An area file that cannot be opened ends start-up the same way as a bad parameter does: the
  // usage text follows.
  if (!area_file) return std::nullopt;
  // The settings go out with the open AREAS.CTL handle, which the caller reads to its end.
  return Started<Settings>{settings, *area_file};
}

}  // namespace tik::tiktop
