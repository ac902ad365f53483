// tikflip's command line and its pass over AREAS.CTL, run in-process on a fake disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/run/console.h"
#include "tests/fake_dos_files.h"
#include "tikflip/tikflip.h"

namespace tik::tikflip {
namespace {

using ::tik::testing::FakeDosFiles;

const std::string kBanner =
    "TIKFLIP  version 1.10   by Quarrendel              15 September 1990\r\n"
    "Send comments, questions, or un-mitigated praise to Quarrendel at Fidonet 9:999/999\r\n";

// Printed after the banner whenever a run returns 6: for a wrong parameter count, an unknown
// style, or an area file that cannot be located.
const std::string kUsage =
    "\r\n"
    "This program will scan all the file areas in your AREAS.CTL file\r\n"
    "and remove the file download counter at the end of the line, and\r\n"
    "place a new one at the beginning.  The count delimiters are\r\n"
    "chosen by a command line option as follows:\r\n"
    "\r\n"
    "   TIKFLIP <pathname> </S>\r\n"
    "\r\n"
    "\r\n"
    "                 /S1 Sets delimiters to  <  1>\r\n"
    "                 /S2 Sets delimiters to  (  1)\r\n"
    "                 /S3 Sets delimiters to  {  1}\r\n"
    "                 /S4 Sets delimiters to  :  1:\r\n"
    "\r\n"
    "Comments or bug reports are cheerfully accepted by the author of\r\n"
    "this program - \r\n"
    "Quarrendel, Fidonet 9:999/999, board (555) 555-0199, 300/1200/2400 baud, 24 hours\r\n"
    "\r\n";

// The one list on the test board. Conversion moves the count at the line end to the front, in the
// chosen delimiters: ":  5" becomes "<  5>" under the default style.
const std::string kList = "FOO.ZIP      Some text :  5\r\n";

// A board whose AREAS.CTL in C:\OPUS names one area, C:\FILES\A\.
void MakeBoard(FakeDosFiles& files) {
  files.AddDirectory("C:\\OPUS");
  files.AddDirectory("C:\\FILES");
  files.AddDirectory("C:\\FILES\\A");
  // The keyword is indented here. A Download in column one is skipped, as the AreaCases table
  // shows.
  files.AddFile("C:\\OPUS\\AREAS.CTL", "        Download        C:\\FILES\\A\\\r\n");
  files.AddFile("C:\\FILES\\A\\FILES.BBS", kList);
}

// "FILES.B" matches both FILES.BBS and FILES.BAK, so a call touching either a list or its backup
// counts.
bool TouchedAnyList(const FakeDosFiles& files) {
  return std::any_of(files.calls().begin(), files.calls().end(),
                     [](const std::string& call) { return call.find("FILES.B") != call.npos; });
}

class TikflipCommandLineTest : public ::testing::Test {
 protected:
  // Tests that need a fresh disk for each case build their own. After the first conversion the
  // list no longer ends in a count.
  TikflipCommandLineTest() { MakeBoard(files_); }

  // The fixture's disk and console are shared, so a second Run in the same test sees the first
  // run's changes and console text.
  int Run(const std::vector<std::string>& params) { return RunTikflip(params, files_, console_); }

  FakeDosFiles files_;
  CapturedConsole console_;
};

// The rows show how the option is read. Its first character is never checked, and the S may be
// either case. Only the third character picks the style, so "/S12" gives style 1 and "/S4567"
// gives style 4. An option whose second character is not S, such as "/D2" or "X", leaves the
// default "<>". A lower-case path still finds the area file.
TEST_F(TikflipCommandLineTest, StyleOptionChoosesTheBrackets) {
  const struct {
    std::vector<std::string> params;
    const char* field;
  } kCases[] = {
      {{"C:\\OPUS"}, "<  5>"},           {{"C:\\OPUS", "/S1"}, "<  5>"},
      {{"C:\\OPUS", "/S2"}, "(  5)"},    {{"C:\\OPUS", "/s3"}, "{  5}"},
      {{"C:\\OPUS", "/S4"}, ":  5:"},    {{"C:\\OPUS", "-S2"}, "(  5)"},
      {{"C:\\OPUS", "xS2"}, "(  5)"},    {{"C:\\OPUS", "/S12"}, "<  5>"},
      {{"C:\\OPUS", "/S4567"}, ":  5:"}, {{"C:\\OPUS", "/D2"}, "<  5>"},
      {{"C:\\OPUS", "X"}, "<  5>"},      {{"c:\\opus"}, "<  5>"},
  };
  for (const auto& row : kCases) {
    // The trace shows the last parameter: the option, or the path when no option is given.
    SCOPED_TRACE(row.params.back());
    FakeDosFiles files;
    MakeBoard(files);
    CapturedConsole console;
    EXPECT_EQ(RunTikflip(row.params, files, console), 0);
    EXPECT_EQ(files.Content("C:\\FILES\\A\\FILES.BBS"),
              std::string("FOO.ZIP      ") + row.field + "Some text\r\n");
    // One line per converted list, indented seven blanks. It gives the area directory as written,
    // with FILES.BBS appended.
    EXPECT_EQ(console.text(), kBanner + "       Converting C:\\FILES\\A\\FILES.BBS\r\n");
  }
}

// The empty call log shows the parameter count is checked before AREAS.CTL is opened.
TEST_F(TikflipCommandLineTest, WrongParameterCountShowsUsageWithoutOpeningAreas) {
  const std::vector<std::string> kCases[] = {
      {},
      {"C:\\OPUS", "/S2", "/S3"},
  };
  for (const auto& params : kCases) {
    SCOPED_TRACE(params.size());
    FakeDosFiles files;
    MakeBoard(files);
    CapturedConsole console;
    EXPECT_EQ(RunTikflip(params, files, console), 6);
    EXPECT_EQ(console.text(), kBanner + kUsage);
    EXPECT_TRUE(files.calls().empty());
  }
}

// A bad style, unlike a wrong count, is found only after AREAS.CTL is opened. It is still caught
// before any list or backup is touched, so the list keeps its bytes.
TEST_F(TikflipCommandLineTest, BadStyleShowsUsageAfterOpeningAreasAndTouchesNoList) {
  // A digit outside 1 to 4, a missing digit and a non-digit after S are all rejected, whatever the
  // case of S.
  for (const char* style : {"/S5", "/S0", "/S", "/SX", "/S-1", "/s9"}) {
    SCOPED_TRACE(style);
    FakeDosFiles files;
    MakeBoard(files);
    CapturedConsole console;
    EXPECT_EQ(RunTikflip({"C:\\OPUS", style}, files, console), 6);
    EXPECT_EQ(console.text(), kBanner + kUsage);
    EXPECT_EQ(files.calls().front(), "open C:\\OPUS\\AREAS.CTL");
    EXPECT_FALSE(TouchedAnyList(files));
    EXPECT_EQ(files.Content("C:\\FILES\\A\\FILES.BBS"), kList);
  }
}

TEST_F(TikflipCommandLineTest, MissingAreaFileNamesBuiltNameAndNeverReadsStyle) {
  // "/S9" would be a bad style, yet the run stops on the missing area file first. It names the
  // built name, the directory followed by "\AREAS.CTL".
  EXPECT_EQ(Run({"C:\\NOWHERE", "/S9"}), 6);
  EXPECT_EQ(console_.text(),
            kBanner + "Unable to locate AreaFile - C:\\NOWHERE\\AREAS.CTL\r\n" + kUsage);
  EXPECT_FALSE(TouchedAnyList(files_));
}

TEST_F(TikflipCommandLineTest, AreaFileThatIsADirectoryIsNotLocated) {
  // A directory standing at the area file's name counts as missing.
  files_.AddDirectory("C:\\BOARD\\AREAS.CTL");
  EXPECT_EQ(Run({"C:\\BOARD"}), 6);
  EXPECT_EQ(console_.text(),
            kBanner + "Unable to locate AreaFile - C:\\BOARD\\AREAS.CTL\r\n" + kUsage);
}

// 54 characters of directory and "\AREAS.CTL" fill the 64 characters of the name; one more and
// the name would be cut, and a cut name could open another file: it is never opened.
TEST_F(TikflipCommandLineTest, AreaFileNameOver64CharactersIsNeverOpened) {
  // "C:\" plus 51 letters is 54 characters. With the 10 of "\AREAS.CTL", the name is exactly 64,
  // so it is opened; its empty content converts nothing, and the run returns 0.
  const std::string dir54 = "C:\\" + std::string(51, 'D');
  files_.AddDirectory(dir54);
  files_.AddFile(dir54 + "\\AREAS.CTL", "");
  EXPECT_EQ(Run({dir54}), 0);
  EXPECT_EQ(console_.text(), kBanner);

  // One more character makes 65. Cut to 64, the name ends in "AREAS.CT", and a file planted there
  // names area A.
  const std::string dir55 = dir54 + "E";
  const std::string cut = (dir55 + "\\AREAS.CTL").substr(0, 64);
  ASSERT_EQ(cut, dir55 + "\\AREAS.CT");
  files_.AddDirectory(dir55);
  files_.AddFile(cut, "  Download C:\\FILES\\A\\\r\n");
  CapturedConsole console;
  EXPECT_EQ(RunTikflip({dir55}, files_, console), 6);
  // The message shows the cut name, yet no open of it is recorded, and area A's list keeps its
  // bytes.
  EXPECT_EQ(console.text(), kBanner + "Unable to locate AreaFile - " + cut + "\r\n" + kUsage);
  const auto& calls = files_.calls();
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "open " + FakeDosFiles::Normal(cut)),
            calls.end());
  EXPECT_EQ(files_.Content("C:\\FILES\\A\\FILES.BBS"), kList);
}

// Which AREAS.CTL lines name an area: every area line leads to exactly one console line, and on
// this disk, which holds no area directory, that line names the directory handed on.
struct AreaCase {
  // Used as the test's name suffix, so it must be unique and made of letters and digits only.
  const char* name;
  std::string areas;
  std::string console;  // after the banner
};

// The parameterized disk holds only C:\OPUS, so each area line that is seen produces exactly this
// message. That makes the console a record of the parsed path.
std::string Missing(const std::string& path) {
  return "Directory path " + path + " does not exist\r\n";
}

// A Download line that runs past the 128 characters read: its path is cut, so nothing is touched.
std::string TooLong(const std::string& path) {
  return "Path too long - " + path + " bypassed.\r\n";
}

// The lines are upper-cased, and DOWNLOAD counts only after a leading blank or tab and before
// another; this holds even inside a "%" comment. Everything after the keyword, blanks removed, is
// the path, with a "\" added if it has none. So "% where callers download files" yields "FILES\".
// Lines are read 128 characters at a time: 109 x's, a blank and "Download " reach column 119,
// leaving 9 characters, "C:\FILES\", for the path.
std::vector<AreaCase> AreaCases() {
  const std::string filler(100, 'x');
  return {
      {"IndentedMixedCaseKeyword", "  Download C:\\FILES\\A\\\r\n", Missing("C:\\FILES\\A\\")},
      {"LowerCaseLineIsUpperCased", "  download c:\\files\\a\\\r\n", Missing("C:\\FILES\\A\\")},
      {"SeveralBlanksAfterKeywordAreRemoved", "  DOWNLOAD   C:\\FILES\\A\\\r\n",
       Missing("C:\\FILES\\A\\")},
      {"KeywordInColumnOneIsSkipped", "Download C:\\FILES\\A\\\r\n", ""},
      {"DownloadPathIsSkipped", "  DownloadPath C:\\A\\\r\n", ""},
      {"KeywordAtLineEndIsSkipped", "  Download\r\n", ""},
      {"TabAfterKeywordIsABlank", "  Download\tC:\\FILES\\A\\\r\n", Missing("C:\\FILES\\A\\")},
      {"TabBeforeKeywordIsABlank", "\tDownload C:\\FILES\\A\\\r\n", Missing("C:\\FILES\\A\\")},
      {"PathWithoutFinalBackslashGetsOne", "  Download C:\\FILES\\A\r\n",
       Missing("C:\\FILES\\A\\")},
      {"TwoKeywordsTakeAllAfterTheFirst", "  Download C:\\A\\ Download C:\\B\\\r\n",
       Missing("C:\\A\\DOWNLOADC:\\B\\")},
      {"CommentHoldingTheWordIsAnAreaLine", "% where callers download files\r\n",
       Missing("FILES\\")},
      {"AreaBlockInBoardStyle",
       "Area 1\r\n"
       "        FileInfo        New uploads\r\n"
       "        Download        C:\\MAX\\FILE\\NEWUP\\\r\n"
       "        Upload          C:\\MAX\\FILE\\NEWUP\\\r\n"
       "End Area\r\n"
       "% Download area two\r\n"
       "Area 2\r\n"
       "        Download        C:\\MAX\\FILE\\OLD\\\r\n"
       "End Area\r\n",
       Missing("C:\\MAX\\FILE\\NEWUP\\") + Missing("AREATWO\\") + Missing("C:\\MAX\\FILE\\OLD\\")},
      {"KeywordCrossingColumn128IsNotSeen",
       std::string(125, 'x') + " Download C:\\A\\\r\n  Download C:\\B\\\r\n", Missing("C:\\B\\")},
      {"PathRunningIntoTheCutIsPassedOver",
       std::string(109, 'x') + " Download C:\\FILES\\LONGER\\\r\n  Download C:\\B\\\r\n",
       TooLong("C:\\FILES\\") + Missing("C:\\B\\")},
      {"CtrlZEndsTheAreaFile", "  Download C:\\A\\\r\n\x1A  Download C:\\B\\\r\n",
       Missing("C:\\A\\")},
      {"EmptyAreaFile", "", ""},
      {"NoAreaLine", "Area 1\r\n        FileInfo        Uploads\r\nEnd Area\r\n", ""},
      {"LastLineWithoutCarriageReturn", "  Download C:\\A\\\r\n  Download C:\\B\\",
       Missing("C:\\A\\") + Missing("C:\\B\\")},
      {"LinesEndedByCarriageReturnAlone", "  Download C:\\A\\\r  Download C:\\B\\\r",
       Missing("C:\\A\\") + Missing("C:\\B\\")},
      {"LinesEndedByLineFeedAlone", "% on Linux\n  Download /srv/bbs/a/\n  Download /srv/bbs/b/\n",
       Missing("/SRV/BBS/A/") + Missing("/SRV/BBS/B/")},
      {"LineFeedLinePathRunningIntoTheCut",
       std::string(109, 'x') + " Download C:\\FILES\\LONGER\\\n  Download /b/\n",
       TooLong("C:\\FILES\\") + Missing("/B/")},
  };
}

// Failure messages print only the case name, not the whole area file.
void PrintTo(const AreaCase& row, std::ostream* out) {
  *out << row.name;
}

class TikflipAreaLineTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(TikflipAreaLineTest, HandsOnTheDirectoryAfterTheKeyword) {
  FakeDosFiles files;
  files.AddDirectory("C:\\OPUS");
  files.AddFile("C:\\OPUS\\AREAS.CTL", GetParam().areas);
  CapturedConsole console;
  // Every case returns 0: a missing directory or a bypassed path is reported and the scan goes on.
  EXPECT_EQ(RunTikflip({"C:\\OPUS"}, files, console), 0);
  EXPECT_EQ(console.text(), kBanner + GetParam().console);
  EXPECT_EQ(files.Snapshot().size(), 1u);  // nothing made beside AREAS.CTL
  // No handle stays open, even when the area file ends at a Ctrl-Z or without a final line end.
  EXPECT_EQ(files.open_count(), 0);
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(TikflipAreasCtl, TikflipAreaLineTest, ::testing::ValuesIn(AreaCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tik::tikflip
