// Converting the file areas of a board: which lists are rewritten, the bytes of every list and
// FILES.BAK left behind, the console lines, and what a failing disk or a break leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "common/dos/stop_request.h"
#include "common/run/console.h"
#include "tests/fake_console.h"
#include "tests/fake_dos_files.h"
#include "tikflip/fix_line.h"
#include "tikflip/tikflip.h"

namespace tik::tikflip {
namespace {

using ::tik::testing::DosOp;
using ::tik::testing::DosOpName;
using ::tik::testing::FakeDosFiles;
using Disk = std::map<std::string, std::string>;

// The console after the two banner lines.
std::string AfterBanner(const std::string& console) {
  std::size_t first = console.find("\r\n");
  std::size_t second = console.find("\r\n", first + 2);
  return second == std::string::npos ? "" : console.substr(second + 2);
}

std::string Converting(const std::string& list) {
  return "       Converting " + list + "\r\n";
}

std::string Missing(const std::string& path) {
  return "Directory path " + path + " does not exist\r\n";
}

std::string Key(const std::string& name) {
  return FakeDosFiles::Normal(name);
}

// Compares two whole disks file by file; a list that differs is reported by its first
// differing byte rather than printed whole.
void ExpectDisk(const Disk& actual, const Disk& expected) {
  for (const auto& [name, content] : expected) {
    auto found = actual.find(name);
    if (found == actual.end()) {
      ADD_FAILURE() << name << " is missing";
      continue;
    }
    if (found->second == content) continue;
    const std::string& got = found->second;
    std::size_t at = 0;
    while (at < got.size() && at < content.size() && got[at] == content[at]) ++at;
    ADD_FAILURE() << name << ": " << got.size() << " bytes, expected " << content.size()
                  << "; first difference at byte " << at << ": \"" << got.substr(at, 40)
                  << "\" instead of \"" << content.substr(at, 40) << '"';
  }
  for (const auto& [name, content] : actual) {
    if (!expected.count(name)) ADD_FAILURE() << name << " should not be there";
  }
}

// The console after the banner is `before`, then the error stop's line with the error number in
// three digits.
void ExpectStop(const std::string& console, const std::string& before, int code) {
  const std::string shown = AfterBanner(console);
  ASSERT_EQ(shown.substr(0, before.size()), before) << shown;
  char number[8];
  std::snprintf(number, sizeof number, "%03d", code);
  EXPECT_TRUE(std::regex_match(
      shown.substr(before.size()),
      std::regex(std::string("Runtime error ") + number + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
      << shown;
}

const std::string kListA =
    "FOO.ZIP      Some text :  5\r\n"
    "                         continued description\r\n"
    "---------------------------------------------\r\n"
    "\r\n"
    "BAR.ARC  Short :123\r\n"
    "NOCOUNT.LZH  Never downloaded\r\n";
const std::string kListAConverted =
    "FOO.ZIP      <  5>Some text\r\n"
    "                         continued description\r\n"
    "---------------------------------------------\r\n"
    "\r\n"
    "BAR.ARC      <123>Short\r\n"
    "NOCOUNT.LZH  <  0>Never downloaded\r\n";
TEST(TikflipBoardTest, ConvertsEveryAreaAndKeepsTheOldLists) {
  FakeDosFiles files;
  for (const char* dir :
       {"C:\\OPUS", "C:\\FILES", "C:\\FILES\\A", "C:\\FILES\\EMPTY", "C:\\FILES\\OLDBAK"}) {
    files.AddDirectory(dir);
  }
  files.AddFile("C:\\OPUS\\AREAS.CTL",
                "% File areas of the board\r\n"
                "Area 1\r\n"
                "        Download        C:\\FILES\\A\\\r\n"
                "End Area\r\n"
                "Area 2\r\n"
                "        Download        C:\\FILES\\MISSING\\\r\n"
                "End Area\r\n"
                "Area 3\r\n"
                "        Download        c:\\files\\empty\\\r\n"
                "End Area\r\n"
                "Area 4\r\n"
                "        Download        C:\\FILES\\OLDBAK\\\r\n"
                "End Area\r\n"
                "Area 5\r\n"
                "        Download        C:\\FILES\\A\\\r\n"
                "End Area\r\n");
  files.AddFile("C:\\FILES\\A\\FILES.BBS", kListA);
  files.AddFile("C:\\FILES\\OLDBAK\\FILES.BBS", "NEW.LZH      Fresh :  2\r\n");
  files.AddFile("C:\\FILES\\OLDBAK\\FILES.BAK", "OLD.LZH      Stale backup\r\n");
  CapturedConsole console;

  EXPECT_EQ(RunTikflip({"C:\\OPUS"}, files, console), 0);

  EXPECT_EQ(AfterBanner(console.text()),
            Converting("C:\\FILES\\A\\FILES.BBS") + Missing("C:\\FILES\\MISSING\\") +
                Missing("C:\\FILES\\EMPTY\\") + Converting("C:\\FILES\\OLDBAK\\FILES.BBS"));
  Disk expected = {
      {Key("C:\\OPUS\\AREAS.CTL"), *files.Content("C:\\OPUS\\AREAS.CTL")},
      // Named twice: converted once, and the backup holds the original list.
      {Key("C:\\FILES\\A\\FILES.BBS"), kListAConverted},
      {Key("C:\\FILES\\A\\FILES.BAK"), kListA},
      {Key("C:\\FILES\\OLDBAK\\FILES.BBS"), "NEW.LZH      <  2>Fresh\r\n"},
      {Key("C:\\FILES\\OLDBAK\\FILES.BAK"), "NEW.LZH      Fresh :  2\r\n"},
  };
  ExpectDisk(files.Snapshot(), expected);
  EXPECT_EQ(files.open_count(), 0);
}

// One area, one list: the bytes of the new list and of FILES.BAK.
TEST(TikflipBoardTest, ListBytesAreConvertedLineByLine) {
  const std::string long_text(300, 'x');
  const struct {
    const char* what;
    std::string list;
    std::string converted;
  } kCases[] = {
      {"empty list becomes one empty line", "", "\r\n"},
      {"text after a Ctrl-Z is kept, unread", "FOO.ZIP  A :  1\r\n\x1AGARBAGE :  9\r\n",
       "FOO.ZIP      <  1>A\r\n\x1AGARBAGE :  9\r\n"},
      {"a closing Ctrl-Z before line ends only is dropped", "FOO.ZIP  A :  1\r\n\x1A\r\n",
       "FOO.ZIP      <  1>A\r\n"},
      {"last line without CR gets CR LF", "FOO.ZIP  A :  1\r\nBAR.ZIP  B :  2",
       "FOO.ZIP      <  1>A\r\nBAR.ZIP      <  2>B\r\n"},
      {"lines ended by CR alone", "FOO.ZIP  A :  1\rBAR.ZIP  B :  2\r",
       "FOO.ZIP      <  1>A\r\nBAR.ZIP      <  2>B\r\n"},
      {"a lone LF ends a line", "FOO.ZIP  A\nB :  1\r\n",
       "FOO.ZIP      <  0>A\nB            <  1>\r\n"},
      {"LF-only list keeps its LF ends", "FOO.ZIP  A :  1\n more\n\nBAR.ZIP  B :  2\n",
       "FOO.ZIP      <  1>A\n more\n\nBAR.ZIP      <  2>B\n"},
      {"last line without LF takes the LF before it", "FOO.ZIP  A :  1\nBAR.ZIP  B :  2",
       "FOO.ZIP      <  1>A\nBAR.ZIP      <  2>B\n"},
      {"kept lines between converted ones keep their bytes, a lone CR becoming CR LF",
       "FOO.ZIP  A :  1\r\n more\r-----\r\nBAR.ZIP      <  3>B\n\nBAZ.ZIP  C :  2\n more\n",
       "FOO.ZIP      <  1>A\r\n more\r\n-----\r\nBAR.ZIP      <  3>B\n\nBAZ.ZIP      <  2>C\n"
       " more\n"},
      {"a line of more than a block is converted whole",
       "FOO.ZIP  A\r\nBIG.ZIP  " + std::string(70000, 'y') + " :  5\r\n more\r\n",
       "FOO.ZIP      <  0>A\r\nBIG.ZIP      <  5>" + std::string(70000, 'y') + "\r\n more\r\n"},
      {"lines of 300 characters are converted whole",
       "FOO.ZIP      " + long_text + " :  4\r\n " + long_text + "\r\n",
       "FOO.ZIP      <  4>" + long_text + "\r\n " + long_text + "\r\n"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    FakeDosFiles files;
    files.AddDirectory("C:\\OPUS");
    files.AddDirectory("C:\\FILES\\A");
    files.AddFile("C:\\OPUS\\AREAS.CTL", "  Download C:\\FILES\\A\\\r\n");
    files.AddFile("C:\\FILES\\A\\FILES.BBS", row.list);
    CapturedConsole console;
    EXPECT_EQ(RunTikflip({"C:\\OPUS"}, files, console), 0);
    EXPECT_EQ(files.Content("C:\\FILES\\A\\FILES.BBS"), row.converted);
    EXPECT_EQ(files.Content("C:\\FILES\\A\\FILES.BAK"), row.list);
  }
}

// Converts `list`, the one list of a board, with tikflip's `options`, and expects `converted`.
void ExpectConvertedTo(const std::string& list, const std::vector<std::string>& options,
                       const std::string& converted) {
  FakeDosFiles files;
  files.AddDirectory("C:\\OPUS");
  files.AddDirectory("C:\\FILES\\A");
  files.AddFile("C:\\OPUS\\AREAS.CTL", "  Download C:\\FILES\\A\\\r\n");
  files.AddFile("C:\\FILES\\A\\FILES.BBS", list);
  CapturedConsole console;
  std::vector<std::string> words = {"C:\\OPUS"};
  words.insert(words.end(), options.begin(), options.end());
  EXPECT_EQ(RunTikflip(words, files, console), 0);
  const std::optional<std::string> got = files.Content("C:\\FILES\\A\\FILES.BBS");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size(), converted.size());
  const auto [at, ignored] = std::mismatch(got->begin(), got->end(), converted.begin());
  EXPECT_TRUE(*got == converted) << "first difference at byte " << (at - got->begin()) << ": \""
                                 << got->substr(static_cast<std::size_t>(at - got->begin()), 40)
                                 << '"';
}

// A list of many lines of every kind and length, so that line ends fall at every place of the
// reader's blocks: the new list is its lines converted one by one, each with its own line end.
TEST(TikflipBoardTest, ABigListIsItsLinesConvertedOneByOne) {
  const char* const kLines[] = {"FOO.ZIP  A :  1",
                                " more",
                                "-----",
                                "",
                                "BAR.ZIP      <  3>B",
                                "BAZ.ZIP\tC",
                                "VERYLONGNAME.ZIP D : 12 rev",
                                "X",
                                "Y :999  "};
  const char* const kEnds[] = {"\r\n", "\n", "\r"};
  std::string list;
  std::string converted;
  for (int i = 0; list.size() < 300000; ++i) {
    std::string line = kLines[i % 9] + std::string(static_cast<std::size_t>(i % 37), 'z');
    if (line[0] == 'Y') line = "Y" + std::string(static_cast<std::size_t>(i % 37), 'z') + " :999  ";
    // An empty line ends with CR LF: after a lone CR, its LF would end the line before it.
    const std::string end = line.empty() ? "\r\n" : kEnds[i % 7 == 0 ? 2 : i % 5 == 0 ? 1 : 0];
    list += line + end;
    if (!line.empty() && line[0] != ' ' && line[0] != '-') FIXLINE(line, "<>");
    converted += line + (end == "\n" ? "\n" : "\r\n");
  }
  ExpectConvertedTo(list, {}, converted);
}

// The copy finds the lines and the bytes the conversion looks for (opening delimiters, colons)
// for many lines at once, 64 places to a word and a few thousand bytes to a pass: in every
// style, a field, a delimiter or a colon at every place of those words and at the edges of the
// passes, lines longer than a pass, NUL bytes and every line end must come out as each line
// converted on its own does.
TEST(TikflipBoardTest, EntriesAtEveryPlaceOfAPassAreConvertedAsOnTheirOwn) {
  const struct {
    const char* option;
    const char* pair;
  } kStyles[] = {{"/S1", "<>"}, {"/S2", "()"}, {"/S3", "{}"}, {"/S4", "::"}};
  const char* const kEnds[] = {"\r\n", "\n", "\r"};
  for (const auto& style : kStyles) {
    SCOPED_TRACE(style.pair);
    const std::string open(1, style.pair[0]);
    const std::string close(1, style.pair[1]);
    const std::vector<std::string> kinds = {
        "FOO.ZIP  Text :  7",
        "FOO" + open + "1" + close + ".ZIP  Text : 12",
        "FOO.ZIP      " + open + " 42" + close + "Text",
        "FOO.ZIP  Text " + open + "  3" + close + " more",
        "FOO.ZIP  a" + std::string(1, '\0') + "b :  1",
        "FOO.ZIP\tText:  4 : 99 rev",
        " continued :  5",
        "",
    };
    std::string list;
    std::string converted;
    for (std::size_t i = 0; list.size() < 40000; ++i) {
      // Filler of every length puts what follows it at every place of a word and of a pass.
      const std::string& kind = kinds[i % kinds.size()];
      std::string line =
          kind.empty() ? kind : kind.substr(0, 9) + std::string(i % 71, 'z') + kind.substr(9);
      if (i % 97 == 50) line = "BIG.ZIP  " + std::string(5000 + i % 64, 'y') + " :  8";
      const std::string end = line.empty() ? "\r\n" : kEnds[i % 11 == 0 ? 2 : i % 5 == 0 ? 1 : 0];
      list += line + end;
      FIXLINE(line, style.pair);
      converted += line + (end == "\n" ? "\n" : "\r\n");
    }
    // The last line without a line end takes the one before it.
    const bool lf_before = list.back() == '\n' && list[list.size() - 2] != '\r';
    std::string last = "END.ZIP  Last :  1";
    list += last;
    FIXLINE(last, style.pair);
    converted += last + (lf_before ? "\n" : "\r\n");
    ExpectConvertedTo(list, {style.option}, converted);
  }
}

// What follows the keyword names the directory, blanks removed and a final "\" added when it
// has none: which list, if any, a line converts.
TEST(TikflipBoardTest, AreaLineNamesTheListToConvert) {
  const std::string dir55 = "C:\\" + std::string(51, 'L') + "\\";  // "FILES.BBS" fills 64
  const std::string dir56 = "C:\\" + std::string(52, 'L') + "\\";
  const std::string kList = "FOO.ZIP      Text :  5\r\n";
  const std::string kConverted = "FOO.ZIP      <  5>Text\r\n";
  const struct {
    const char* what;
    std::string area_line;
    std::string console;
    std::string converted_dir;  // the directory whose list is converted; "-" for none
  } kCases[] = {
      {"path without its final backslash gets one", "  Download C:\\FILES\\A", "",
       "C:\\FILES\\A\\"},
      {"comment after the path", "  Download C:\\FILES\\A\\ ; old files",
       Missing("C:\\FILES\\A\\;OLDFILES\\"), "-"},
      {"blanks inside the path are removed", "  Download C:\\FILES\\ A\\", "", "C:\\FILES\\A\\"},
      {"only blanks after the keyword: the current directory", "  Download   ",
       Converting("FILES.BBS"), ""},
      {"path of 55 characters", "  Download " + dir55, "", dir55},
      {"path of 56 characters is bypassed", "  Download " + dir56,
       "Path too long - " + dir56 + " bypassed.\r\n", "-"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    FakeDosFiles files;
    files.AddDirectory("C:\\OPUS");
    files.AddDirectory("C:\\FILES\\A");
    files.AddDirectory(dir55);
    files.AddDirectory(dir56);
    files.AddFile("C:\\OPUS\\AREAS.CTL", row.area_line + "\r\n");
    for (const std::string& dir : {std::string("C:\\FILES\\A\\"), std::string(), dir55, dir56})
      files.AddFile(dir + "FILES.BBS", kList);
    Disk expected = files.Snapshot();
    if (row.converted_dir != "-") {
      expected[Key(row.converted_dir + "FILES.BBS")] = kConverted;
      expected[Key(row.converted_dir + "FILES.BAK")] = kList;
    }
    CapturedConsole console;

    EXPECT_EQ(RunTikflip({"C:\\OPUS"}, files, console), 0);

    std::string shown = row.console;
    if (shown.empty()) shown = Converting(row.converted_dir + "FILES.BBS");
    EXPECT_EQ(AfterBanner(console.text()), shown);
    ExpectDisk(files.Snapshot(), expected);
    if (row.converted_dir == "-") {
      // Nothing of a passed-over area is opened, made, erased or renamed.
      for (const std::string& call : files.calls()) {
        if (call.find("FILES.B") == std::string::npos) continue;
        EXPECT_TRUE(call.rfind("exists ", 0) == 0 || call.rfind("lock ", 0) == 0) << call;
      }
    }
  }
}

// A board of two areas, A with a small list and B with one of more than 64 KiB, so that the
// new list is written in several pieces.
class TikflipFaultTest : public ::testing::Test {
 protected:
  static std::string BigList(bool converted) {
    std::string list;
    for (int i = 0; i < 4000; ++i) {
      char line[96];
      if (converted) {
        std::snprintf(line, sizeof line, "F%07d.ZIP <%3d>Description of file number %d\r\n", i,
                      i % 1000, i);
      } else {
        std::snprintf(line, sizeof line, "F%07d.ZIP Description of file number %d :%3d\r\n", i, i,
                      i % 1000);
      }
      list += line;
    }
    return list;
  }

  static void MakeBoard(FakeDosFiles& files) {
    files.AddDirectory("C:\\OPUS");
    files.AddDirectory("C:\\FILES\\A");
    files.AddDirectory("C:\\FILES\\B");
    files.AddFile("C:\\OPUS\\AREAS.CTL",
                  "        Download        C:\\FILES\\A\\\r\n"
                  "        Download        C:\\FILES\\B\\\r\n");
    files.AddFile("C:\\FILES\\A\\FILES.BBS", kListA);
    files.AddFile("C:\\FILES\\B\\FILES.BBS", BigList(false));
  }

  // The number, among all calls of `op`, of the `k`-th call of `op` made once area B's
  // directory has been locked, found by a run without faults.
  static int NthInB(DosOp op, int k) {
    FakeDosFiles files;
    MakeBoard(files);
    CapturedConsole console;
    RunTikflip({"C:\\OPUS"}, files, console);
    const std::string name = DosOpName(op);
    int nth = 0;
    bool after = false;
    for (const std::string& call : files.calls()) {
      if (call.rfind("lock C:\\FILES\\B\\FILES.BBS", 0) == 0) after = true;
      if (call.rfind(name + " ", 0) != 0) continue;
      ++nth;
      if (after && --k == 0) return nth;
    }
    ADD_FAILURE() << "no call " << k << " of " << name << " in area B";
    return 0;
  }

  Disk AConverted() const {
    return {{Key("C:\\OPUS\\AREAS.CTL"), *files_.Content("C:\\OPUS\\AREAS.CTL")},
            {Key("C:\\FILES\\A\\FILES.BBS"), kListAConverted},
            {Key("C:\\FILES\\A\\FILES.BAK"), kListA}};
  }

  FakeDosFiles files_;
  CapturedConsole console_;
};

TEST_F(TikflipFaultTest, FailureWhileConvertingPutsTheOldListBack) {
  const std::string big = BigList(false);
  ASSERT_GT(big.size(), 3u * 64 * 1024);
  const struct {
    const char* what;
    DosOp op;
    int k;  // the k-th call of `op` in area B, from its lock on
    int code;
    bool announced;  // whether "Converting" was shown for B before the stop
  } kCases[] = {
      {"opening the list", DosOp::kOpenRead, 1, 4, false},
      {"FILES.BAK as the old list's second name", DosOp::kLink, 1, 5, false},
      {"putting FILES.BAK on the disk", DosOp::kSyncDirectory, 1, 162, false},
      {"making the new list", DosOp::kCreateTemporary, 1, 5, true},
      {"a read", DosOp::kRead, 2, 100, true},
      {"out of memory during a read", DosOp::kRead, 2, kHeapOverflow, true},
      {"a write in the middle of the list", DosOp::kWrite, 2, 101, true},
      {"the final flush", DosOp::kWrite, 4, 101, true},
      {"the sync", DosOp::kSync, 1, 162, true},
      {"closing the new list", DosOp::kClose, 1, 162, true},
      {"renaming the new list over the old", DosOp::kReplace, 1, 5, true},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    FakeDosFiles files;
    MakeBoard(files);
    files.FailCall(row.op, NthInB(row.op, row.k), row.code);
    CapturedConsole console;

    EXPECT_EQ(RunTikflip({"C:\\OPUS"}, files, console), row.code);

    ExpectStop(console.text(),
               Converting("C:\\FILES\\A\\FILES.BBS") +
                   (row.announced ? Converting("C:\\FILES\\B\\FILES.BBS") : ""),
               row.code);
    // A stays converted; B's list is whole as it was, with no backup beside it.
    Disk expected = {{Key("C:\\OPUS\\AREAS.CTL"), *files.Content("C:\\OPUS\\AREAS.CTL")},
                     {Key("C:\\FILES\\A\\FILES.BBS"), kListAConverted},
                     {Key("C:\\FILES\\A\\FILES.BAK"), kListA},
                     {Key("C:\\FILES\\B\\FILES.BBS"), big}};
    ExpectDisk(files.Snapshot(), expected);
  }
}

TEST_F(TikflipFaultTest, WithoutFaultsTheBigListIsConvertedWhole) {
  MakeBoard(files_);
  EXPECT_EQ(RunTikflip({"C:\\OPUS"}, files_, console_), 0);
  EXPECT_EQ(files_.Content("C:\\FILES\\B\\FILES.BBS"), BigList(true));
  EXPECT_EQ(files_.Content("C:\\FILES\\B\\FILES.BAK"), BigList(false));
}

// Once the new list has taken the old one's name, a failure to put that on the disk or to close
// the old list stops the program with the new list in place and the old one as FILES.BAK.
TEST_F(TikflipFaultTest, FailureAfterTheReplacementLeavesTheNewListStanding) {
  const struct {
    const char* what;
    DosOp op;
    int k;
  } kCases[] = {
      {"putting the rename on the disk", DosOp::kSyncDirectory, 2},
      {"closing the old list", DosOp::kClose, 2},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    FakeDosFiles files;
    MakeBoard(files);
    files.FailCall(row.op, NthInB(row.op, row.k), 162);
    CapturedConsole console;
    EXPECT_EQ(RunTikflip({"C:\\OPUS"}, files, console), 162);
    ExpectStop(console.text(),
               Converting("C:\\FILES\\A\\FILES.BBS") + Converting("C:\\FILES\\B\\FILES.BBS"), 162);
    EXPECT_EQ(files.Content("C:\\FILES\\B\\FILES.BBS"), BigList(true));
    EXPECT_EQ(files.Content("C:\\FILES\\B\\FILES.BAK"), BigList(false));
    EXPECT_EQ(files.Snapshot().size(), 5u) << "nothing else is left";
  }
}

// A FAT partition keeps no hard links: FILES.BAK is then a copy of the old list, put on the disk
// under a temporary name before it takes its own, and before the list changes. Whatever fails on
// the way, the list stands whole and nothing half made is left.
TEST_F(TikflipFaultTest, WithoutHardLinksTheBackupIsACopyOnTheDiskFirst) {
  MakeBoard(files_);
  files_.set_links(false);
  ASSERT_EQ(RunTikflip({"C:\\OPUS"}, files_, console_), 0);
  Disk expected = AConverted();
  expected[Key("C:\\FILES\\B\\FILES.BBS")] = BigList(true);
  expected[Key("C:\\FILES\\B\\FILES.BAK")] = BigList(false);
  ExpectDisk(files_.Snapshot(), expected);
  // The copy is synced, takes its name, and that is on the disk before the list is replaced.
  std::vector<std::string> order;
  for (const std::string& call : files_.calls()) {
    if (call.rfind("replace", 0) == 0 || call.rfind("syncdir", 0) == 0) order.push_back(call);
  }
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[order.size() - 4].rfind("replace C:\\FILES\\B\\.FILES.BAK.TIK-", 0), 0u);
  EXPECT_EQ(order[order.size() - 3], "syncdir C:\\FILES\\B\\FILES.BAK");
  EXPECT_EQ(order[order.size() - 2].rfind("replace C:\\FILES\\B\\.FILES.BBS.TIK-", 0), 0u);

  // Every operation from the failed link on fails in turn.
  FakeDosFiles clean;
  MakeBoard(clean);
  clean.set_links(false);
  CapturedConsole ignored;
  RunTikflip({"C:\\OPUS"}, clean, ignored);
  int first = 0;
  while (clean.calls()[static_cast<std::size_t>(first)] !=
         "link C:\\FILES\\B\\FILES.BBS C:\\FILES\\B\\FILES.BAK")
    ++first;
  for (int k = first + 2; k <= clean.operation_count(); ++k) {
    const std::string& call = clean.calls()[static_cast<std::size_t>(k - 1)];
    if (call.rfind("unlock", 0) == 0) continue;
    SCOPED_TRACE(call);
    FakeDosFiles files;
    MakeBoard(files);
    files.set_links(false);
    files.FailOperation(k, kAccessDenied);
    CapturedConsole console;
    EXPECT_EQ(RunTikflip({"C:\\OPUS"}, files, console), kAccessDenied);
    const auto list = files.Content("C:\\FILES\\B\\FILES.BBS");
    const auto backup = files.Content("C:\\FILES\\B\\FILES.BAK");
    const bool as_it_was = list == BigList(false) && !backup;
    const bool converted = list == BigList(true) && backup == BigList(false);
    EXPECT_TRUE(as_it_was || converted);
    EXPECT_EQ(files.Snapshot().size(), converted ? 5u : 4u) << "nothing half made is left";
    EXPECT_EQ(files.open_count(), 0);
  }
}

TEST_F(TikflipFaultTest, ReadOnlyOldBackupStopsBeforeTheListIsTouched) {
  MakeBoard(files_);
  files_.AddFile("C:\\FILES\\B\\FILES.BAK", "OLD BACKUP\r\n", /*read_only=*/true);
  EXPECT_EQ(RunTikflip({"C:\\OPUS"}, files_, console_), 5);
  ExpectStop(console_.text(), Converting("C:\\FILES\\A\\FILES.BBS"), 5);
  Disk expected = AConverted();
  expected[Key("C:\\FILES\\B\\FILES.BBS")] = BigList(false);
  expected[Key("C:\\FILES\\B\\FILES.BAK")] = "OLD BACKUP\r\n";
  ExpectDisk(files_.Snapshot(), expected);
}

TEST_F(TikflipFaultTest, DirectoryNamedFilesBbsStopsWithAccessDenied) {
  files_.AddDirectory("C:\\OPUS");
  files_.AddDirectory("C:\\FILES\\D");
  files_.AddDirectory("C:\\FILES\\D\\FILES.BBS");
  files_.AddFile("C:\\OPUS\\AREAS.CTL", "  Download C:\\FILES\\D\\\r\n");
  EXPECT_EQ(RunTikflip({"C:\\OPUS"}, files_, console_), 5);
  ExpectStop(console_.text(), "", 5);
  EXPECT_TRUE(files_.HasDirectory("C:\\FILES\\D\\FILES.BBS"));
  EXPECT_EQ(files_.Snapshot().size(), 1u);
}

TEST_F(TikflipFaultTest, ConsoleFailureWhileConvertingPutsTheOldListBack) {
  MakeBoard(files_);
  // The screen write fails at that line, as a closed or broken standard output would.
  auto console = testing::FailingConsole::AtText("       Converting C:\\FILES\\B\\FILES.BBS");
  EXPECT_EQ(RunTikflip({"C:\\OPUS"}, files_, console), kWriteError);
  ExpectStop(console.text(), Converting("C:\\FILES\\A\\FILES.BBS"), kWriteError);
  Disk expected = AConverted();
  expected[Key("C:\\FILES\\B\\FILES.BBS")] = BigList(false);
  ExpectDisk(files_.Snapshot(), expected);
}

class TikflipBreakTest : public TikflipFaultTest {
 protected:
  ~TikflipBreakTest() override { ClearBreak(); }
};

TEST_F(TikflipBreakTest, BreakBeforeTheRunTouchesNoList) {
  MakeBoard(files_);
  const Disk before = files_.Snapshot();
  RequestBreak();
  EXPECT_EQ(RunTikflip({"C:\\OPUS"}, files_, console_), 255);
  EXPECT_EQ(AfterBanner(console_.text()), "");
  ExpectDisk(files_.Snapshot(), before);
}

TEST_F(TikflipBreakTest, BreakDuringAListFinishesItAndStopsBeforeTheNext) {
  MakeBoard(files_);
  testing::BreakingConsole console("       Converting C:\\FILES\\A\\FILES.BBS");
  EXPECT_EQ(RunTikflip({"C:\\OPUS"}, files_, console), 255);
  Disk expected = AConverted();
  expected[Key("C:\\FILES\\B\\FILES.BBS")] = BigList(false);
  ExpectDisk(files_.Snapshot(), expected);
}

}  // namespace
}  // namespace tik::tikflip
