#include "tiklog/settings.h"

#include "common/toolkit.h"

namespace tik::tiklog {

namespace {

// The author's contact, kept in one place; the address is not a real network's.
constexpr char kAuthorAddress[] = "Quarrendel at Fidonet 9:999/999";
constexpr char kContactLine[] =
    "this version - Quarrendel, Fidonet 9:999/999, board (555) 555-0199, 1200/2400/9600 baud";

// The parameters, numbered from 1 as the command line numbers them.
class Params {
 public:
  explicit Params(const std::vector<std::string>& params) : params_(params) {}
  Int16 count() const { return static_cast<Int16>(params_.size()); }
  const std::string& operator()(Int16 n) const { return params_[static_cast<std::size_t>(n - 1)]; }

 private:
  const std::vector<std::string>& params_;
};

void SETDISPLAYCOUNTFLAG(const Params& params, Int16 WHICHONE, bool& DISPSW) {
  DISPSW = UPPER(params(WHICHONE)) != "/D";
}

void SETCOUNTCOLUMN(const Params& params, Int16& COUNTPOINT, bool& INCLUDEDISPLAY) {
  NumberReading reading = TextToNumber(params(2));
  COUNTPOINT = reading.value;
  if (reading.error_pos > 0) {
    // Not a column: the second parameter may be the display switch.
    COUNTPOINT = 52;
    SETDISPLAYCOUNTFLAG(params, params.count(), INCLUDEDISPLAY);
  } else if (COUNTPOINT != 0 && (COUNTPOINT < 50 || COUNTPOINT > 75)) {
    COUNTPOINT = 52;
  }
}

void SETDELIMITERTYPE(std::string_view PARAM, Console& console, Settings& settings) {
  // Only the third character is read: /S12 is style 1.
  Int16 DELIMITERTYPE = STR_TO_INT(Copy(PARAM, 3, 1));
  switch (DELIMITERTYPE) {
    case 1: settings.DELIMITERS = "<>"; break;
    case 2: settings.DELIMITERS = "()"; break;
    case 3: settings.DELIMITERS = "{}"; break;
    case 4: settings.DELIMITERS = "::"; break;
    default: INSTRUCTIONS(console);
  }
}

// Parameters 3 and 4: a style option or the display switch, told apart by the second character
// alone (the first is never looked at, so -S2 acts like /S2).
void ExamineOption(const Params& params, Int16 n, Console& console, Settings& settings) {
  Text<128> DELIMPARAM = params(n);
  char second = At(DELIMPARAM, 2);
  if (second == 'S' || second == 's') SETDELIMITERTYPE(DELIMPARAM, console, settings);
  // The display switch is always read from the last parameter, whichever one asked.
  if (second == 'D' || second == 'd')
    SETDISPLAYCOUNTFLAG(params, params.count(), settings.INCLUDEDISPLAY);
}

FileHandle FINDLOGFILE(const Params& params, DosFiles& files, Console& console) {
  Text<64> LOGFILENAME = params(1);
  // A longer name is never opened under its cut form: that could be another file.
  if (params(1).size() <= LOGFILENAME.kMax) {
    DosResult<FileHandle> log = files.OpenRead(LOGFILENAME.str());
    if (log.ok()) return log.value;
  }
  console.WriteLine(Join("Unable to locate logfile - ", LOGFILENAME));
  INSTRUCTIONS(console);
}

}  // namespace

void INSTRUCTIONS(Console& console) {
  static constexpr const char* kLines[] = {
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
  for (const char* line : kLines) console.WriteLine(line);
  throw UsageStop{};
}

FileHandle StartUp(const std::vector<std::string>& param_list, DosFiles& files, Console& console,
                   Settings& settings) {
  console.WriteLine(std::string("TIKLOG  version ") + VERSION + "   by Quarrendel              " +
                    VERSION_DATE);
  console.WriteLine(std::string("Send comments, questions, or un-mitigated praise to ") +
                    kAuthorAddress);
  settings = Settings{};
  Params params(param_list);
  if (params.count() < 1 || params.count() > 4) INSTRUCTIONS(console);
  FileHandle log = FINDLOGFILE(params, files, console);
  if (params.count() == 1) {
    settings.COUNTLOCATION = 52;
  } else {
    SETCOUNTCOLUMN(params, settings.COUNTLOCATION, settings.INCLUDEDISPLAY);
  }
  if (params.count() >= 3) ExamineOption(params, 3, console, settings);
  if (params.count() == 4) ExamineOption(params, 4, console, settings);
  return log;
}

}  // namespace tik::tiklog
