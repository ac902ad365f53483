// TIKLOG's start-up: what each command line sets, and the banner and the usage text the run
// shows around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/run/console.h"
#include "tests/fake_dos_files.h"
#include "tiklog/settings.h"
#include "tiklog/tiklog.h"

namespace tik::tiklog {
namespace {

using tik::testing::FakeDosFiles;

// Runs TIKLOG's start-up, and then the whole program, against a fake DOS file system and a
// captured console. It checks which settings each command line yields, whether the log is opened
// and stays open, and what the console shows. Start gives each command line a fresh fake disk
// holding MAX.LOG and calls StartUp, which prints nothing itself. RunTiklog adds the exit code and
// the console output, which the tests compare byte for byte with kBanner and kUsage.
const char kBanner[] =
    "TIKLOG  version 4.40   by Quarrendel              15 September 1990\r\n"
    "Send comments, questions, or un-mitigated praise to Quarrendel at Fidonet 9:999/999\r\n";

// The comparison is exact, including the CR LF line ends and the space after "brackets -", so any
// change to the program's usage text must be made here too.
const char kUsage[] =
    "\r\n"
    "TIKLOG inserts into the FILES.BBS record for a file, a count of\r\n"
    "the number of times the  file was read or downloaded.  Run this\r\n"
    "command right before throwing away the log file. This program\r\n"
    "supports OPUS/Binkley/Maximus style log files.\r\n"
    "\r\n"
    "Comments or bug reports are cheerfully accepted by the author of\r\n"
    "this version - Quarrendel, Fidonet 9:999/999, board (555) 555-0199, 1200/2400/9600 baud\r\n"
    "\r\n"
    "   TIKLOG <filename> <column> </Sx> </D>\r\n"
    "\r\n"
    "... where <filename> is the name of your log file, and\r\n"
    "    <column> is the location of count in FILES.BBS. (Use zero\r\n"
    "    if you would like the counts at start of the line).  If\r\n"
    "    the \"/D\" is used the OPUS Display lines will not count.\r\n"
    "    The /Sx sets the style of the count brackets - \r\n"
    "    /S1 -> <  0>; /S2 -> (  0); /S3 -> {  0}; /S4 -> :  0:\r\n";

// What start-up made of one command line.
struct Outcome {
  bool usage = false;       // the usage text is to follow
  bool log_opened = false;  // the log was opened before the end
  bool log_open = false;    // and is open still
  // Filled only when start-up accepted the line; on the usage path it keeps its default values.
  Settings settings;
  // Holds only what StartUp itself wrote, not what the whole run prints.
  std::string console;
};

// Each call gets its own fake disk and console, so no open file or recorded call carries over from
// one row to the next.
Outcome Start(const std::vector<std::string>& params) {
  FakeDosFiles files;
  files.AddFile("MAX.LOG", "");
  CapturedConsole console;
  Outcome outcome;
  // StartUpOutcome tests false when the command line is refused, and its settings are read only
  // when it holds some.
  const StartUpOutcome<Settings> started = StartUp(params, files, console);
  outcome.usage = !started;
  if (started) outcome.settings = started->settings;
  const auto& calls = files.calls();
  // The fake records each call as text. Finding "open MAX.LOG" shows that the log was opened, even
  // if it was closed again before StartUp returned.
  outcome.log_opened = std::find(calls.begin(), calls.end(), "open MAX.LOG") != calls.end();
  // A nonzero count means a file is still open when StartUp returns, which is how an accepted log
  // is left for the rest of the run.
  outcome.log_open = files.open_count() > 0;
  outcome.console = console.text();
  return outcome;
}

// The params leave out the program name, which operator<< prints as "tiklog" so that a trace reads
// like the command a sysop typed.
struct Row {
  std::vector<std::string> params;
  // Settings expected after an accepted command line; nullopt: the usage text.
  std::optional<Settings> settings;
};

std::ostream& operator<<(std::ostream& os, const Row& row) {
  os << "tiklog";
  for (const std::string& p : row.params) os << " " << p;
  return os;
}

// Builds an expected Settings from the three fields the table compares; every other field keeps
// its default and is not checked.
Settings Set(Int16 column, const char* delimiters, bool display) {
  Settings s;
  s.count_location = column;
  s.delimiters = delimiters;
  s.include_display = display;
  return s;
}

TEST(TiklogStartUpTest, CommandLineTable) {
  const std::string log = "MAX.LOG";
  // The second word is always the column. A value of 0, or 50 to 75, is kept, and a leading + or $
  // hex is accepted ($3C gives 60). Anything else falls back to 52, whether out of range (49, 76,
  // -60) or not a number (60x). So "/D 60" gives column 52, because 60 is then the third word.
  const Row rows[] = {
      {{log}, Set(52, "<>", true)},
      {{log, "0"}, Set(0, "<>", true)},
      {{log, "49"}, Set(52, "<>", true)},
      {{log, "76"}, Set(52, "<>", true)},
      {{log, "50"}, Set(50, "<>", true)},
      {{log, "75"}, Set(75, "<>", true)},
      {{log, "-60"}, Set(52, "<>", true)},
      {{log, "+60"}, Set(60, "<>", true)},
      {{log, "$3C"}, Set(60, "<>", true)},
      {{log, "$3c"}, Set(60, "<>", true)},
      {{log, "$FFCE"}, Set(52, "<>", true)},  // -50 as a 16-bit word
      {{log, "32768"}, Set(52, "<>", true)},  // beyond 16 bits: no number
      {{log, "60x"}, Set(52, "<>", true)},
      {{log, "/D"}, Set(52, "<>", false)},
      {{log, "/d"}, Set(52, "<>", false)},
      {{log, "/S2"}, Set(52, "<>", true)},
      {{log, "/S2", "/D"}, Set(52, "<>", false)},
      {{log, "/D", "60"}, Set(52, "<>", true)},
      {{log, "60", "/s3"}, Set(60, "{}", true)},
      {{log, "60", "/S12"}, Set(60, "<>", true)},
      {{log, "60", "xS4"}, Set(60, "::", true)},
      {{log, "60", "-S2"}, Set(60, "()", true)},
      {{log, "0", "/S4"}, Set(0, "::", true)},
      {{log, "60", "/D"}, Set(60, "<>", false)},
      {{log, "60", "/S2", "/D"}, Set(60, "()", false)},
      {{log, "60", "/D", "/S2"}, Set(60, "()", true)},
      {{log, "60", "/DX"}, Set(60, "<>", true)},
      {{log, "60", "/S2", "/DX"}, Set(60, "()", true)},
      {{log, "60", "/S2", "/S3"}, Set(60, "{}", true)},
      {{log, "60", "ABC"}, Set(60, "<>", true)},
      {{log, "60", "X"}, Set(60, "<>", true)},
      {{log, "60", "/S5"}, std::nullopt},
      {{log, "60", "/S0"}, std::nullopt},
      {{log, "60", "/S"}, std::nullopt},
      {{log, "60", "/SX"}, std::nullopt},
      {{log, "60", "/D", "/S9"}, std::nullopt},
  };
  // A /S word is judged by its second and third characters only: xS4 gives ::, and /S12 reads as
  // /S1, the <> style. A missing digit or one outside 1 to 4 refuses the line, and a later /S
  // replaces an earlier one. /D counts only when it is the last word, spelled exactly /D or /d.
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row);
    Outcome outcome = Start(row.params);
    // Refused rows open the log too, so the log is opened before the switches are judged.
    EXPECT_TRUE(outcome.log_opened);
    // The banner and the usage text are the run's; a log that is not used is closed again.
    EXPECT_EQ(outcome.console, "");
    // ASSERT stops the row here, because on a mismatch row.settings may be empty and would be
    // dereferenced below.
    ASSERT_EQ(outcome.usage, !row.settings.has_value());
    // An accepted log stays open for the run; the log of a refused line must have been closed
    // again.
    EXPECT_EQ(outcome.log_open, !outcome.usage);
    if (outcome.usage) continue;
    EXPECT_EQ(outcome.settings.count_location, row.settings->count_location);
    EXPECT_EQ(outcome.settings.delimiters, row.settings->delimiters);
    EXPECT_EQ(outcome.settings.include_display, row.settings->include_display);
  }
}

// No words at all, or five words, are refused before any file is touched, unlike the bad switches
// in the table, which are refused only after the log is opened.
TEST(TiklogStartUpTest, WrongParameterCountNeverOpensTheLog) {
  const std::vector<std::string> lines[] = {
      {},
      {"MAX.LOG", "60", "/S2", "/D", "/S3"},
  };
  for (const auto& params : lines) {
    SCOPED_TRACE(params.size());
    Outcome outcome = Start(params);
    EXPECT_TRUE(outcome.usage);
    EXPECT_FALSE(outcome.log_opened);
    EXPECT_EQ(outcome.console, "");
  }
}

// The exit codes and the console as the sysop sees them, through the whole program.
TEST(TiklogStartUpTest, UnusableLogEndsWithUsage) {
  const std::string long_name(70, 'L');
  struct Case {
    const char* why;
    std::string param;
    std::string shown;  // the name in the message
  };
  // The message shows the name as start-up kept it: a name over 64 characters is cut to its first
  // 64. The fake holds files under both the full and the cut name, so an attempt to open either
  // would be recorded.
  const Case cases[] = {
      {"missing", "NOSUCH.LOG", "NOSUCH.LOG"},
      {"a directory", "LOGDIR", "LOGDIR"},
      {"missing directory", "C:\\NOWHERE\\MAX.LOG", "C:\\NOWHERE\\MAX.LOG"},
      // Both the whole name and its first 64 characters exist: neither may be opened.
      {"name over 64 characters", long_name, long_name.substr(0, 64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakeDosFiles files;
    files.AddDirectory("LOGDIR");
    files.AddFile(long_name, "= 14 Dec MAX  DL-Z A.ZIP\r\n");
    files.AddFile(long_name.substr(0, 64), "= 14 Dec MAX  DL-Z A.ZIP\r\n");
    CapturedConsole console;
    // Column 0 is valid, so the log alone causes exit code 6. The console then shows the banner,
    // the message and the usage text, in that order.
    EXPECT_EQ(RunTiklog({c.param, "0"}, files, console), 6);
    EXPECT_EQ(console.text(),
              std::string(kBanner) + "Unable to locate logfile - " + c.shown + "\r\n" + kUsage);
    EXPECT_EQ(files.open_count(), 0);
    // No open of either long name was ever recorded, so the length check comes before any attempt
    // to open the log.
    for (const std::string& call : files.calls()) {
      EXPECT_NE(call, "open " + long_name);
      EXPECT_NE(call, "open " + long_name.substr(0, 64));
    }
  }
}

// Exit 6 comes with the usage text and exit 0 with the banner alone. 60 Ls plus ".LOG" makes 64
// characters, the longest name that is still opened.
TEST(TiklogStartUpTest, ExitCodes) {
  struct Case {
    std::vector<std::string> params;
    int exit_code;
    std::string console;
  };
  const Case cases[] = {
      {{}, 6, std::string(kBanner) + kUsage},
      {{"MAX.LOG", "60", "/S5"}, 6, std::string(kBanner) + kUsage},
      {{"MAX.LOG", "60", "/S2", "/D"}, 0, kBanner},
      {{std::string(60, 'L') + ".LOG"}, 0, kBanner},  // 64 characters: opened
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.size());
    FakeDosFiles files;
    files.AddFile("MAX.LOG", "");
    // Both accepted logs are empty, so those runs have nothing to count and print the banner
    // alone.
    files.AddFile(std::string(60, 'L') + ".LOG", "");
    CapturedConsole console;
    EXPECT_EQ(RunTiklog(c.params, files, console), c.exit_code);
    EXPECT_EQ(console.text(), c.console);
  }
}

}  // namespace
}  // namespace tik::tiklog
