/*
 * Turns a command line of one to four parameters into Settings plus an open log handle, and
 * supplies the program's banner, usage and options texts. StartUp checks the parameter count and
 * opens the log named by the first parameter. It reads the column from the second parameter and
 * passes the third and fourth to ExamineOption, which sets a count style or the display switch. A
 * final pass warns about a /D that turned nothing off. Bad columns and unrecognised options only
 * draw a message, while an unknown style or an unopened log ends start-up with no settings.
 */
#include "tiklog/settings.h"

#include "common/dos/owned_file.h"
#include "common/run/main_input.h"
#include "common/text/toolkit.h"
#include "counterfield/counter_field.h"
#include "counterfield/style_option.h"

namespace tik::tiklog {

namespace {

// The author's contact, kept in one place; the address is not a real network's.
constexpr char kAuthorAddress[] = "Quarrendel at Fidonet 9:999/999";
constexpr char kContactLine[] =
    "this version - Quarrendel, Fidonet 9:999/999, board (555) 555-0199, 1200/2400/9600 baud";

// The parameters, numbered from 1 as the command line numbers them.
class Params {
 public:
  // Holds a reference, so the vector must outlive this object; n counts from 1, so params(1) is
  // the log name.
  explicit Params(const std::vector<std::string>& params) : params_(params) {}
  Int16 count() const { return static_cast<Int16>(params_.size()); }
  const std::string& operator()(Int16 n) const { return params_[static_cast<std::size_t>(n - 1)]; }

 private:
  const std::vector<std::string>& params_;
};

// The flag is set either way: false only for exactly /D in either case, true for anything else.
void SETDISPLAYCOUNTFLAG(const Params& params, Int16 which_one, bool& display_switch) {
  display_switch = UPPER(params(which_one)) != "/D";
}

void SETCOUNTCOLUMN(const Params& params, Int16& count_point, bool& include_display,
                    Diagnostics& diagnostics) {
  // A non-number (error_pos above zero) falls back to column 52 and is taken as a possible display
  // switch, read from the last parameter. For example, TIKLOG X.LOG /D turns displays off without
  // a warning.
  const NumberReading reading = TextToNumber(params(2));
  count_point = reading.value;
  if (reading.error_pos > 0) {
    // Not a column: the second parameter may be the display switch.
    count_point = 52;
    SETDISPLAYCOUNTFLAG(params, params.count(), include_display);
    if (UPPER(params(2)) != "/D")
      diagnostics.Line(params(2) + ": not a column (0, or 50 to 75): counts go at column 52");
  } else if (count_point != 0 && (count_point < 50 || count_point > 75)) {
    count_point = 52;
    diagnostics.Line(params(2) + ": the columns are 0 and 50 to 75: counts go at column 52");
  }
}

// False when `param` names no style: the usage text follows.
bool SETDELIMITERTYPE(std::string_view param, Settings& settings, Diagnostics& diagnostics) {
  // An empty pair signals that `param` names no style.
  const std::string_view pair = DelimitersOfStyleOption(param);
  if (pair.empty()) {
    diagnostics.Line(NoSuchStyle(param));
    return false;
  }
  settings.delimiters = pair;
  return true;
}

// Parameters 3 and 4: a style option or the display switch, told apart by the second character
// alone (the first is never looked at, so -S2 acts like /S2). False when the usage text follows.
bool ExamineOption(const Params& params, Int16 n, Settings& settings, Diagnostics& diagnostics) {
  const Text<128> delim_param = params(n);
  // A style naming no known delimiters ends start-up. A valid style stores its pair and still goes
  // on to the display test.
  const bool style = IsStyleOption(delim_param);
  if (style && !SETDELIMITERTYPE(delim_param, settings, diagnostics)) return false;
  // The display switch is always read from the last parameter, whichever one asked.
  const char second = At(delim_param, 2);
  const bool display = second == 'D' || second == 'd';
  if (display) SETDISPLAYCOUNTFLAG(params, params.count(), settings.include_display);
  // An option of neither kind only draws a message, and true is still returned.
  if (!style && !display)
    diagnostics.Line(params(n) + ": neither a style (" + StyleOptions() + ") nor /D: ignored");
  return true;
}

std::optional<FileHandle> FINDLOGFILE(const Params& params, DosFiles& files, Console& console,
                                      Diagnostics& diagnostics) {
  // An empty result ends start-up; the role word and the prefix for a log that cannot be located
  // go to the shared opener.
  return OpenMainInput(params(1), {"log", "Unable to locate logfile - "}, files, console,
                       diagnostics);
}

// The usage text (INSTRUCTIONS), shown after the banner.
constexpr const char* kUsageLines[] = {
    "",
    "TIKLOG inserts into the FILES.BBS record for a file, a count of",
    "the number of times the  file was read or downloaded.  Run this",
    "command right before throwing away the log file. This program",
    "supports OPUS/Binkley/Maximus style log files.",
    "",
    "Comments or bug reports are cheerfully accepted by the author of",
    kContactLine,
    "",
    "   TIKLOG <filename> <column> </Sx> </D>",
    "",
    "... where <filename> is the name of your log file, and",
    "    <column> is the location of count in FILES.BBS. (Use zero",
    "    if you would like the counts at start of the line).  If",
    "    the \"/D\" is used the OPUS Display lines will not count.",
    "    The /Sx sets the style of the count brackets - ",
    "    /S1 -> <  0>; /S2 -> (  0); /S3 -> {  0}; /S4 -> :  0:",
};

// What --help shows after the usage text.
constexpr const char* kOptions[] = {
    "",
    "Options of this version (they count as no parameter):",
    "    --help      this text",
    "    --version   the program's version and the package's",
    "    --dry-run   the whole run on a copy of the disk in memory: the console as a",
    "                real run prints it, then on standard error each line of each",
    "                list that would change, old and new; nothing on the disk changes;",
    "                the log's state is read, not written",
    "    --state=FILE  keep the log's state in FILE, not in .LOG.tik-state beside it",
    "    --no-state  keep no state: the whole log is counted, every time",
    "    --recount   count the log from its start again, forgetting what is pending",
    "    --wait=S    wait S seconds at most for another run's hold on a directory or",
    "                on the log's state (600; 0: not at all)",
    "    --hold-wait=S  wait S seconds at most for a board that holds a list open for",
    "                writing, before and after the list is rewritten; what it appends",
    "                meanwhile is carried into the new list (5; 0: not at all)",
    "",
    "The state beside the log makes each download count once: a rerun goes on after",
    "the last line handled, a rotated log is finished first, a last line without its",
    "line end waits, and a download the setup kept from being counted stays pending",
    "(31 days at most; TIK_TODAY=YYYY-MM-DD sets the date) until a run can count it.",
    "",
    "Drive X: is the directory in TIK_DRIVE_X (TIK_DRIVE_C=/srv/bbs/c); the log's",
    "names reach no other drive. Mistakes in the setup and a summary of the run go",
    "to standard error. Exit status: 0 after a complete run, 6 after the usage",
    "text, 255 when stopped, else the DOS error number. See man tiklog.",
};

}  // namespace

const ProgramTexts& Texts() {
  // Built once on the first call and then returned by reference. The two flags match the --dry-run
  // and --hold-wait entries of the options text.
  static const ProgramTexts texts{
      "tiklog",
      {std::string("TIKLOG  version ") + kVersion + "   by Quarrendel              " + kVersionDate,
       std::string("Send comments, questions, or un-mitigated praise to ") + kAuthorAddress},
      kUsageLines,
      kOptions,
      std::string("tiklog ") + kVersion + " (" + kVersionDate + ")",
      /*dry_run=*/true,
      /*own_options=*/{},
      /*hold_wait=*/true,
  };
  return texts;
}

StartUpOutcome<Settings> StartUp(const std::vector<std::string>& param_list, DosFiles& files,
                                 Console& console, Diagnostics& diagnostics) {
  Params params(param_list);
  // Zero or more than four parameters are refused before any file is opened.
  if (params.count() < 1) {
    diagnostics.Line("no parameters: the log file is needed");
    return std::nullopt;
  }
  if (params.count() > 4) {
    diagnostics.Line(std::to_string(params.count()) + " parameters: at most 4");
    return std::nullopt;
  }
  // The log is opened before any option is read, so a missing log ends the run whatever the
  // options say.
  const std::optional<FileHandle> opened = FINDLOGFILE(params, files, console, diagnostics);
  if (!opened) return std::nullopt;
  // Closed again when the options end the run in the usage text.
  OwnedFile log(files, *opened);
  Settings settings;
  // A lone log name puts counts at column 52 and leaves the display switch at its Settings
  // default.
  if (params.count() == 1) {
    settings.count_location = 52;
  } else {
    SETCOUNTCOLUMN(params, settings.count_location, settings.include_display, diagnostics);
  }
  // A false from either call (an unknown style) returns early, and the OwnedFile closes the log.
  if (params.count() >= 3 && !ExamineOption(params, 3, settings, diagnostics)) return std::nullopt;
  if (params.count() == 4 && !ExamineOption(params, 4, settings, diagnostics)) return std::nullopt;
  // A /D that does not stand alone in the last place turns nothing off.
  for (Int16 n = 2; n <= params.count() && settings.include_display; ++n) {
    const char second = At(params(n), 2);
    // Warns on a parameter from the second on whose second character is D and which is not a
    // number. For TIKLOG X.LOG 52 /D /S1, the /D reads the last parameter /S1, so displays stay
    // counted and one warning appears.
    if ((second == 'D' || second == 'd') && TextToNumber(params(n)).error_pos > 0) {
      diagnostics.Line(params(n) +
                       ": displayed files still count: only a last parameter of exactly /D "
                       "turns them off");
      break;
    }
  }
  // Release hands the open log over with the settings, so the OwnedFile no longer closes it.
  return Started<Settings>{settings, log.Release()};
}

}  // namespace tik::tiklog
