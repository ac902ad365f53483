// tiktop: the areas of AREAS.CTL, the ranking, the bulletin, and whole runs in-process on a fake
// disk.
#include "tiktop/tiktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/run/console.h"
#include "tests/fake_dos_files.h"
#include "tiktop/area_list.h"
#include "tiktop/bulletin.h"
#include "tiktop/bulletin_html.h"
#include "tiktop/bulletin_text.h"
#include "tiktop/ranking.h"
#include "tiktop/screen_line.h"

namespace tik::tiktop {
namespace {

using ::tik::testing::FakeDosFiles;

// Feeds each line to AreaList::Take in order, then returns what Finish collects, so a test can
// state AREAS.CTL as plain lines without line endings.
std::vector<Area> AreasOf(const std::vector<std::string>& lines) {
  AreaList list;
  for (const std::string& line : lines) list.Take(line);
  return list.Finish();
}

// Five areas come out: three Area blocks, plus the line that opens with % and the Download line
// left outside any block. Area 2 shows that the keyword may be in lower case and that FileInfo may
// follow Download in the block.
TEST(TiktopAreaListTest, TitleIsTheBlocksFileInfoElseTheDirectory) {
  const std::vector<Area> areas = AreasOf({
      "% Download C:\\COMMENT\\ is read as the converter reads it",
      "Area 1",
      "        FileInfo        New uploads",
      "        Download        C:\\MAX\\FILE\\NEWUP\\",
      "End Area",
      "Area 2",
      "        download        c:\\max\\file\\util\\ ; old",
      "\tFileInfo\tUtilities\t",
      "End Area",
      "Area 3",
      "        Download        C:\\MAX\\FILE\\GAMES\\",
      "End Area",
      "        Download        C:\\LOOSE\\",
  });
  ASSERT_EQ(areas.size(), 5u);
  EXPECT_EQ(areas[0].path, "C:\\COMMENT\\ISREADASTHECONVERTERREADSIT\\");
  EXPECT_EQ(areas[1].title, "New uploads");
  EXPECT_EQ(areas[1].path, "C:\\MAX\\FILE\\NEWUP\\");
  EXPECT_EQ(areas[2].title, "Utilities");
  // The "; old" after the directory is not dropped as a remark. Its space goes, it is upper-cased
  // and it stays in the path, which then ends in a backslash.
  EXPECT_EQ(areas[2].path, "C:\\MAX\\FILE\\UTIL\\;OLD\\");
  // Area 3 has no FileInfo, so its title falls back to its directory. The loose Download at the
  // end is titled the same way.
  EXPECT_EQ(areas[3].title, "C:\\MAX\\FILE\\GAMES\\");
  EXPECT_EQ(areas[4].title, "C:\\LOOSE\\");
}

// Six entries are offered to four slots. TOP.ZIP leads with 50. Of the four entries counted 9,
// ZED.ZIP sorts last by name and drops out, and LOW.ZIP with 1 never fits. BETA.ZIP in area 0
// comes before beta.zip in area 1.
TEST(TiktopRankingTest, HigherCountThenNameThenAreaThenLine) {
  TopEntries top(4);
  // ReadListEntry parses a list line with "<" and ">" around the count. The last argument to Offer
  // is the entry's line number within its area.
  auto offer = [&](const char* line, std::size_t area, std::size_t n) {
    top.Offer(*ReadListEntry(line, "<>"), area, n);
  };
  offer("ZED.ZIP      <  9>z", 0, 0);
  offer("beta.zip     <  9>b in area 1", 1, 0);
  offer("BETA.ZIP     <  9>B in area 0", 0, 1);
  offer("ALPHA.ZIP    <  9>a", 2, 0);
  offer("LOW.ZIP      <  1>falls out", 0, 2);
  offer("TOP.ZIP      < 50>first", 3, 0);
  const std::vector<RankedEntry> ranked = top.Ranked();
  std::vector<std::string> order;
  for (const RankedEntry& e : ranked) order.push_back(e.name + "/" + std::to_string(e.area));
  EXPECT_EQ(order,
            (std::vector<std::string>{"TOP.ZIP/3", "ALPHA.ZIP/2", "BETA.ZIP/0", "beta.zip/1"}));
}

// Capacity 0 gives 1000, which no count from 0 to 999 reaches. While a slot is free the threshold
// is 1, so zero counts are never taken. Once full, it is the smallest count kept: A 700 and B 300
// give 300, then C 500 pushes out B and the threshold becomes 500.
TEST(TiktopRankingTest, LeastTakenIsWhatMayTakeLetsThrough) {
  TopEntries none(0);
  TopEntries top(2);
  const auto expect_least = [](const TopEntries& entries, Int16 least) {
    EXPECT_EQ(entries.LeastTaken(), least);
    // Every count in 0..999 is checked, so MayTake must agree with LeastTaken everywhere, not just
    // at the boundary.
    for (Int16 count = 0; count <= 999; ++count)
      ASSERT_EQ(entries.MayTake(count), count >= least) << count;
  };
  expect_least(none, 1000);
  expect_least(top, 1);
  top.Offer(*ReadListEntry("A.ZIP <700>", "<>"), 0, 0);
  expect_least(top, 1);
  top.Offer(*ReadListEntry("B.ZIP <300>", "<>"), 0, 1);
  expect_least(top, 300);
  top.Offer(*ReadListEntry("C.ZIP <500>", "<>"), 0, 2);
  expect_least(top, 500);
}

// The rows every renderer shows: ranks from 1, each entry under its area's title, and a heading
// that fits the number of rows.
TEST(TiktopBulletinTest, RowsAreRankedUnderTheirAreasTitle) {
  const std::vector<std::string> titles = {"Utilities", "Games"};
  // Each entry reads as name, count, description, area index, line. Area index 1 picks titles[1],
  // "Games", and index 0 picks "Utilities". The line number plays no part in the checked rows.
  const Bulletin two = BuildBulletin({{"B.ZIP", 9, "b", 1, 0}, {"A.ZIP", 3, "a", 0, 4}}, titles);
  EXPECT_EQ(two.heading, "The 2 most downloaded files");
  ASSERT_EQ(two.rows.size(), 2u);
  EXPECT_EQ(two.rows[0].rank, 1u);
  EXPECT_EQ(two.rows[0].name, "B.ZIP");
  EXPECT_EQ(two.rows[0].count, 9);
  EXPECT_EQ(two.rows[0].area, "Games");
  EXPECT_EQ(two.rows[0].description, "b");
  EXPECT_EQ(two.rows[1].rank, 2u);
  EXPECT_EQ(two.rows[1].area, "Utilities");
  EXPECT_EQ(BuildBulletin({{"A.ZIP", 3, "a", 0, 0}}, titles).heading, "The most downloaded file");
  const Bulletin none = BuildBulletin({}, titles);
  EXPECT_EQ(none.heading, "No file has been downloaded yet");
  // An empty bulletin renders as its heading alone, ending in CR LF like every other line of the
  // text form.
  EXPECT_EQ(RenderBulletinText(none, false), "No file has been downloaded yet\r\n");
}

// What callers are shown: the description without flags and a list date's size and date;
// files never downloaded and headings drawn in CP437 boxes are not ranked.
TEST(TiktopBulletinTest, ShowsFilesAndDescriptionsOnly) {
  // Leading slash flags are stripped, as is a size-and-date pair with dashes or slashes. Text that
  // merely starts with a slash word or a number, and has no date after it, is left whole.
  const struct {
    const char* description;
    const char* shown;
  } kCases[] = {
      {"/b Nice file", "Nice file"},
      {"/tb  /x Nice file", "Nice file"},
      {"13696 01-01-89  One persons answers", "One persons answers"},
      {"13696 01/01/1989 One persons answers", "One persons answers"},
      {"/b 13696 01-01-89 Both", "Both"},
      {"2400 baud modems only", "2400 baud modems only"},
      {"/path/to/nothing is text", "/path/to/nothing is text"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ShownDescription(c.description), c.shown);

  // The zero-count entry and the boxed heading line are both refused by Offer. Only ONE.ZIP
  // reaches the ranking, even though ten slots are free.
  TopEntries top(10);
  for (const char* line :
       {"ZERO.ZIP      <  0>Never", "\xCD\xCD\xCD\xCD   <  9>Heading", "ONE.ZIP       <  1>Once"}) {
    top.Offer(*ReadListEntry(line, "<>"), 0, 0);
  }
  const std::vector<RankedEntry> ranked = top.Ranked();
  ASSERT_EQ(ranked.size(), 1u);
  EXPECT_EQ(ranked[0].name, "ONE.ZIP");
}

TEST(TiktopBulletinTest, StaysWithin79ColumnsAndShowsNoControlCharacters) {
  // Every field overflows: a 40-character name, the largest count, a 200-character description
  // ending in an escape sequence and a tab, and a 30-character area title.
  RankedEntry long_one{std::string(40, 'N'), 999, std::string(200, 'd') + "\x1B[5m\t", 0, 0};
  RankedEntry short_one{"A.ZIP", 1, "x", 0, 1};
  // Both plain text and ANSI output must keep within kBulletinWidth once colour sequences are
  // removed. They must also contain no byte below 32.
  for (bool ansi : {false, true}) {
    const std::string bulletin =
        RenderBulletinText(BuildBulletin({long_one, short_one}, {std::string(30, 'T')}), ansi);
    std::size_t start = 0;
    int lines = 0;
    while (start < bulletin.size()) {
      const std::size_t end = bulletin.find("\r\n", start);
      ASSERT_NE(end, std::string::npos);
      std::string line = bulletin.substr(start, end - start);
      // Without its colour sequences, a line is what the caller's screen shows.
      std::string shown;
      for (std::size_t i = 0; i < line.size(); ++i) {
        // Skips everything from ESC through the next 'm', the end of a colour sequence, so only
        // the visible characters are measured.
        if (line[i] == '\x1B') {
          i = line.find('m', i);
          continue;
        }
        shown.push_back(line[i]);
      }
      EXPECT_LE(shown.size(), kBulletinWidth) << shown;
      for (char c : shown) EXPECT_GE(static_cast<unsigned char>(c), 32) << shown;
      start = end + 2;
      ++lines;
    }
    // Three lines: the heading and one per entry. This shows that long fields are cut rather than
    // wrapped onto extra lines.
    EXPECT_EQ(lines, 3);
  }
}

// A period's heading tells the period; a period ranked all time says why in a note.
TEST(TiktopBulletinTest, HeadingsOfAPeriod) {
  // The first CountsOf field is the period in days. A non-empty second field replaces "the last N
  // days" with "since" and that text. The third and fourth fields each fall back to the all-time
  // heading and add the matching note.
  const std::vector<RankedEntry> one = {{"A.ZIP", 3, "a", 0, 0}};
  const struct {
    std::vector<RankedEntry> ranked;
    CountsOf counts;
    const char* heading;
    const char* note;
  } cases[] = {
      {one, {7, "", false, false}, "The most downloaded file of the last 7 days", ""},
      {one, {1, "", false, false}, "The most downloaded file of the last day", ""},
      {{}, {7, "", false, false}, "No file has been downloaded in the last 7 days", ""},
      {one, {7, "2026-12-10", false, false}, "The most downloaded file since 2026-12-10", ""},
      {{}, {7, "2026-12-10", false, false}, "No file has been downloaded since 2026-12-10", ""},
      {one,
       {7, "", true, false},
       "The most downloaded file",
       "The download history begins today: these are all-time counts"},
      {{},
       {7, "", false, true},
       "No file has been downloaded yet",
       "The download history could not be read: these are all-time counts"},
  };
  for (const auto& c : cases) {
    const Bulletin bulletin = BuildBulletin(c.ranked, {"Utilities"}, c.counts);
    EXPECT_EQ(bulletin.heading, c.heading);
    EXPECT_EQ(bulletin.note, c.note);
  }
}

// The page's text: CP437 as Unicode in UTF-8, the five HTML specials escaped, control bytes gone.
TEST(TiktopPageTest, TextIsUtf8EscapedWithoutControlBytes) {
  const struct {
    std::string cp437;
    std::string html;
  } cases[] = {
      {"M\x8ERCHEN.ZIP", "M\xC3\x84RCHEN.ZIP"},
      {"\xE1\xFB\xDB", "\xC3\x9F\xE2\x88\x9A\xE2\x96\x88"},  // sharp s, root, full block
      {"<a href='x'>&\"</a>", "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;"},
      {std::string("bell\x07 esc\x1B[31m tab\t del\x7F nul") + std::string(1, '\0'),
       "bell esc[31m tab del nul"},
      {"\xFF", "\xC2\xA0"},
  };
  // Each case converts CP437 bytes to UTF-8, escapes the HTML specials and drops control bytes,
  // NUL included. ESC goes, but the printable "[31m" after it stays.
  for (const auto& c : cases) EXPECT_EQ(HtmlText(c.cp437), c.html) << c.cp437;
}

// A small board: AREAS.CTL in C:\MAX names two areas, one of them without a list.
void MakeBoard(FakeDosFiles& files) {
  // GONE exists as a directory but holds no FILES.BBS. The UTIL list has a header line, two
  // counted entries and NEW.ZIP with no count brackets, which is not ranked.
  for (const char* dir : {"C:\\MAX", "C:\\MAX\\FILE", "C:\\MAX\\FILE\\UTIL", "C:\\MAX\\FILE\\GONE"})
    files.AddDirectory(dir);
  files.AddFile("C:\\MAX\\AREAS.CTL",
                "Area 1\r\n        FileInfo        Utilities\r\n"
                "        Download        C:\\MAX\\FILE\\UTIL\\\r\nEnd Area\r\n"
                "Area 2\r\n        Download        C:\\MAX\\FILE\\GONE\\\r\nEnd Area\r\n");
  files.AddFile("C:\\MAX\\FILE\\UTIL\\FILES.BBS",
                " Utilities\r\nPKZ204G.EXE  <  7>PKZIP\r\nARJ241A.EXE  < 31>ARJ\r\n"
                "NEW.ZIP      Not counted yet\r\n");
}

// What one in-process run leaves behind: its exit code, all console text, and each diagnostic
// line.
struct RunResult {
  int exit_code;
  std::string console;
  std::vector<std::string> diagnostics;
};

// Runs tiktop on the given fake disk with fresh captured console and diagnostics, so cases share
// nothing but the files.
RunResult RunOn(FakeDosFiles& files, const std::vector<std::string>& params) {
  CapturedConsole console;
  CapturedDiagnostics diagnostics;
  const int code = RunTiktop(params, files, console, diagnostics);
  return {code, console.text(), diagnostics.lines()};
}

// /N2 keeps two entries: ARJ241A.EXE with 31 ranks above PKZ204G.EXE with 7. The area without a
// list yields a diagnostic rather than a failure.
TEST(TiktopRunTest, WritesTheBulletinAndLeavesTheListsAsTheyWere) {
  FakeDosFiles files;
  MakeBoard(files);
  const auto before = files.Snapshot();
  const RunResult run = RunOn(files, {"C:\\MAX", "C:\\MAX\\TOPDL.BBS", "/N2"});
  ASSERT_EQ(run.exit_code, 0) << run.console;
  EXPECT_NE(run.console.find("       Reading C:\\MAX\\FILE\\UTIL\\FILES.BBS\r\n"
                             "Bulletin written to C:\\MAX\\TOPDL.BBS\r\n"),
            std::string::npos)
      << run.console;
  EXPECT_EQ(files.Content("C:\\MAX\\TOPDL.BBS"),
            "The 2 most downloaded files\r\n"
            " 1. ARJ241A.EXE   31 Utilities        ARJ\r\n"
            " 2. PKZ204G.EXE    7 Utilities        PKZIP\r\n");
  auto after = files.Snapshot();
  // The new bulletin is taken out of the after-snapshot, so any other change, including a
  // rewritten list, fails the test.
  after.erase(FakeDosFiles::Normal("C:\\MAX\\TOPDL.BBS"));
  EXPECT_EQ(after, before);
  EXPECT_EQ(run.diagnostics.front(),
            "area C:\\MAX\\FILE\\GONE\\: no list "
            "C:\\MAX\\FILE\\GONE\\FILES.BBS; passed over");
}

// Areas whose directories cannot be found are each passed over for having no list, not for
// sharing a list; a directory made while earlier areas are read is read in its turn.
TEST(TiktopRunTest, MissingDirectoriesArePassedOverEachAndALateOneIsRead) {
  FakeDosFiles files;
  MakeBoard(files);
  // Replaces the board's AREAS.CTL with four areas. NO1 and NO2 never exist, and LATE appears only
  // mid-run.
  files.AddFile("C:\\MAX\\AREAS.CTL",
                "Area 1\r\n        Download        C:\\MAX\\FILE\\UTIL\\\r\nEnd Area\r\n"
                "Area 2\r\n        Download        C:\\MAX\\NO1\\\r\nEnd Area\r\n"
                "Area 3\r\n        Download        C:\\MAX\\NO2\\\r\nEnd Area\r\n"
                "Area 4\r\n        Download        C:\\MAX\\LATE\\\r\nEnd Area\r\n");
  CapturedConsole console;
  CapturedDiagnostics diagnostics;
  bool made = false;
  // Runs before every file operation. Once the console shows UTIL being read, it creates LATE and
  // its list. The run must therefore look for each area's directory when it reaches that area, not
  // up front.
  files.set_before_operation([&] {
    // made keeps the directory and file from being added a second time on later operations.
    if (made || console.text().find("Reading C:\\MAX\\FILE\\UTIL") == std::string::npos) return;
    made = true;
    files.AddDirectory("C:\\MAX\\LATE");
    files.AddFile("C:\\MAX\\LATE\\FILES.BBS", "LATE.ZIP     < 99>Arrived during the run\r\n");
  });
  ASSERT_EQ(RunTiktop({"C:\\MAX", "C:\\MAX\\TOPDL.BBS", "/N3"}, files, console, diagnostics), 0)
      << console.text();
  EXPECT_NE(console.text().find("       Reading C:\\MAX\\LATE\\FILES.BBS\r\n"), std::string::npos)
      << console.text();
  EXPECT_NE(files.Content("C:\\MAX\\TOPDL.BBS").value_or("").find("LATE.ZIP"), std::string::npos);
  const std::vector<std::string> told = diagnostics.lines();
  // Each missing directory must get its own "no list" line naming its own path. One shared reason
  // for both would not match.
  for (const char* area : {"NO1", "NO2"}) {
    const std::string line = std::string("area C:\\MAX\\") + area + "\\: no list C:\\MAX\\" + area +
                             "\\FILES.BBS; passed over";
    EXPECT_NE(std::find(told.begin(), told.end(), line), told.end()) << line;
  }
}

// One failing run: its arguments, the exit code expected, and text the console and diagnostics
// must hold.
struct ErrorCase {
  const char* what;
  std::vector<std::string> params;
  int exit_code;
  const char* console_has;          // a line the console must hold
  const char* diagnostic_has;       // text one diagnostic must hold, or ""
  const char* tik_today = nullptr;  // TIK_TODAY for the run, when set
};

// Each case starts from a fresh board and must leave the fake disk exactly as it was. Usage errors
// exit 6 and print the usage text. A bulletin or history aimed at a file the run reads exits 5. A
// bulletin in a missing directory exits 3.
TEST(TiktopRunTest, Errors) {
  const ErrorCase kCases[] = {
      {"missing AREAS.CTL",
       {"C:\\NONE", "C:\\MAX\\TOPDL.BBS"},
       6,
       "Unable to locate AreaFile - C:\\NONE\\AREAS.CTL\r\n",
       ""},
      {"bulletin in a missing directory",
       {"C:\\MAX", "C:\\NOWHERE\\TOPDL.BBS"},
       3,
       "Runtime error 003 at",
       ""},
      {"/N0",
       {"C:\\MAX", "C:\\MAX\\TOPDL.BBS", "/N0"},
       6,
       "   TIKTOP <pathname>",
       "/N0: the number of entries is /N1 to /N99"},
      {"/N100",
       {"C:\\MAX", "C:\\MAX\\TOPDL.BBS", "/N100"},
       6,
       "   TIKTOP <pathname>",
       "/N100: the number"},
      {"/S5",
       {"C:\\MAX", "C:\\MAX\\TOPDL.BBS", "/S5"},
       6,
       "   TIKTOP <pathname>",
       "/S5: the styles are /S1 to /S4"},
      {"no bulletin", {"C:\\MAX"}, 6, "   TIKTOP <pathname>", "no bulletin given"},
      // The bulletin never takes the place of what the run reads: nothing written, and the list
      // and AREAS.CTL stay as they were.
      {"bulletin over a list",
       {"C:\\MAX", "c:\\max\\file\\util\\files.bbs"},
       5,
       "Runtime error 005 at",
       "which this run reads; nothing written"},
      {"bulletin over AREAS.CTL",
       {"C:\\MAX", "C:\\MAX\\AREAS.CTL"},
       5,
       "Runtime error 005 at",
       "it is the area file"},
      {"bulletin over a backup list",
       {"C:\\MAX", "C:\\MAX\\FILE\\GONE\\FILES.BAK"},
       5,
       "Runtime error 005 at",
       "the backup list of area"},
      {"/W0",
       {"C:\\MAX", "C:\\MAX\\TOPDL.BBS", "/W0"},
       6,
       "   TIKTOP <pathname>",
       "/W0: the period is /W1 to /W31 days"},
      {"/W32",
       {"C:\\MAX", "C:\\MAX\\TOPDL.BBS", "/W32"},
       6,
       "   TIKTOP <pathname>",
       "/W32: the period"},
      {"/W", {"C:\\MAX", "C:\\MAX\\TOPDL.BBS", "/W"}, 6, "   TIKTOP <pathname>", "/W: the period"},
      {"/Wx",
       {"C:\\MAX", "C:\\MAX\\TOPDL.BBS", "/Wx"},
       6,
       "   TIKTOP <pathname>",
       "/Wx: the period"},
      {"--history= names nothing",
       {"C:\\MAX", "C:\\MAX\\TOPDL.BBS", "/W7", "--history="},
       6,
       "   TIKTOP <pathname>",
       "--history=: no history file named"},
      {"a bad TIK_TODAY, even for the all-time bulletin",
       {"C:\\MAX", "C:\\MAX\\TOPDL.BBS"},
       6,
       "   TIKTOP <pathname>",
       "TIK_TODAY=17.12.2026: not a date: the form is YYYY-MM-DD",
       "17.12.2026"},
      {"history over a list",
       {"C:\\MAX", "C:\\MAX\\TOPDL.BBS", "/W7", "--history=C:\\MAX\\FILE\\UTIL\\FILES.BBS"},
       5,
       "Runtime error 005 at",
       "write the history over"},
      {"history is the bulletin",
       {"C:\\MAX", "C:\\MAX\\TOPDL.BBS", "/W7", "--history=c:\\max\\topdl.bbs"},
       5,
       "Runtime error 005 at",
       "it is the history of counts"},
      // Nothing to rehearse: the lists are only read, and the bulletin is new each night.
      {"--dry-run",
       {"C:\\MAX", "C:\\MAX\\TOPDL.BBS", "--dry-run"},
       6,
       "   TIKTOP <pathname>",
       "--dry-run: no such option (tiktop --help lists them)"},
  };
  for (const ErrorCase& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeDosFiles files;
    MakeBoard(files);
    const auto before = files.Snapshot();
    // TIK_TODAY is set only for the case that needs it and unset right after the run, so it cannot
    // leak into later cases.
    if (c.tik_today != nullptr) setenv("TIK_TODAY", c.tik_today, 1);
    const RunResult run = RunOn(files, c.params);
    unsetenv("TIK_TODAY");
    EXPECT_EQ(run.exit_code, c.exit_code) << run.console;
    EXPECT_NE(run.console.find(c.console_has), std::string::npos) << run.console;
    // An empty diagnostic_has skips the diagnostic check for that case.
    if (*c.diagnostic_has != '\0') {
      bool told = false;
      for (const std::string& line : run.diagnostics)
        told = told || line.find(c.diagnostic_has) != std::string::npos;
      EXPECT_TRUE(told) << c.diagnostic_has;
    }
    EXPECT_EQ(files.Snapshot(), before);
  }
}

}  // namespace
}  // namespace tik::tiktop
