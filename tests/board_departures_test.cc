// Where the programs read real boards' files differently from the way the old programs did, so
// that no count is stranded and no line dropped: one row per rule, with what the old reading gave
// and what is given now. Each row runs the whole program in-process on a fake disk holding one
// area, C:\FILES\A\, named in C:\OPUS\AREAS.CTL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/run/console.h"
#include "tests/fake_dos_files.h"
#include "tikflip/tikflip.h"
#include "tiklog/tiklog.h"
#include "tiktop/tiktop.h"

namespace tik {
namespace {

using ::tik::testing::FakeDosFiles;

// The one list every row starts from and checks afterwards; it lives in the single area that
// AREAS.CTL or the log names.
const std::string kList = "C:\\FILES\\A\\FILES.BBS";

// Which program a row runs; it also decides whether `areas` is written as AREAS.CTL or as the log.
enum class Program { kTikflip, kTiklog };

// One row of the table: a rule, what the old programs made of the input, and the console, list and
// standard-error text the program must give now.
struct Departure {
  // Also the row's name when gtest prints the parameter, through `PrintTo`.
  const char* rule;
  const char* old_reading;  // what the old programs gave
  Program program;
  std::string areas;       // AREAS.CTL (tikflip), else the log C:\MAX\MAX.LOG (tiklog)
  std::string list;        // C:\FILES\A\FILES.BBS before
  std::string console;     // after the banner
  std::string new_list;    // after; "=" for unchanged
  std::string diagnostic;  // a part of a standard-error line; empty for none asked
  // tiklog's parameters after the log; none for column 0 in the default style.
  std::vector<std::string> options = {"0"};
};

// The usual area line: the path ends in its `\`, and blanks rather than tabs separate the words.
const std::string kArea = "        Download        C:\\FILES\\A\\\r\n";
// A single download of FOO.ZIP from the area, so tiklog raises its count by one.
const std::string kDownloadLog = "= 14 Dec 21:05:47 MAX  DL-Z C:\\FILES\\A\\FOO.ZIP\r\n";
// tiklog prints this after each download it counts, so rows expect it right after `Searching()`.
const std::string kIncremented = "       Incremented successfully\r\n";

// The line tiklog prints before it looks for the downloaded file in the list.
std::string Searching() {
  return "Searching for FOO.ZIP in " + kList + "\r\n";
}

// The line tikflip prints for each area whose list it converts.
std::string Converting() {
  return "       Converting " + kList + "\r\n";
}

// Rows are grouped by rule. The Ctrl-Z rows give worked counts: after the list's Ctrl-Z come 1 + 1
// + 7 + 6 + 17 + 1 = 33 bytes, and after AREAS.CTL's Ctrl-Z come 1 + 10 + 1 + 5 + 2 = 19 bytes.
std::vector<Departure> Departures() {
  // "  Download" takes 10 bytes and these 109 blanks take 109, so the path begins at byte 119. The
  // first 128 bytes therefore end after "C:\FILES\", which is the cut path the F19 row expects the
  // program to pass over.
  const std::string long_blanks(109, ' ');
  return {
      {"F14: a path without its final \\ names the directory",
       "C:\\FILES\\AFILES.BBS: \"Directory path C:\\FILES\\A does not exist\"", Program::kTikflip,
       "        Download        C:\\FILES\\A\r\n", "FOO.ZIP      Foo :  7\r\n", Converting(),
       "FOO.ZIP      <  7>Foo\r\n", ""},
      {"F14: the console shows the added \\", "\"Directory path C:\\FILE\\NOPE does not exist\"",
       Program::kTikflip, "  Download C:\\FILE\\NOPE\r\n", "FOO.ZIP      Foo :  7\r\n",
       "Directory path C:\\FILE\\NOPE\\ does not exist\r\n", "=", ""},
      {"F15: tabs in AREAS.CTL are blanks", "no area line: nothing converted", Program::kTikflip,
       "\tDownload\tC:\\FILES\\A\\\t\r\n", "FOO.ZIP      Foo :  7\r\n", Converting(),
       "FOO.ZIP      <  7>Foo\r\n", ""},
      {"F19: a path that runs into the cut at 128 is passed over",
       "the list of the cut path C:\\FILES\\ converted", Program::kTikflip,
       "  Download" + long_blanks + "C:\\FILES\\A\\\r\n", "FOO.ZIP      Foo :  7\r\n",
       "Path too long - C:\\FILES\\ bypassed.\r\n", "=", ""},
      {"F19: blanks and tabs ending the line are no cut", "the area converted", Program::kTikflip,
       "  Download C:\\FILES\\A\\" + std::string(120, ' ') + "\t\r\n", "FOO.ZIP      Foo :  7\r\n",
       Converting(), "FOO.ZIP      <  7>Foo\r\n", ""},
      {"F16: a tab after the name is read as a blank by the converter",
       "name read as FOO.ZIP<tab>LIST: FOO.ZIP<tab>LIST <  7>9.0h", Program::kTikflip, kArea,
       "FOO.ZIP\tLIST 9.0h\tnew :  7\r\n", Converting(), "FOO.ZIP      <  7>LIST 9.0h\tnew\r\n",
       ""},
      {"F16: ... and by the counter at column 0", "FOO.ZIP\tLIST <  1>9.0h", Program::kTiklog,
       kDownloadLog, "FOO.ZIP\tLIST 9.0h\r\n", Searching() + kIncremented,
       "FOO.ZIP <  1>LIST 9.0h\r\n", ""},
      {"F16: a field only raised keeps its tab", "the same", Program::kTiklog, kDownloadLog,
       "FOO.ZIP\t<  4>LIST\r\n", Searching() + kIncremented, "FOO.ZIP\t<  5>LIST\r\n", ""},
      {"F17: an entry in the start form is left byte for byte",
       "FOO.ZIP      <  0><  7>Foo: the live count restarts at 0", Program::kTikflip, kArea,
       "FOO.ZIP      <  7>Foo :  3  \r\nBAR.ZIP      Bar :  2\r\n", Converting(),
       "FOO.ZIP      <  7>Foo :  3  \r\nBAR.ZIP      <  2>Bar\r\n",
       "1 entry already in the start form left as it was"},
      {"F17: a directory named twice, in another letter case, is converted once",
       "converted twice: <  0><  7>, and FILES.BAK holds the once-converted list",
       Program::kTikflip, kArea + "  download c:\\files\\a\r\n", "FOO.ZIP      Foo :  7\r\n",
       Converting(), "FOO.ZIP      <  7>Foo\r\n", "converted already in this run"},
      {"F18: text after a list's Ctrl-Z is kept at its end",
       "the upload appended after the Ctrl-Z is lost", Program::kTikflip, kArea,
       "FOO.ZIP      Foo :  7\r\n\x1A\nNEW.ZIP      Uploaded on Linux\n", Converting(),
       "FOO.ZIP      <  7>Foo\r\n\x1A\nNEW.ZIP      Uploaded on Linux\n",
       "33 bytes from a Ctrl-Z on kept"},
      {"F18: a log's text after a Ctrl-Z is told, unread", "nothing said", Program::kTiklog,
       kDownloadLog + "\x1A" + kDownloadLog, "FOO.ZIP      <  1>Foo\r\n",
       Searching() + kIncremented, "FOO.ZIP      <  2>Foo\r\n", "bytes from a Ctrl-Z on not read"},
      {"F18: AREAS.CTL's text after a Ctrl-Z is told, unread", "nothing said", Program::kTikflip,
       kArea + "\x1A  Download C:\\B\\\r\n", "FOO.ZIP      Foo :  7\r\n", Converting(),
       "FOO.ZIP      <  7>Foo\r\n", "AREAS.CTL: 19 bytes from a Ctrl-Z on not read"},
      // Not departures, but words where the old counter said nothing; the list is as before.
      {"tiklog at column 0 on an end-form list warns", "nothing said", Program::kTiklog,
       kDownloadLog, "FOO.ZIP      Foo :  7\r\n", Searching() + kIncremented,
       "FOO.ZIP      <  1>Foo :  7\r\n", "convert it with tikflip first"},
      {"tiklog at a column on a start-form list warns",
       "nothing said",
       Program::kTiklog,
       kDownloadLog,
       "FOO.ZIP      <  7>Foo\r\n",
       Searching() + kIncremented,
       "FOO.ZIP      <  7>Foo" + std::string(30, ' ') + " :  1\r\n",
       "holds a start-form count (/S1), but the count was put at column 52",
       {"52"}},
      {"tiklog in another style than the list's warns",
       "nothing said",
       Program::kTiklog,
       kDownloadLog,
       "FOO.ZIP      <  7>Foo\r\n",
       Searching() + kIncremented,
       "FOO.ZIP      (  1)<  7>Foo\r\n",
       "in another style (/S1)",
       {"0", "/S2"}},
  };
}

// gtest calls this to print a row, so a failing row is named by its rule and not by a dump of its
// bytes.
void PrintTo(const Departure& row, std::ostream* out) {
  *out << row.rule;
}

class BoardDepartureTest : public ::testing::TestWithParam<Departure> {};

// Each row gets a fresh fake disk with the three directories and the list. The row's `areas` text
// goes to AREAS.CTL or MAX.LOG, depending on the program.
TEST_P(BoardDepartureTest, GivesWhatTheRuleSays) {
  const Departure& row = GetParam();
  FakeDosFiles files;
  files.AddDirectory("C:\\OPUS");
  files.AddDirectory("C:\\MAX");
  files.AddDirectory("C:\\FILES\\A");
  files.AddFile(kList, row.list);
  CapturedConsole console;
  CapturedDiagnostics diagnostics;
  int code = -1;
  if (row.program == Program::kTikflip) {
    files.AddFile("C:\\OPUS\\AREAS.CTL", row.areas);
    // tikflip is given only the directory, and reads AREAS.CTL from it.
    code = tikflip::RunTikflip({"C:\\OPUS"}, files, console, diagnostics);
  } else {
    files.AddFile("C:\\MAX\\MAX.LOG", row.areas);
    // The log path comes first and the row's options follow; the default {"0"} puts the count at
    // column 0 in the default style.
    std::vector<std::string> words = {"C:\\MAX\\MAX.LOG"};
    words.insert(words.end(), row.options.begin(), row.options.end());
    code = tiklog::RunTiklog(words, files, console, diagnostics);
  }
  EXPECT_EQ(code, 0);
  const std::string text = console.text();
  // Skips the two banner lines by starting after the second CR LF. For "A\r\nB\r\nrest", the
  // second CR LF is found at 4, so the text compared starts at 6, "rest".
  const std::size_t banner = text.find("\r\n", text.find("\r\n") + 2) + 2;
  EXPECT_EQ(text.substr(banner), row.console);
  // "=" stands for the list as the row wrote it, meaning the program must leave it unchanged.
  EXPECT_EQ(files.Content(kList), row.new_list == "=" ? row.list : row.new_list);
  // A diagnostic only needs to appear as part of some standard-error line; rows with none ask for
  // nothing there.
  if (!row.diagnostic.empty()) {
    bool told = false;
    for (const std::string& line : diagnostics.lines())
      told = told || line.find(row.diagnostic) != std::string::npos;
    EXPECT_TRUE(told) << "no line telling \"" << row.diagnostic << "\"";
  }
}

// Runs one test for each row of `Departures()`.
INSTANTIATE_TEST_SUITE_P(Rules, BoardDepartureTest, ::testing::ValuesIn(Departures()));

}  // namespace
}  // namespace tik
