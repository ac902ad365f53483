// A night's log counted with the log's state, each list rewritten once for all its downloads,
// against the same night counted one download after the other (--no-state): the console and every
// list byte for byte. Then a failure at every operation of such a night, and the next run: every
// download counted exactly once.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/run/console.h"
#include "tests/fake_dos_files.h"
#include "tests/fake_state_disk.h"
#include "tiklog/name_index.h"
#include "tiklog/slice.h"
#include "tiklog/state_run.h"
#include "tiklog/tiklog.h"
#include "tiklog/upper_case.h"

namespace tik::tiklog {
namespace {

using tik::testing::DosOp;
using tik::testing::FakeDosFiles;
using tik::testing::FakeStateDisk;

const char kLog[] = "D:\\LOG\\MAX.LOG";
const char kUpload[] = "D:\\UPLOAD\\FILES.BBS";
const char kGames[] = "D:\\GAMES\\FILES.BBS";

std::string Download(const std::string& path) {
  return "= 14 Dec 21:05:47 MAX  DL-Z " + path + "\r\n";
}

struct Night {
  const char* what;
  std::string log;
  std::map<std::string, std::string> lists;  // DOS name -> content
  std::vector<std::string> params = {"0"};   // after the log's name
  int replacements = 0;                      // lists replaced by the grouped run
};

struct NightRun {
  int exit_code = 0;
  std::string console;
  std::vector<std::string> errors;
  std::map<std::string, std::string> lists;
};

void Lay(FakeDosFiles& disk, const Night& night) {
  disk.AddDirectory("D:\\LOG");
  disk.AddDirectory("D:\\UPLOAD");
  disk.AddDirectory("D:\\GAMES");
  disk.AddFile(kLog, night.log);
  for (const auto& [name, content] : night.lists) disk.AddFile(name, content);
}

NightRun RunNight(FakeDosFiles& disk, const Night& night, std::vector<std::string> options,
                  Console* console_to_use = nullptr) {
  FakeStateDisk state(disk);
  CapturedConsole captured;
  Console& console = console_to_use != nullptr ? *console_to_use : captured;
  tik::CapturedDiagnostics diagnostics;
  std::vector<std::string> params = std::move(options);
  params.push_back(kLog);
  params.insert(params.end(), night.params.begin(), night.params.end());
  NightRun run;
  run.exit_code = RunTiklog(params, disk, console, diagnostics, &state);
  run.console = console_to_use != nullptr ? "" : captured.text();
  run.errors = diagnostics.lines();
  for (const auto& [name, content] : night.lists) run.lists[name] = disk.Content(name).value_or("");
  return run;
}

// How many times a list took its new content, and at which call the `nth` time happened.
int ListReplacements(const FakeDosFiles& disk) {
  int n = 0;
  for (const std::string& call : disk.calls())
    if (call.rfind("replace ", 0) == 0 && call.find("FILES.BBS") != std::string::npos) ++n;
  return n;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::vector<Night> Nights() {
  const std::string upload = "A.ZIP        <  0> Alpha\r\nB.ZIP        <  3> Beta\r\n";
  const std::string games = "DOOM.ZIP     <  9> Doom\r\n";
  return {
      {"the same download twice",
       Download("D:\\UPLOAD\\A.ZIP") + Download("D:\\UPLOAD\\A.ZIP"),
       {{kUpload, upload}},
       {"0"},
       1},
      {"one list many times, another between",
       Repeat(Download("D:\\UPLOAD\\B.ZIP") + Download("D:\\GAMES\\DOOM.ZIP") +
                  Download("D:\\UPLOAD\\A.ZIP") + Download("D:\\UPLOAD\\NONE.ZIP"),
              5),
       {{kUpload, upload}, {kGames, games}},
       {"0"},
       2},
      {"a list, a missing directory, no list, the list again",
       Download("D:\\UPLOAD\\A.ZIP") + Download("D:\\GONE\\A.ZIP") +
           Download("D:\\GAMES\\DOOM.ZIP") + Download("D:\\UPLOAD\\B.ZIP"),
       {{kUpload, upload}},
       {"0"},
       1},
      {"999 reached within one list's downloads",
       Repeat(Download("D:\\UPLOAD\\A.ZIP"), 4),
       {{kUpload, "A.ZIP        <997> Alpha\r\nA.ZIP Alpha again\r\n"}},
       {"0"},
       1},
      {"duplicate entries in a list, a lower-case one, an end-form count",
       Download("D:\\UPLOAD\\A.ZIP") + Download("d:\\upload\\b.zip") +
           Download("D:\\UPLOAD\\A.ZIP"),
       {{kUpload,
         "A.ZIP   Alpha\r\na.zip   <  1> alpha\r\nB.ZIP  Beta :  7\r\nA.ZIPX  not it\r\n"}},
       {"0"},
       1},
      {"two spellings of one directory",
       Download("D:\\UPLOAD\\A.ZIP") + Download("D:/UPLOAD/B.ZIP") +
           Download("x D:\\UPLOAD\\A.ZIP"),
       {{kUpload, upload}},
       {"0"},
       1},
      {"end form at a column",
       Download("D:\\UPLOAD\\A.ZIP") + Download("D:\\GAMES\\DOOM.ZIP") +
           Download("D:\\UPLOAD\\A.ZIP"),
       {{kUpload, "A.ZIP  Alpha\r\n"}, {kGames, "DOOM.ZIP  Doom :  2\r\n"}},
       {"40"},
       2},
      {"names that begin alike, a path too long, a name holding a tab",
       Download("D:\\UPLOAD\\A.ZIP") + Download("D:\\UPLOAD\\A") +
           Download("D:\\UPLOAD\\" + std::string(60, 'X') + "\\A.ZIP") +
           Download("D:\\UPLOAD\\A.ZIP\tX") + Download("D:\\UPLOAD\\A.Z"),
       {{kUpload, "A.ZIP\tX desc\r\nA <  1>\r\nA.ZIP<  4>Alpha\r\nA.Z\r\n"}},
       {"0"},
       1},
      {"displays counted with /D, a line with no name",
       "= 14 Dec 21:03:05 MAX  Display D:\\UPLOAD\\B.ZIP\r\n" + Download("D:\\UPLOAD\\") +
           "+ 15 Dec 03:25:31 BINK Sent-Z/32 D:\\GAMES\\DOOM.ZIP\r\n" +
           Download("D:\\UPLOAD\\B.ZIP"),
       {{kUpload, upload}, {kGames, games}},
       {"0", "/D"},
       2},
  };
}

TEST(NightTest, EachListOnceAsOneDownloadAfterTheOther) {
  for (const Night& night : Nights()) {
    SCOPED_TRACE(night.what);
    FakeDosFiles each;
    Lay(each, night);
    const NightRun one_by_one = RunNight(each, night, {"--no-state"});
    FakeDosFiles grouped_disk;
    Lay(grouped_disk, night);
    const NightRun grouped = RunNight(grouped_disk, night, {});
    EXPECT_EQ(grouped.exit_code, one_by_one.exit_code);
    EXPECT_EQ(grouped.console, one_by_one.console);
    EXPECT_EQ(grouped.lists, one_by_one.lists);
    EXPECT_EQ(ListReplacements(grouped_disk), night.replacements);
    EXPECT_FALSE(grouped_disk.HasFile("D:\\UPLOAD\\FILES.BAK"));
    // And the next run finds nothing left to count.
    const NightRun again = RunNight(grouped_disk, night, {});
    EXPECT_EQ(again.lists, one_by_one.lists);
  }
}

// A log longer than one slice: each list once per slice, and still as one by one.
TEST(NightTest, ALongLogIsCountedSliceBySlice) {
  Night night;
  night.what = "a log of two slices";
  const std::string filler = "= 14 Dec 21:05:47 MAX  Caller logged on, nothing sent here\r\n";
  night.log = Download("D:\\UPLOAD\\A.ZIP") + Download("D:\\GAMES\\DOOM.ZIP") +
              Repeat(filler, (9 << 20) / static_cast<int>(filler.size())) +
              Download("D:\\UPLOAD\\A.ZIP") + Download("D:\\UPLOAD\\B.ZIP");
  night.lists = {{kUpload, "A.ZIP Alpha\r\nB.ZIP Beta\r\n"}, {kGames, "DOOM.ZIP Doom\r\n"}};
  FakeDosFiles each;
  Lay(each, night);
  const NightRun one_by_one = RunNight(each, night, {"--no-state"});
  FakeDosFiles grouped_disk;
  Lay(grouped_disk, night);
  const NightRun grouped = RunNight(grouped_disk, night, {});
  EXPECT_EQ(grouped.console, one_by_one.console);
  EXPECT_EQ(grouped.lists, one_by_one.lists);
  EXPECT_EQ(ListReplacements(grouped_disk), 3);
}

// A run cut short after a list's rename left in FILES.BAK an upload line the board appended,
// and a note of how much of it the list holds. The next run in that directory carries the line
// over before its test file empties FILES.BAK, counting list by list or one download after the
// other.
TEST(NightTest, AnUploadACutRunLeftInTheBackupIsCarriedOverFirst) {
  const std::string list = "A.ZIP        <  0> Alpha\r\n";
  const std::string upload = "NEW.ZIP  a caller's upload\r\n";
  Night night;
  night.what = "one download after a cut run";
  night.log = Download("D:\\UPLOAD\\A.ZIP");
  night.lists = {{kUpload, list}};
  for (const char* options : {"", "--no-state"}) {
    SCOPED_TRACE(options);
    FakeDosFiles disk;
    Lay(disk, night);
    const char kBackup[] = "D:\\UPLOAD\\FILES.BAK";
    disk.AddFile(kBackup, list + upload);
    DosResult<FileHandle> backup = disk.OpenRead(kBackup);
    ASSERT_TRUE(backup.ok());
    ASSERT_TRUE(disk.NoteRead(backup.value, list.size()).ok());
    disk.Close(backup.value);
    const NightRun run = RunNight(
        disk, night, *options ? std::vector<std::string>{options} : std::vector<std::string>{});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.lists.at(kUpload), "A.ZIP        <  1> Alpha\r\n" + upload);
    EXPECT_FALSE(disk.Content(kBackup).has_value());
  }
}

Night FaultNight() {
  Night night;
  night.what = "two lists, a missing directory";
  night.log = Download("D:\\UPLOAD\\A.ZIP") + Download("D:\\GAMES\\DOOM.ZIP") +
              Download("D:\\UPLOAD\\B.ZIP") + Download("D:\\GONE\\A.ZIP") +
              Download("D:\\UPLOAD\\A.ZIP") + Download("D:\\GAMES\\DOOM.ZIP");
  night.lists = {{kUpload, "A.ZIP        <  0> Alpha\r\nB.ZIP        <  3> Beta\r\n"},
                 {kGames, "DOOM.ZIP     <  9> Doom\r\n"}};
  return night;
}

// The console after the banner, less a last "Runtime error" line.
std::string Events(const std::string& console, bool less_error) {
  std::size_t at = console.find("\r\n");
  at = console.find("\r\n", at + 2) + 2;
  std::string events = console.substr(at);
  if (less_error) {
    const std::size_t error = events.rfind("Runtime error ");
    if (error != std::string::npos) events.resize(error);
  }
  return events;
}

// Every operation of the night fails in turn (and the power goes before it); then the next run.
// Each download ends counted once; a stopped run's console is the clean run's up to a whole
// download, then its runtime error.
TEST(NightFaultTest, EveryDownloadIsCountedOnceAfterAFailureAnywhere) {
  const Night night = FaultNight();
  FakeDosFiles clean_disk;
  Lay(clean_disk, night);
  const NightRun clean = RunNight(clean_disk, night, {});
  ASSERT_EQ(clean.exit_code, 0);
  const std::string clean_events = Events(clean.console, false);
  const int operations = clean_disk.operation_count();
  int cases = 0;
  for (int k = 1; k <= operations; ++k) {
    // Letting go of a lock cannot fail; the state's file is closed as the run ends, where no
    // allocation is left to fail.
    const DosOp op = clean_disk.operation(k);
    if (op == DosOp::kUnlock) continue;
    const std::vector<int> codes =
        op == DosOp::kClose ? std::vector<int>{kAccessDenied, kWriteError}
                            : std::vector<int>{kAccessDenied, kWriteError, kHeapOverflow};
    for (int code : codes) {
      SCOPED_TRACE("operation " + std::to_string(k) + " (" +
                   clean_disk.calls()[static_cast<std::size_t>(k - 1)] + ") failing with " +
                   std::to_string(code));
      ++cases;
      FakeDosFiles disk;
      Lay(disk, night);
      disk.FailOperation(k, code);
      const NightRun failed = RunNight(disk, night, {});
      // (An unreadable log shows the usage text.)
      if (failed.exit_code != 0 && failed.exit_code != 6) {
        const std::string shown = Events(failed.console, true);
        ASSERT_EQ(clean_events.substr(0, shown.size()), shown);
        const std::string next_line = clean_events.substr(shown.size(), 9);
        EXPECT_TRUE(next_line.empty() || next_line == "Searching" || next_line == "Directory")
            << "the console stops inside a download: " << shown;
      }
      // A list that cannot be opened is passed over, with its downloads, as it always was.
      if (failed.console.find("FILES.BBS not found on path D:\\UPLOAD") != std::string::npos ||
          failed.console.find("FILES.BBS not found on path D:\\GAMES") != std::string::npos)
        continue;
      const NightRun next = RunNight(disk, night, {});
      ASSERT_EQ(next.exit_code, 0) << ::testing::PrintToString(next.errors);
      ASSERT_EQ(next.lists, clean.lists) << ::testing::PrintToString(failed.errors);
    }
  }
  for (int cut = 1; cut <= operations; ++cut) {
    FakeDosFiles disk;
    Lay(disk, night);
    disk.CutPowerBefore(cut);
    RunNight(disk, night, {});
    for (const FakeDosFiles::Image& image : disk.power_cut_images()) {
      SCOPED_TRACE("power cut before operation " + std::to_string(cut));
      ++cases;
      FakeDosFiles after;
      after.Load(image);
      const NightRun next = RunNight(after, night, {});
      ASSERT_EQ(next.exit_code, 0) << ::testing::PrintToString(next.errors);
      ASSERT_EQ(next.lists, clean.lists) << ::testing::PrintToString(next.errors);
    }
  }
  EXPECT_GT(cases, 3 * operations);
}

// The second list's replacement fails: the first list's downloads after the first of the second
// list are counted, told on standard error, and not counted again by the next run, which counts
// the second list's.
TEST(NightFaultTest, DownloadsCountedBeyondTheStopAreToldAndNotCountedAgain) {
  const Night night = FaultNight();
  FakeDosFiles clean_disk;
  Lay(clean_disk, night);
  const NightRun clean = RunNight(clean_disk, night, {});

  int games_replace = 0;
  for (const std::string& call : clean_disk.calls()) {
    if (call.rfind("replace ", 0) != 0) continue;
    ++games_replace;
    if (call.find(kGames) != std::string::npos) break;
  }
  FakeDosFiles disk;
  Lay(disk, night);
  disk.FailCall(DosOp::kReplace, games_replace, kAccessDenied);
  const NightRun failed = RunNight(disk, night, {});
  EXPECT_EQ(failed.exit_code, kAccessDenied);
  EXPECT_EQ(Events(failed.console, true),
            "Searching for A.ZIP in D:\\UPLOAD\\FILES.BBS\r\n"
            "       Incremented successfully\r\n");
  int told = 0;
  for (const std::string& line : failed.errors)
    if (line.find("not counted again") != std::string::npos) ++told;
  EXPECT_EQ(told, 2) << ::testing::PrintToString(failed.errors);
  EXPECT_EQ(failed.lists.at(kUpload), clean.lists.at(kUpload));
  EXPECT_EQ(failed.lists.at(kGames), night.lists.at(kGames));

  const NightRun next = RunNight(disk, night, {});
  EXPECT_EQ(next.lists, clean.lists);
  EXPECT_EQ(Events(next.console, false),
            "Searching for DOOM.ZIP in D:\\GAMES\\FILES.BBS\r\n"
            "       Incremented successfully\r\n"
            "Directory path D:\\GONE\\ does not exist\r\n"
            "Searching for DOOM.ZIP in D:\\GAMES\\FILES.BBS\r\n"
            "       Incremented successfully\r\n");
}

// The downloads a list line may be the entry of, asked as the rewrite asks: twice about each
// line, one line after the other, so that an answer kept for the second question never answers
// for a line that only begins like it.
TEST(NameIndexTest, FindsTheDownloadsALineMayBelongTo) {
  const std::vector<std::string_view> names = {"A.ZIP", "A\tB", "B.ZIP", "A.ZIP", "A", "X Y"};
  NameIndex index(names, '<');
  const struct {
    std::string_view line;
    std::vector<std::size_t> found;
  } rows[] = {
      {"A.ZIP  <  0> Alpha", {0, 3}},
      {"A.ZIPX  not it", {}},
      {"a.zip", {0, 3}},
      {"A.ZIP<  1>Alpha", {0, 3}},
      {"A.ZIP\tAlpha", {0, 3}},
      {"A.ZI", {}},
      {"A\tB two names", {1, 4}},
      {"A <  3>", {4}},
      {"B.ZIP Beta", {2}},
      {"b.zip", {2}},
      {"X Y a name with a blank is nobody's", {}},
      {"", {}},
      {"A.ZIP", {0, 3}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.line));
    // The quick look never says no to a line that has candidates.
    EXPECT_EQ(index.MayFind(row.line) || row.found.empty(), true);
    EXPECT_EQ(index.Candidates(row.line), row.found);
    EXPECT_EQ(index.Candidates(std::string(row.line)), row.found);
  }
  EXPECT_FALSE(index.MayFind("C.ZIP  <  0> no download's"));
  EXPECT_EQ(index.first_bytes().find('X'), std::string::npos);
}

TEST(UpperCaseTest, OnlyAsciiLettersChangeEightAtATimeAndInTheTail) {
  // Every length around a word's edge; the bytes around 'a' and 'z', and CP437 glyphs, which
  // a word-wide test could take for letters.
  const std::string bytes = "`az{@AZ[\x81\xE1\xFAm\x7F\xC1q0";
  for (std::size_t size = 0; size <= bytes.size(); ++size) {
    for (std::size_t start = 0; start + size <= bytes.size(); start += 3) {
      const std::string from = bytes.substr(start, size);
      std::string expected = from;
      for (char& c : expected)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      std::string got(size, '\0');
      CopyUpper(from.data(), size, got.data());
      EXPECT_EQ(got, expected) << "size " << size << " from " << start;
    }
  }
}

// A log of downloads and little else: its slice is closed by what the downloads keep in memory,
// well before 8 MiB of log. Each slice's downloads are counted; the next slice's replacement
// fails, and the next run counts exactly the downloads the failed run left.
TEST(NightFaultTest, ASliceClosedByItsDownloadsThenAFailureLeavesTheRestForTheNextRun) {
  constexpr int kFiles = 1000;
  auto name = [](int i) {
    std::string digits = std::to_string(i);
    return "F" + std::string(4 - digits.size(), '0') + digits + ".ZIP";
  };
  Night night;
  night.what = "more downloads than a slice keeps";
  std::string list;
  for (int i = 0; i < kFiles; ++i) list += name(i) + "    <  0> a file\r\n";
  night.lists = {{kUpload, list}};
  // More records than the budget holds, lines and names aside.
  const int downloads = static_cast<int>(kSliceKept / sizeof(SliceDownload)) + 1;
  std::vector<int> expected(kFiles, 0);
  for (int i = 0; i < downloads; ++i) {
    // Every other name in lower case: the names are kept upper case whatever the line's case.
    const std::string file = name((i * 7) % kFiles);
    night.log += Download(i % 2 == 0 ? "D:\\UPLOAD\\" + file : "d:\\upload\\" + file);
    ++expected[static_cast<std::size_t>((i * 7) % kFiles)];
  }
  ASSERT_LT(night.log.size(), 8u << 20);
  std::string counted;
  for (int i = 0; i < kFiles; ++i) {
    char count[8];
    std::snprintf(count, sizeof count, "%3d", expected[static_cast<std::size_t>(i)]);
    counted += name(i) + "    <" + count + "> a file\r\n";
  }

  FakeDosFiles clean_disk;
  Lay(clean_disk, night);
  const NightRun clean = RunNight(clean_disk, night, {});
  ASSERT_EQ(clean.exit_code, 0);
  EXPECT_EQ(clean.lists.at(kUpload), counted);
  ASSERT_GE(ListReplacements(clean_disk), 2);

  int second_replace = 0;
  for (int lists = 0; const std::string& call : clean_disk.calls()) {
    if (call.rfind("replace ", 0) != 0) continue;
    ++second_replace;
    if (call.find(kUpload) != std::string::npos && ++lists == 2) break;
  }
  FakeDosFiles disk;
  Lay(disk, night);
  disk.FailCall(DosOp::kReplace, second_replace, kAccessDenied);
  const NightRun failed = RunNight(disk, night, {});
  EXPECT_EQ(failed.exit_code, kAccessDenied);
  EXPECT_NE(failed.lists.at(kUpload), list);
  EXPECT_NE(failed.lists.at(kUpload), counted);
  const std::string shown = Events(failed.console, true);
  EXPECT_EQ(Events(clean.console, false).substr(0, shown.size()), shown);

  const NightRun next = RunNight(disk, night, {});
  EXPECT_EQ(next.exit_code, 0);
  EXPECT_EQ(next.lists.at(kUpload), counted);
  EXPECT_EQ(shown + Events(next.console, false), Events(clean.console, false));
}

}  // namespace
}  // namespace tik::tiklog
