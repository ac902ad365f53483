// TIKLOG's pass over the activity log, run whole against an in-memory disk: the console lines,
// the lists before and after, and what stands on the disk when an operation fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dos/stop_request.h"
#include "common/run/console.h"
#include "tests/fake_console.h"
#include "tests/fake_dos_files.h"
#include "tiklog/tiklog.h"

namespace tik::tiklog {
namespace {

using tik::testing::DosOp;
using tik::testing::FakeDosFiles;

const char kList[] = "D:\\UPLOAD\\FILES.BBS";
const char kBackup[] = "D:\\UPLOAD\\FILES.BAK";
// The one log line most tests feed tiklog: a Z-protocol download of NEW.ARC from D:\UPLOAD, which
// sends the search to FILES.BBS in that same directory, as kSearching shows.
const char kDownload[] = "= 14 Dec 21:05:47 MAX  DL-Z D:\\UPLOAD\\NEW.ARC\r\n";
const char kSearching[] = "Searching for NEW.ARC in D:\\UPLOAD\\FILES.BBS\r\n";
// The seven blanks in front are part of what tiklog prints, so they must stay for the console
// comparisons to match.
const char kIncremented[] = "       Incremented successfully\r\n";

// The console after the two banner lines.
std::string AfterBanner(const std::string& text) {
  // Searching again from just past the first CR LF finds the second one; for "A\r\nB\r\nC", first
  // is 1, second is 4, and the result is "C".
  std::size_t first = text.find("\r\n");
  std::size_t second = first == std::string::npos ? first : text.find("\r\n", first + 2);
  // A console without two line ends gives a marker that no expected text equals, so the comparison
  // fails with that marker instead of substr throwing.
  return second == std::string::npos ? "<no banner>" : text.substr(second + 2);
}

// `s` filled with blanks to `width` characters.
std::string Padded(std::string s, std::size_t width) {
  // resize also cuts a longer string down to `width`; the callers only pass text shorter than the
  // width.
  s.resize(width, ' ');
  return s;
}

// `s` with every CR LF turned into a lone LF, as a list saved on Linux has it.
std::string LfOnly(std::string s) {
  // Only the CR of each pair is erased, and the search goes on from the LF that took its place, so
  // each pair loses exactly one byte.
  for (std::size_t at = 0; (at = s.find("\r\n", at)) != std::string::npos;) s.erase(at, 1);
  return s;
}

// A count of zero or less gives the empty string, which lets the console expectations use
// Repeat(kIncremented, 0) for a list where nothing was raised.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A list of about 220 KiB, so that reading and writing it takes several buffers, with the
// downloaded file's entry in the middle.
std::string BigList(const char* entry) {
  std::string list;
  for (int i = 0; i < 3000; ++i) {
    if (i == 1500) list += entry;
    list +=
        "FILE" + std::to_string(i) + ".ZIP    A description of some length, to fill the list\r\n";
  }
  return list;
}

// Each test gets a fresh in-memory disk holding D:\UPLOAD and a console that keeps every line,
// fills in its own files, then calls Run once.
class LogPassTest : public ::testing::Test {
 protected:
  LogPassTest() { files_.AddDirectory("D:\\UPLOAD"); }

  // The default arguments name the log and column 0, the setting under which tiklog looks for and
  // raises a start-form field.
  int Run(const std::vector<std::string>& params = {"MAX.LOG", "0"}) {
    return RunTiklog(params, files_, console_);
  }

  std::string Events() const { return AfterBanner(console_.text()); }

  // The operations that name a file, in order: what a crash at any point would leave behind.
  std::vector<std::string> NamedCalls() const {
    // Calls that name only MAX.LOG carry no backslash, so what remains are the operations on the
    // upload directory and its files.
    std::vector<std::string> named;
    for (const std::string& call : files_.calls()) {
      if (call.find('\\') != std::string::npos) named.push_back(call);
    }
    return named;
  }

  FakeDosFiles files_;
  CapturedConsole console_;
};

// The entry is written in lower case yet is still raised, so matching the log's NEW.ARC ignores
// case; the other lines come back byte for byte.
TEST_F(LogPassTest, DownloadRaisesStartFormCount) {
  files_.AddFile("MAX.LOG", kDownload);
  files_.AddFile(kList,
                 "OLD.ZIP      <  2>An old file\r\n"
                 "new.arc      <  4>The new arc\r\n"
                 " continued description\r\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Events(), std::string(kSearching) + kIncremented);
  EXPECT_EQ(files_.Content(kList),
            "OLD.ZIP      <  2>An old file\r\n"
            "new.arc      <  5>The new arc\r\n"
            " continued description\r\n");
  // FILES.BAK serves only while the list is replaced and is gone after a run that succeeds.
  EXPECT_FALSE(files_.HasFile(kBackup));
  EXPECT_EQ(files_.Content("MAX.LOG"), kDownload);
  // No handle opened during the run is left open.
  EXPECT_EQ(files_.open_count(), 0);
}

TEST_F(LogPassTest, ListIsReplacedInOneStepUnderTheDirectoryLock) {
  files_.AddFile("MAX.LOG", kDownload);
  files_.AddFile(kList, "NEW.ARC      x\r\n");
  ASSERT_EQ(Run(), 0);
  // Locked before the test file; the old list takes FILES.BAK as its second name, as it is
  // renamed before the new list is made; the new list is made beside the old one and renamed
  // over it; the backup goes last.
  const std::vector<std::string> expected = {
      "lock D:\\UPLOAD\\FILES.BAK",
      "create D:\\UPLOAD\\FILES.BAK",
      "erase D:\\UPLOAD\\FILES.BAK",
      "open D:\\UPLOAD\\FILES.BBS",
      "link D:\\UPLOAD\\FILES.BBS D:\\UPLOAD\\FILES.BAK",
      "temporary D:\\UPLOAD\\FILES.BBS",
      "replace D:\\UPLOAD\\.FILES.BBS.TIK-1-0000000000000000 D:\\UPLOAD\\FILES.BBS",
      "syncdir D:\\UPLOAD\\FILES.BBS",
      "erase D:\\UPLOAD\\FILES.BAK",
  };
  // The whole named sequence is compared, so an added, dropped or reordered step on the directory
  // fails this test.
  EXPECT_EQ(NamedCalls(), expected);
  const auto& calls = files_.calls();
  // Searching from the back finds the last erase of FILES.BAK, the one made after the new list is
  // in place.
  const auto erase = std::find(calls.rbegin(), calls.rend(), expected.back());
  // The erase must not be the very last call, or the next line would step past the end.
  ASSERT_NE(erase, calls.rbegin());
  // std::prev on a reverse iterator moves toward the end of the call list, so this is the call
  // made right after that erase; rfind at 0 tests that it begins with "unlock ".
  EXPECT_EQ(std::prev(erase)->rfind("unlock ", 0), 0u) << "the lock is let go right after";
}

TEST(LogPassEndFormTest, EndFormAtTheChosenColumn) {
  struct Case {
    std::vector<std::string> params;
    std::string after;
  };
  // With no column, the old end form is taken out of the line and a new one is written after the
  // text padded to 51 characters; with 75 the padding is 74. The count goes from 7 to 8 in both
  // cases.
  const Case cases[] = {
      {{"MAX.LOG"}, Padded("NEW.ARC      The new arc", 51) + " :  8\r\n"},
      {{"MAX.LOG", "75"}, Padded("NEW.ARC      The new arc", 74) + " :  8\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.size());
    FakeDosFiles files;
    files.AddDirectory("D:\\UPLOAD");
    files.AddFile("MAX.LOG", kDownload);
    files.AddFile(kList, "NEW.ARC      The new arc                        :  7\r\n");
    CapturedConsole console;
    EXPECT_EQ(RunTiklog(c.params, files, console), 0);
    EXPECT_EQ(files.Content(kList), c.after);
  }
}

TEST_F(LogPassTest, EmptyLogTouchesNothing) {
  files_.AddFile("MAX.LOG", "");
  files_.AddFile(kList, "NEW.ARC      x\r\n");
  // A FILES.BAK left by another program must survive a run that has nothing to do.
  files_.AddFile(kBackup, "a backup of another program");
  const auto before = files_.Snapshot();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Events(), "");
  EXPECT_EQ(files_.Snapshot(), before);
  // An empty log means not even the lock or the test file is tried.
  EXPECT_TRUE(NamedCalls().empty());
}

// Directories that cannot take the new list, and lists that cannot be read: the line is passed
// over with a message and the list (if any) stays as it was.
TEST(LogPassDirectoryTest, UnusableDirectoryOrListPassesOver) {
  struct Case {
    const char* why;
    bool directory;
    std::optional<std::string> list;
    std::optional<std::string> backup;
    bool backup_read_only;
    std::string message;
    std::optional<std::string> backup_after;
  };
  const std::string missing_dir = "Directory path D:\\UPLOAD\\ does not exist\r\n";
  const std::string missing_list =
      "FILES.BBS not found on path D:\\UPLOAD\\ - NEW.ARC bypassed.\r\n";
  // Columns are: the directory exists, list, backup, backup read-only, expected message, backup
  // afterward. A read-only FILES.BAK is reported as a missing directory and kept. The last case
  // shows that an old FILES.BAK does not survive: the test file is made under that name and then
  // erased.
  const Case cases[] = {
      {"missing directory", false, std::nullopt, std::nullopt, false, missing_dir, std::nullopt},
      {"read-only FILES.BAK", true, "NEW.ARC  x\r\n", "kept", true, missing_dir, "kept"},
      {"missing list", true, std::nullopt, std::nullopt, false, missing_list, std::nullopt},
      {"missing list, old FILES.BAK", true, std::nullopt, "left by another program", false,
       missing_list, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakeDosFiles files;
    if (c.directory) files.AddDirectory("D:\\UPLOAD");
    if (c.list) files.AddFile(kList, *c.list);
    if (c.backup) files.AddFile(kBackup, *c.backup, c.backup_read_only);
    files.AddFile("MAX.LOG", kDownload);
    CapturedConsole console;
    EXPECT_EQ(RunTiklog({"MAX.LOG", "0"}, files, console), 0);
    EXPECT_EQ(AfterBanner(console.text()), c.message);
    EXPECT_EQ(files.Content(kList), c.list);
    EXPECT_EQ(files.Content(kBackup), c.backup_after);
    for (const std::string& call : files.calls()) {
      // The list is never renamed by a plain rename, and FILES.BBS is never created directly; the
      // new list comes from the temporary-file call and the replace, as in
      // ListIsReplacedInOneStepUnderTheDirectoryLock.
      EXPECT_NE(call.rfind("rename", 0), 0u) << call;
      EXPECT_NE(call, "create D:\\UPLOAD\\FILES.BBS");
      // Where no test file could be made, nothing is erased either.
      if (c.message == missing_dir) {
        EXPECT_NE(call.rfind("erase", 0), 0u) << call;
      }
    }
  }
}

// The list's own shapes: empty, no final line end, Ctrl-Z, lone LF, CR alone, mixed line ends,
// long lines, several lines of one file, and a list spanning several buffers. Every line keeps
// its own line end; a lone CR becomes CR LF.
TEST(LogPassListTest, ListShapes) {
  struct Case {
    const char* why;
    std::string before;
    std::string after;
    int increments;
  };
  const std::string comment(300, '=');
  const std::string description(250, 'd');
  // In these lists the start form goes straight after the blanks that follow the name, not at
  // column 14: "NEW.ARC x" becomes "NEW.ARC <  1>x". An empty list is still written back, as one
  // CR LF, although nothing in it is raised.
  const Case cases[] = {
      {"empty list", "", "\r\n", 0},
      {"only line, no line end", "NEW.ARC x", "NEW.ARC <  1>x\r\n", 1},
      {"last line without an end takes the LF before it", "A.ZIP x\nNEW.ARC x",
       "A.ZIP x\nNEW.ARC <  1>x\n", 1},
      {"Ctrl-Z ends the list; what follows is kept, unread",
       "A.ZIP x\r\nNEW.ARC x\r\n\x1AJUNK\r\nNEW.ARC\r\n",
       "A.ZIP x\r\nNEW.ARC <  1>x\r\n\x1AJUNK\r\nNEW.ARC\r\n", 1},
      {"Ctrl-Z inside a line", "NEW.ARC x\x1Ajunk", "NEW.ARC <  1>x\r\n\x1Ajunk", 1},
      {"Ctrl-Z before line ends only is dropped", "NEW.ARC x\r\n\x1A\r\n \x1A",
       "NEW.ARC <  1>x\r\n", 1},
      {"lone LF ends a line", "A.ZIP x\nNEW.ARC x\r\n", "A.ZIP x\nNEW.ARC <  1>x\r\n", 1},
      {"LF-only list", "A.ZIP x\nNEW.ARC x\n x continued\n\nB.ZIP y\n",
       "A.ZIP x\nNEW.ARC <  1>x\n x continued\n\nB.ZIP y\n", 1},
      {"CR alone ends a line", "NEW.ARC x\rB.ZIP y\r", "NEW.ARC <  1>x\r\nB.ZIP y\r\n", 1},
      {"mixed line ends", "A.ZIP x\r\nNEW.ARC x\nB.ZIP y\rC.ZIP z\nNEW.ARC w\r\n\n",
       "A.ZIP x\r\nNEW.ARC <  1>x\nB.ZIP y\r\nC.ZIP z\nNEW.ARC <  1>w\r\n\n", 2},
      {"two lines of one file", "NEW.ARC  first\r\nnew.arc  second\r\nNEW.ARJ  other\r\n",
       "NEW.ARC  <  1>first\r\nnew.arc  <  1>second\r\nNEW.ARJ  other\r\n", 2},
      {"lines over 255 characters", comment + "\r\nNEW.ARC      " + description + "\r\n",
       comment + "\r\nNEW.ARC      <  1>" + description + "\r\n", 1},
      {"list over 64 KiB", BigList("NEW.ARC      <  6>Big\r\n"),
       BigList("NEW.ARC      <  7>Big\r\n"), 1},
      {"LF-only list over 64 KiB", LfOnly(BigList("NEW.ARC      <  6>Big\r\n")),
       LfOnly(BigList("NEW.ARC      <  7>Big\r\n")), 1},
  };
  // `increments` counts the list lines raised, so a list with two lines for NEW.ARC prints the
  // increment line twice after a single search line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakeDosFiles files;
    files.AddDirectory("D:\\UPLOAD");
    files.AddFile("MAX.LOG", kDownload);
    files.AddFile(kList, c.before);
    CapturedConsole console;
    EXPECT_EQ(RunTiklog({"MAX.LOG", "0"}, files, console), 0);
    EXPECT_EQ(files.Content(kList), c.after);
    EXPECT_FALSE(files.HasFile(kBackup));
    // One search line per download, whatever the list holds.
    EXPECT_EQ(AfterBanner(console.text()),
              std::string(kSearching) + Repeat(kIncremented, c.increments));
  }
}

// Whichever line ends the log has (a log that went through a Unix machine ends its lines in LF).
TEST(LogPassLogTest, ThreeDownloadsRaiseByThree) {
  // kDownload without its CR LF, so each case can end the three lines with its own line end.
  const std::string download = std::string(kDownload).substr(0, std::strlen(kDownload) - 2);
  for (const char* end : {"\r\n", "\n", "\r"}) {
    // PrintToString shows the line end escaped, so a failing case tells which ending it was.
    SCOPED_TRACE(::testing::PrintToString(end));
    FakeDosFiles files;
    files.AddDirectory("D:\\UPLOAD");
    files.AddFile("MAX.LOG", Repeat(download + end, 3));
    files.AddFile(kList, "NEW.ARC      <  5>x\r\n");
    CapturedConsole console;
    EXPECT_EQ(RunTiklog({"MAX.LOG", "0"}, files, console), 0);
    // Three downloads of one file raise its count three times, 5 to 8, within a single list.
    EXPECT_EQ(files.Content(kList), "NEW.ARC      <  8>x\r\n");
    EXPECT_EQ(AfterBanner(console.text()), Repeat(std::string(kSearching) + kIncremented, 3));
  }
}

TEST_F(LogPassTest, CtrlZEndsTheLog) {
  // The download after the Ctrl-Z is never read, so the count reaches 1, not 2.
  files_.AddFile("MAX.LOG", std::string(kDownload) + "\x1A" + kDownload);
  files_.AddFile(kList, "NEW.ARC      x\r\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(files_.Content(kList), "NEW.ARC      <  1>x\r\n");
}

TEST(LogPassDisplayTest, DisplaySwitchDecidesOverDisplayedFiles) {
  // Both Display lines count, whichever program name they carry, unless a /D switch is given.
  const std::string log =
      "= 14 Dec 21:03:05 MAX  Display D:\\UPLOAD\\README.1ST\r\n"
      "= 14 Dec 21:03:09 OPUS Display D:\\UPLOAD\\README.1ST\r\n" +
      std::string(kDownload);
  struct Case {
    std::vector<std::string> params;
    const char* readme_after;
  };
  // The /D switch takes effect in either case and after another switch; the DL-Z line raises
  // NEW.ARC in every case.
  const Case cases[] = {
      {{"MAX.LOG", "0"}, "README.1ST   <  2>Read me\r\n"},
      {{"MAX.LOG", "0", "/D"}, "README.1ST   Read me\r\n"},
      {{"MAX.LOG", "0", "/S1", "/d"}, "README.1ST   Read me\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.size());
    FakeDosFiles files;
    files.AddDirectory("D:\\UPLOAD");
    files.AddFile("MAX.LOG", log);
    files.AddFile(kList, "README.1ST   Read me\r\nNEW.ARC      x\r\n");
    CapturedConsole console;
    EXPECT_EQ(RunTiklog(c.params, files, console), 0);
    EXPECT_EQ(files.Content(kList), std::string(c.readme_after) + "NEW.ARC      <  1>x\r\n");
  }
}

// Log lines whose names would be empty or cut short touch no file at all.
TEST(LogPassBypassTest, NamesNotWholeTouchNothing) {
  // 3 + 52 + 1 makes this directory 56 characters long, so the file path with A.ZIP has 61
  // characters, while the list path with FILES.BBS has 65.
  const std::string dir56 = "D:\\" + std::string(52, 'D') + "\\";
  struct Case {
    const char* why;
    std::string log_line;
    std::string events;
  };
  // Columns: why, the log line, and what the console shows after the banner. The 128-character
  // case works out as 23 characters up to the blanks, 95 dashes, " DL-Z " and then "D:\U" as
  // characters 125 to 128.
  const Case cases[] = {
      {"path ends in a backslash", "= 14 Dec 21:05:47 MAX  DL-Z D:\\UPLOAD\\", ""},
      {"path ends in a colon", "= 14 Dec 21:05:47 MAX  DL-Z D:", ""},
      {"path ends in a slash", "= 14 Dec 21:05:47 MAX  DL-Z D:/UPLOAD/", ""},
      {"path text over 64 characters",
       "= 14 Dec 21:05:47 MAX  DL-Z D:\\UPLOAD\\" + std::string(60, 'N'),
       "Path too long - D:\\UPLOAD\\" + std::string(60, 'N') + " bypassed.\r\n"},
      {"list name over 64 characters", "= 14 Dec 21:05:47 MAX  DL-Z " + dir56 + "A.ZIP",
       "Path too long - " + dir56 + "A.ZIP bypassed.\r\n"},
      // Seen as its first 128 characters, this line names the file U in D:\.
      {"log line over 128 characters",
       "= 14 Dec 21:05:47 MAX  " + std::string(95, '-') + " DL-Z D:\\UPLOAD\\NEW.ARC",
       "Path too long - D:\\U bypassed.\r\n"},
      {"long line that records no download",
       "+ 14 Dec 21:05:47 MAX  " + std::string(95, '-') + " UL-Z D:\\UPLOAD\\NEW.ARC", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakeDosFiles files;
    files.AddDirectory("D:\\UPLOAD");
    files.AddDirectory(dir56);
    files.AddFile("MAX.LOG", c.log_line + "\r\n");
    files.AddFile(kList, "NEW.ARC      x\r\nAnything     y\r\n");
    // Lists that a cut or misread name could point to are put on the disk, so touching any of them
    // would show in the snapshot.
    files.AddFile("D:\\FILES.BBS", "U            z\r\n");
    files.AddFile(dir56 + "FILES.BBS", "A.ZIP        w\r\n");
    files.AddFile(kBackup, "left by another program");
    const auto before = files.Snapshot();
    CapturedConsole console;
    EXPECT_EQ(RunTiklog({"MAX.LOG", "0"}, files, console), 0);
    EXPECT_EQ(files.Snapshot(), before);
    EXPECT_EQ(AfterBanner(console.text()), c.events);
    for (const std::string& call : files.calls()) {
      // Only MAX.LOG, which names no directory, may appear in the calls.
      EXPECT_EQ(call.find('\\'), std::string::npos) << "only the log is used: " << call;
    }
  }
}

TEST_F(LogPassTest, LogLineOf128CharactersIsSeenWhole) {
  std::string line = "= 14 Dec 21:05:47 MAX  DL-Z D:\\UPLOAD\\NEW.ARC";
  // The dashes go between the two blanks after MAX, padding the 45-character line to exactly 128
  // while the path at its end stays whole; together with the case in NamesNotWholeTouchNothing
  // this marks where a line starts being cut.
  line.insert(22, 128 - line.size(), '-');
  ASSERT_EQ(line.size(), 128u);
  files_.AddFile("MAX.LOG", line + "\r\n");
  files_.AddFile(kList, "NEW.ARC      x\r\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Events(), std::string(kSearching) + kIncremented);
}

// A night's log of a Maximus board with a Binkley mailer, against two file areas.
TEST_F(LogPassTest, BoardLogAgainstTwoAreas) {
  files_.AddDirectory("C:\\MAX\\FILE\\UTIL");
  files_.AddDirectory("C:\\MAX\\FILE\\NEWUP");
  files_.AddDirectory("C:\\BINK\\OUTBOUND");
  files_.AddFile("C:\\MAX\\FILE\\UTIL\\FILES.BBS",
                 Padded("PKZ204G.EXE  Pkzip 2.04g self-extracting", 51) + " :  9\r\n" +
                     "README.1ST   Read this first\r\n"
                     "FV153.ZIP    File viewer 1.53\r\n");
  files_.AddFile("C:\\MAX\\FILE\\NEWUP\\files.bbs",
                 "fdn203.arj   FileDoor news 2.03\r\n"
                 "-------------------------------\r\n");
  files_.AddFile("MAX.LOG",
                 "+ 14 Dec 21:00:02 MAX  SUNY 2.10 Max 3.01\r\n"
                 "= 14 Dec 21:03:05 MAX  Display C:\\MAX\\FILE\\UTIL\\README.1ST\r\n"
                 "= 14 Dec 21:05:47 MAX  DL-Z C:\\MAX\\FILE\\UTIL\\PKZ204G.EXE\r\n"
                 "= 14 Dec 21:10:02 MAX  UL-Z C:\\MAX\\FILE\\NEWUP\\NEWGAME.ZIP\r\n"
                 "= 14 Dec 21:41:53 MAX  DL-D c:\\max\\file\\newup\\FDN203.ARJ\r\n"
                 "+ 15 Dec 03:25:31 BINK Sent-Z/32 C:\\MAX\\FILE\\UTIL\\PKZ204G.EXE\r\n"
                 "+ 15 Dec 03:25:33 BINK +CPS: 1650 (52736 bytes) Efficiency: 68%\r\n"
                 "+ 15 Dec 05:21:09 BINK Sent-X: C:\\BINK\\OUTBOUND\\2C4E0A11.PKT\r\n");
  // No column argument, so each raised or new count is written as an end form after text padded to
  // 51 characters.
  EXPECT_EQ(Run({"MAX.LOG"}), 0);
  // The upload line and the mailer's statistics line search nothing, while the mailer's Sent-Z/32
  // counts as a download of PKZ204G.EXE. The lower-case NEWUP path is printed in upper case, and
  // the packet in OUTBOUND finds no list there.
  EXPECT_EQ(Events(),
            "Searching for README.1ST in C:\\MAX\\FILE\\UTIL\\FILES.BBS\r\n"
            "       Incremented successfully\r\n"
            "Searching for PKZ204G.EXE in C:\\MAX\\FILE\\UTIL\\FILES.BBS\r\n"
            "       Incremented successfully\r\n"
            "Searching for FDN203.ARJ in C:\\MAX\\FILE\\NEWUP\\FILES.BBS\r\n"
            "       Incremented successfully\r\n"
            "Searching for PKZ204G.EXE in C:\\MAX\\FILE\\UTIL\\FILES.BBS\r\n"
            "       Incremented successfully\r\n"
            "FILES.BBS not found on path C:\\BINK\\OUTBOUND\\ - 2C4E0A11.PKT bypassed.\r\n");
  // PKZ204G.EXE was raised twice, 9 to 11; README.1ST had no count and gets one of 1; FV153.ZIP
  // stays untouched.
  EXPECT_EQ(files_.Content("C:\\MAX\\FILE\\UTIL\\FILES.BBS"),
            Padded("PKZ204G.EXE  Pkzip 2.04g self-extracting", 51) + " : 11\r\n" +
                Padded("README.1ST   Read this first", 51) + " :  1\r\n" +
                "FV153.ZIP    File viewer 1.53\r\n");
  EXPECT_EQ(files_.Content("C:\\MAX\\FILE\\NEWUP\\FILES.BBS"),
            Padded("fdn203.arj   FileDoor news 2.03", 51) +
                " :  1\r\n-------------------------------\r\n");
  EXPECT_FALSE(files_.HasFile("C:\\MAX\\FILE\\UTIL\\FILES.BAK"));
  EXPECT_FALSE(files_.HasFile("C:\\MAX\\FILE\\NEWUP\\FILES.BAK"));
}

// One operation of the pass fails. Whatever it is, FILES.BBS stands whole: the old list when
// the new one was not yet on the disk, else the new one.
TEST(LogPassFaultTest, ListStandsWholeAfterAnyFailure) {
  const std::string old_list = BigList("NEW.ARC      <  6>Big\r\n");
  const std::string new_list = BigList("NEW.ARC      <  7>Big\r\n");
  enum Left { kOld, kNew };
  struct Case {
    const char* step;
    DosOp op;
    int nth;
    int code;
    int exit_code;
    std::string last_line;
    Left list;
    std::optional<std::string> backup;
  };
  // Each case fails the nth call of one kind with an error code. A failure to create the test file
  // or to open the list only passes the line over; any later failure ends the run with the runtime
  // error's number as exit code.
  const Case cases[] = {
      {"create the test file", DosOp::kCreate, 1, kAccessDenied, 0,
       "Directory path D:\\UPLOAD\\ does not exist", kOld, std::nullopt},
      {"open the list", DosOp::kOpenRead, 2, kAccessDenied, 0,
       "FILES.BBS not found on path D:\\UPLOAD\\ - NEW.ARC bypassed.", kOld, std::nullopt},
      {"make the new list", DosOp::kCreateTemporary, 1, kAccessDenied, 5,
       "Runtime error 005 at 0002:0262.", kOld, std::nullopt},
      {"read mid-copy", DosOp::kRead, 3, kReadError, 100, "Runtime error 100 at 0002:02A2.", kOld,
       std::nullopt},
      {"out of memory mid-copy", DosOp::kRead, 3, kHeapOverflow, 203,
       "Runtime error 203 at 0002:02B4.", kOld, std::nullopt},
      {"write mid-copy", DosOp::kWrite, 2, kWriteError, 101, "Runtime error 101 at 0002:02C6.",
       kOld, std::nullopt},
      {"sync the new list", DosOp::kSync, 1, kWriteError, 101, "Runtime error 101 at 0002:02D9.",
       kOld, std::nullopt},
      {"FILES.BAK as the old list's second name", DosOp::kLink, 1, kAccessDenied, 5,
       "Runtime error 005 at 0002:0292.", kOld, std::nullopt},
      {"rename the new list over the old", DosOp::kReplace, 1, kAccessDenied, 5,
       "Runtime error 005 at 0002:0284.", kOld, std::nullopt},
      {"put that rename on the disk", DosOp::kSyncDirectory, 1, kWriteError, 101,
       "Runtime error 101 at 0002:02F7.", kNew, old_list},
      {"erase FILES.BAK at the end", DosOp::kErase, 2, kAccessDenied, 5,
       "Runtime error 005 at 0002:0305.", kNew, old_list},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    FakeDosFiles files;
    files.AddDirectory("D:\\UPLOAD");
    files.AddFile("MAX.LOG", kDownload);
    files.AddFile(kList, old_list);
    files.FailCall(c.op, c.nth, c.code);
    CapturedConsole console;
    EXPECT_EQ(RunTiklog({"MAX.LOG", "0"}, files, console), c.exit_code);
    const std::string& text = console.text();
    // After the banner, the lines the pass prints before the stop, as the old program did.
    const std::size_t banner = text.find("\r\n", text.find("\r\n") + 2) + 2;
    // The list is announced before any step past its opening can fail, and its entry, halfway
    // down, is raised once the copy has passed it.
    const bool past_entry = c.op == DosOp::kWrite || c.op == DosOp::kSync ||
                            c.op == DosOp::kReplace || c.op == DosOp::kSyncDirectory ||
                            c.op == DosOp::kErase;
    std::string before;
    if (c.exit_code != 0) before = "Searching for NEW.ARC in D:\\UPLOAD\\FILES.BBS\r\n";
    if (c.exit_code != 0 && past_entry) before += "       Incremented successfully\r\n";
    EXPECT_EQ(text.substr(banner), before + c.last_line + "\r\n");
    // The lists are compared with == so that a failure names which list was expected rather than
    // printing two lists of this size.
    EXPECT_TRUE(files.Content(kList) == (c.list == kOld ? old_list : new_list))
        << "FILES.BBS is not the whole " << (c.list == kOld ? "old" : "new") << " list";
    EXPECT_EQ(files.Content(kBackup), c.backup);
    // Two files are MAX.LOG and FILES.BBS; a third may only be FILES.BAK, so no temporary copy is
    // left.
    EXPECT_EQ(files.Snapshot().size(), c.backup ? 3u : 2u) << "no other file is left";
  }
}

TEST_F(LogPassTest, BreakBeforeTheFirstLineTouchesNothing) {
  files_.AddFile("MAX.LOG", kDownload);
  files_.AddFile(kList, "NEW.ARC      x\r\n");
  const auto before = files_.Snapshot();
  // A stop is asked for before the run begins, so the pass ends before the first log line.
  RequestBreak();
  const int exit_code = Run();
  // The request is cleared right after the run so that it does not carry into later tests.
  ClearBreak();
  EXPECT_EQ(exit_code, 255);
  EXPECT_EQ(Events(), "");
  EXPECT_EQ(files_.Snapshot(), before);
  EXPECT_TRUE(NamedCalls().empty());
}

TEST(LogPassBreakTest, BreakDuringARewriteFinishesThatListFirst) {
  FakeDosFiles files;
  files.AddDirectory("D:\\UPLOAD");
  files.AddFile("MAX.LOG", Repeat(kDownload, 2));
  files.AddFile(kList, BigList("NEW.ARC      <  6>Big\r\n"));
  // The stop is tied to the increment line, which is printed once the copy has passed the entry
  // halfway down the list.
  tik::testing::BreakingConsole console("       Incremented successfully");
  const int exit_code = RunTiklog({"MAX.LOG", "0"}, files, console);
  ClearBreak();
  EXPECT_EQ(exit_code, 255);
  // The list was still finished and raised 6 to 7, while the second download, which would have
  // made it 8, was never handled.
  EXPECT_TRUE(files.Content(kList) == BigList("NEW.ARC      <  7>Big\r\n"))
      << "the list in progress is finished, and the next log line is not handled";
  EXPECT_FALSE(files.HasFile(kBackup));
  EXPECT_EQ(AfterBanner(console.text()), std::string(kSearching) + kIncremented);
}

}  // namespace
}  // namespace tik::tiklog
