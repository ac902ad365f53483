// The log's state, run whole on the in-memory disk: reruns, grown, rotated and new logs, the
// unterminated last line, the options that go around the state, and a power cut at every
// operation of a run followed by the next run, after which every download is counted once.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/run/console.h"
#include "tests/fake_dos_files.h"
#include "tests/fake_state_disk.h"
#include "tiklog/log_state.h"
#include "tiklog/setup_failure.h"
#include "tiklog/tiklog.h"

namespace tik::tiklog {
namespace {

using tik::testing::DosOp;
using tik::testing::FakeDosFiles;
using tik::testing::FakeStateDisk;

// Runs TIKLOG whole on an in-memory DOS disk with a FakeStateDisk, checking that the state kept
// for the log counts each download exactly once. This must hold across reruns, logs that are
// grown, rotated, replaced or cut short, unterminated last lines, setup failures and power cuts.
// Board lays out the log and upload directories and a three-entry FILES.BBS at count 0. RunOn
// appends the log and column 0 to any options, then counts the "Searching for" lines and keeps
// standard error. Counts reads each entry's count back from the list. The state format, the
// journal and the setup-failure classification are also tested directly.
const char kLog[] = "D:\\LOG\\MAX.LOG";
// The default state file sits in the log's directory, named after the log with a leading dot and
// ".tik-state"; --state moves it elsewhere.
const char kState[] = "D:\\LOG\\.MAX.LOG.tik-state";
const char kList[] = "D:\\UPLOAD\\FILES.BBS";
// Each entry has a three-wide count between < and >, which Counts reads back.
const char kBoardList[] =
    "A.ZIP        <  0> Alpha\r\nB.ZIP        <  0> Beta\r\nC.ZIP        <  0> Gamma\r\n";

// The log line of a download of `name` from D:\UPLOAD\.
std::string Download(const std::string& name) {
  // Ends in CR LF; tests cut off those two bytes to make an unterminated last line.
  return "= 14 Dec 21:05:47 MAX  DL-Z D:\\UPLOAD\\" + name + "\r\n";
}

void Board(FakeDosFiles& disk, const std::string& log) {
  disk.AddDirectory("D:\\LOG");
  disk.AddDirectory("D:\\UPLOAD");
  disk.AddFile(kList, kBoardList);
  disk.AddFile(kLog, log);
}

// The start-form count of every file of the list, as "A1 B0 C2".
std::string Counts(const FakeDosFiles& disk) {
  // A missing list reads as empty and yields an empty string instead of failing.
  const std::string list = disk.Content(kList).value_or("");
  std::string counts;
  for (std::size_t at = 0; at < list.size();) {
    // When no LF remains, end is npos, so substr takes the rest and the loop ends. A kept line may
    // still end in CR, but the three characters after < never reach it.
    const std::size_t end = list.find('\n', at);
    const std::string line = list.substr(at, end - at);
    at = end == std::string::npos ? list.size() : end + 1;
    // Lines without a < carry no count and are skipped.
    const std::size_t open = line.find('<');
    if (open == std::string::npos) continue;
    // The first letter of the name plus the count with its padding dropped by stoi: "A.ZIP
    // <  2> Alpha" gives "A2".
    counts += (counts.empty() ? "" : " ") + line.substr(0, 1) +
              std::to_string(std::stoi(line.substr(open + 1, 3)));
  }
  return counts;
}

struct RunResult {
  int exit_code = 0;
  int searched = 0;  // "Searching for" lines: lists rewritten
  std::vector<std::string> errors;
};

RunResult RunOn(FakeDosFiles& disk, std::vector<std::string> options = {}) {
  FakeStateDisk state(disk);
  CapturedConsole console;
  tik::CapturedDiagnostics diagnostics;
  // Options must come before the log name and the column, so they are placed first.
  std::vector<std::string> params = std::move(options);
  params.push_back(kLog);
  params.push_back("0");
  RunResult run;
  run.exit_code = RunTiklog(params, disk, console, diagnostics, &state);
  // Each "Searching for" line marks one list rewrite, so searched == 0 means the run changed no
  // list.
  for (std::size_t at = 0; (at = console.text().find("Searching for", at)) != std::string::npos;
       ++at)
    ++run.searched;
  run.errors = diagnostics.lines();
  return run;
}

bool Told(const RunResult& run, const std::string& part) {
  for (const std::string& line : run.errors)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

TEST(LogStateFormatTest, ReadsBackWhatItWritesAndRefusesWhatItCannotRead) {
  LogState state;
  state.log = {2049, 1311};
  state.first_line_digest = 0x9f3a0c2d41e7b655ull;
  state.has_first_line = true;
  state.position = 1893;
  state.lines = 24;
  state.after_cr = true;
  state.last_run = "2026-12-17 03:00:12";
  // Includes a backslash and two control bytes, to show that the tail survives the text format
  // unchanged.
  state.tail = std::string("= x \\ \x1a\x7f end");
  state.pending.push_back({3, "2026-12-16", "permission", "= 16 Dec DL-Z C:\\A\\B.ZIP"});
  state.counted.push_back({{2049, 1311}, 2011});
  LogState back;
  std::string why;
  // On failure ParseState leaves its reason in why, which is printed with the assertion.
  ASSERT_TRUE(ParseState(FormatState(state), back, why)) << why;
  // Comparing the formatted text checks every field at once. The tail and the pending line are
  // also compared directly, as raw bytes.
  EXPECT_EQ(FormatState(back), FormatState(state));
  EXPECT_EQ(back.tail, state.tail);
  EXPECT_EQ(back.pending[0].line, state.pending[0].line);

  // Each damaged text must be refused with a reason containing the given words. The cases are a
  // version above 1, an unknown first line, an unreadable number, a missing end line, and an end
  // line without its newline.
  const struct {
    std::string text;
    const char* why;
  } damaged[] = {
      {"", "empty"},
      {"tik-state 2\nend\n", "newer tiklog"},
      {"something else\n", "not a tiklog state"},
      {"tik-state 1\nposition x 1 0\nend\n", "cannot be read"},
      {"tik-state 1\nposition 1 1 0\n", "no end line"},
      {"tik-state 1\nend", "cut short"},
  };
  for (const auto& row : damaged) {
    SCOPED_TRACE(row.text);
    EXPECT_FALSE(ParseState(row.text, back, why));
    EXPECT_NE(why.find(row.why), std::string::npos) << why;
  }
}

TEST(LogStateFormatTest, AJournalRecordCutShortIsLeftOut) {
  // One log line, several lines of one list's group, a pending download.
  const std::vector<std::vector<std::uint64_t>> ends_of = {{99}, {99, 140, 2011}, {}};
  for (const std::vector<std::uint64_t>& ends : ends_of) {
    JournalRecord record;
    // A record with no ends stands for the pending-download kind.
    record.pending = ends.empty();
    record.pending_id = 3;
    record.log = {1, 7};
    record.ends = ends;
    record.new_list = {1, 12};
    record.list_name = "D:\\UPLOAD\\FILES.BBS";
    const std::string whole = FormatJournalRecord(record);
    // A second copy missing its last byte, the newline, stands for a write cut short. Only the
    // whole first record may come back.
    const std::string text = whole + whole.substr(0, whole.size() - 1);
    const std::vector<JournalRecord> records = ParseJournal(text);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].pending, record.pending);
    EXPECT_EQ(records[0].ends, record.ends);
    EXPECT_EQ(records[0].list_name, record.list_name);
    EXPECT_EQ(records[0].new_list, record.new_list);
  }
  // A record that names fewer lines than it says is no record.
  EXPECT_TRUE(ParseJournal("count lines 1 7 3 99 140 list 1 12 D:\\UPLOAD\\FILES.BBS\n").empty());
}

// A first run over `first_log`, then `between` on the disk, then a second run with `options`.
struct Rerun {
  const char* what;
  std::string first_log;
  std::function<void(FakeDosFiles&)> between;
  std::vector<std::string> options;
  // The lists rewritten by each run, as counted from its "Searching for" lines; in these rows
  // there is one per download line counted.
  int first_searched;
  int second_searched;
  const char* counts;  // after the second run
  const char* told;    // a part of the second run's standard error
};

TEST(LogStateRerunTest, EachDownloadIsCountedOnce) {
  const std::string ab = Download("A.ZIP") + Download("B.ZIP");
  // B's line loses its CR LF, so the first run counts A alone and must hold B back until its line
  // is ended.
  const std::string b_unended = ab.substr(0, ab.size() - 2);
  // Grown logs go on after the line already counted; a rotated log is finished from MAX.001 first.
  // A Ctrl-Z ends the log, so even an unterminated B counts at once. A lone final CR also counts
  // B, and the LF written later makes no new line. --recount and --no-state both count everything
  // again, and --dry-run searches for C but leaves its count at 0.
  const Rerun reruns[] = {
      {"the same log", ab, [](FakeDosFiles&) {}, {}, 2, 0, "A1 B1 C0", "going on after line 2"},
      {"a grown log",
       ab,
       [](FakeDosFiles& d) { d.AppendToFile(kLog, Download("C.ZIP")); },
       {},
       2,
       1,
       "A1 B1 C1",
       "going on after line 2"},
      {"a rotated log, grown before its rotation",
       ab,
       [](FakeDosFiles& d) {
         d.AppendToFile(kLog, Download("C.ZIP"));
         // C was never seen and now lies only in MAX.001, so the second run must find and finish
         // the old file before reading the new log's A.
         d.MoveFile(kLog, "D:\\LOG\\MAX.001");
         d.AddFile(kLog, Download("A.ZIP"));
       },
       {},
       2,
       2,
       "A2 B1 C1",
       "finished first from line 3 of D:\\LOG\\MAX.001"},
      {"a rotated log that is gone",
       ab,
       [](FakeDosFiles& d) {
         d.Remove(kLog);
         d.AddFile(kLog, Download("C.ZIP"));
       },
       {},
       2,
       1,
       "A1 B1 C1",
       "not in its directory any more"},
      {"a new log in the inode of the old one",
       ab,
       [](FakeDosFiles& d) {
         // Reusing the inode makes the new log look like the old file; only the first line's
         // digest tells them apart, so all three lines are counted.
         const std::uint64_t inode = d.InodeOfName(kLog);
         d.Remove(kLog);
         d.AddFile(kLog, Download("C.ZIP") + Download("C.ZIP") + Download("A.ZIP"));
         d.SetInode(kLog, inode);
       },
       {},
       2,
       3,
       "A2 B1 C2",
       "its first line differs"},
      {"a log cut short in place",
       ab,
       [](FakeDosFiles& d) {
         const std::uint64_t inode = d.InodeOfName(kLog);
         // Same inode but shorter than the stored position, so the file is taken as cut short and
         // read from its start.
         d.AddFile(kLog, Download("C.ZIP"));
         d.SetInode(kLog, inode);
       },
       {},
       2,
       1,
       "A1 B1 C1",
       "was cut short"},
      {"an unterminated last line, ended since",
       b_unended,
       [](FakeDosFiles& d) { d.AppendToFile(kLog, "\r\n"); },
       {},
       1,
       1,
       "A1 B1 C0",
       "going on after line 1"},
      {"an unterminated last line, still unended",
       b_unended,
       [](FakeDosFiles&) {},
       {},
       1,
       0,
       "A1 B0 C0",
       "no line end yet"},
      {"an unterminated last line, the log rotated",
       b_unended,
       [](FakeDosFiles& d) {
         d.MoveFile(kLog, "D:\\LOG\\MAX.001");
         // Rotation ends B's held line inside MAX.001, so B counts now, and the new log is empty.
         d.AddFile(kLog, "");
       },
       {},
       1,
       1,
       "A1 B1 C0",
       "finished first"},
      {"an unterminated last line, the log gone",
       b_unended,
       [](FakeDosFiles& d) {
         d.Remove(kLog);
         // The old file is gone, yet B still counts, so the held-back partial line must come from
         // the state itself.
         d.AddFile(kLog, Download("C.ZIP"));
       },
       {},
       1,
       2,
       "A1 B1 C1",
       "not in its directory any more"},
      {"a Ctrl-Z ends the last line", ab + "\x1a", [](FakeDosFiles&) {}, {}, 2, 0, "A1 B1 C0", ""},
      {"a Ctrl-Z ending an unterminated line",
       b_unended + "\x1a",
       [](FakeDosFiles&) {},
       {},
       2,
       0,
       "A1 B1 C0",
       ""},
      {"a CR that ended the log, its LF written since",
       ab.substr(0, ab.size() - 1),
       [](FakeDosFiles& d) { d.AppendToFile(kLog, "\n" + Download("C.ZIP")); },
       {},
       2,
       1,
       "A1 B1 C1",
       ""},
      {"--recount",
       ab,
       [](FakeDosFiles&) {},
       {"--recount"},
       2,
       2,
       "A2 B2 C0",
       "counted from its start again"},
      {"--no-state", ab, [](FakeDosFiles&) {}, {"--no-state"}, 2, 2, "A2 B2 C0", ""},
      {"--dry-run over a grown log",
       ab,
       [](FakeDosFiles& d) { d.AppendToFile(kLog, Download("C.ZIP")); },
       {"--dry-run"},
       2,
       1,
       "A1 B1 C0",
       "going on after line 2"},
  };
  for (const Rerun& row : reruns) {
    SCOPED_TRACE(row.what);
    FakeDosFiles disk;
    Board(disk, row.first_log);
    const RunResult first = RunOn(disk);
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(first.searched, row.first_searched);
    // A fresh board has no state file, which the first run always reports.
    EXPECT_TRUE(Told(first, "no state yet"));
    row.between(disk);
    // Kept so that a run meant to write nothing can be checked to leave the state file byte for
    // byte the same.
    const std::string state = disk.Content(kState).value_or("");
    const RunResult second = RunOn(disk, row.options);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.searched, row.second_searched);
    EXPECT_EQ(Counts(disk), row.counts);
    EXPECT_TRUE(Told(second, row.told)) << ::testing::PrintToString(second.errors);
    const bool writes_nothing = row.options == std::vector<std::string>{"--no-state"} ||
                                row.options == std::vector<std::string>{"--dry-run"};
    if (writes_nothing) {
      EXPECT_EQ(disk.Content(kState), state) << "the state was written";
    }
  }
}

// A state that cannot be read, written or locked, and conflicting options, all stop the run before
// any list changes, so every count stays at 0. The exit codes are 100 for an unreadable state, 5
// for write or lock trouble, and 6 for refused options.
TEST(LogStateRerunTest, AStateThatCannotBeUsedCountsNothing) {
  const struct {
    const char* what;
    std::function<void(FakeDosFiles&, FakeStateDisk&)> setup;
    std::vector<std::string> options;
    int exit_code;
    const char* told;
  } rows[] = {
      {"a damaged state",
       [](FakeDosFiles& d, FakeStateDisk&) { d.AddFile(kState, "tik-state 1\nposition x\n"); },
       {},
       100,
       "--recount"},
      {"a state of a newer version",
       [](FakeDosFiles& d, FakeStateDisk&) { d.AddFile(kState, "tik-state 9\nend\n"); },
       {},
       100,
       "newer tiklog"},
      {"a state that cannot be written",
       [](FakeDosFiles& d, FakeStateDisk&) {
         // The first temporary-file create of the run is refused with access denied.
         d.FailCall(DosOp::kCreateTemporary, 1, kAccessDenied);
       },
       {},
       5,
       "cannot be written"},
      {"another run holding the state past --wait=0",
       [](FakeDosFiles&, FakeStateDisk& s) { s.set_lock_answer(kLockViolation); },
       {"--wait=0"},
       5,
       "waiting for another run"},
      {"--state naming a list",
       [](FakeDosFiles&, FakeStateDisk&) {},
       {"--state=D:\\UPLOAD\\FILES.BBS"},
       6,
       "a board's own file"},
      {"--state naming the log",
       [](FakeDosFiles&, FakeStateDisk&) {},
       {"--state=D:\\LOG\\MAX.LOG"},
       6,
       "the log itself"},
      {"--no-state with --recount",
       [](FakeDosFiles&, FakeStateDisk&) {},
       {"--no-state", "--recount"},
       6,
       "contradicts"},
      {"--no-state with --state",
       [](FakeDosFiles&, FakeStateDisk&) {},
       {"--no-state", "--state=D:\\X"},
       6,
       "contradicts"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    FakeDosFiles disk;
    Board(disk, Download("A.ZIP"));
    FakeStateDisk state(disk);
    row.setup(disk, state);
    CapturedConsole console;
    tik::CapturedDiagnostics diagnostics;
    std::vector<std::string> params = row.options;
    params.push_back(kLog);
    params.push_back("0");
    EXPECT_EQ(RunTiklog(params, disk, console, diagnostics, &state), row.exit_code);
    EXPECT_EQ(Counts(disk), "A0 B0 C0");
    bool told = false;
    for (const std::string& line : diagnostics.lines())
      told = told || line.find(row.told) != std::string::npos;
    EXPECT_TRUE(told) << ::testing::PrintToString(diagnostics.lines());
  }
}

// Two runs with --state: the first counts A, and the second finds its state at the given path and
// rewrites nothing. No state appears at the default place beside the log.
TEST(LogStateRerunTest, AStateElsewhereLeavesNoneBesideTheLog) {
  FakeDosFiles disk;
  Board(disk, Download("A.ZIP"));
  disk.AddDirectory("D:\\STATE");
  EXPECT_EQ(RunOn(disk, {"--state=D:\\STATE\\MAX.STA"}).searched, 1);
  EXPECT_EQ(RunOn(disk, {"--state=D:\\STATE\\MAX.STA"}).searched, 0);
  EXPECT_TRUE(disk.HasFile("D:\\STATE\\MAX.STA"));
  EXPECT_FALSE(disk.HasFile(kState));
  EXPECT_EQ(Counts(disk), "A1 B0 C0");
}

// A power cut before each operation of a run, then the next run (after `between`): whatever the
// disk kept, every download ends counted exactly once.
void PowerCutEverywhere(const std::function<void(FakeDosFiles&)>& before_first,
                        const std::function<void(FakeDosFiles&)>& between, const char* counts) {
  // A is downloaded twice, so after recovery A must read 2, not 1 or 3.
  const std::string log = Download("A.ZIP") + Download("B.ZIP") + Download("A.ZIP");
  int operations = 0;
  {
    FakeDosFiles disk;
    Board(disk, log);
    before_first(disk);
    RunOn(disk);
    operations = disk.operation_count();
  }
  int images = 0;
  // Cut 1 falls before the very first operation; the last cut falls before the final one.
  for (int cut = 1; cut <= operations; ++cut) {
    FakeDosFiles disk;
    Board(disk, log);
    before_first(disk);
    disk.CutPowerBefore(cut);
    RunOn(disk);
    // The fake may offer several disk images for one cut, and every one of them must recover.
    for (const FakeDosFiles::Image& image : disk.power_cut_images()) {
      SCOPED_TRACE("power cut before operation " + std::to_string(cut) + ": " +
                   disk.calls()[static_cast<std::size_t>(cut - 1)]);
      ++images;
      FakeDosFiles after;
      after.Load(image);
      between(after);
      // The next run gets the image as the disk held it after the cut, plus whatever between did.
      const RunResult next = RunOn(after);
      ASSERT_EQ(next.exit_code, 0) << ::testing::PrintToString(next.errors);
      ASSERT_EQ(Counts(after), counts) << ::testing::PrintToString(next.errors);
    }
  }
  // There must be more images than cut points, so at least one cut must yield more than one image.
  EXPECT_GT(images, operations);
}

TEST(LogStatePowerCutTest, EveryDownloadIsCountedOnceAfterACutAnywhere) {
  PowerCutEverywhere([](FakeDosFiles&) {}, [](FakeDosFiles&) {}, "A2 B1 C0");
}

TEST(LogStatePowerCutTest, EveryDownloadIsCountedOnceWhenTheLogGrowsBeforeTheNextRun) {
  PowerCutEverywhere([](FakeDosFiles&) {},
                     [](FakeDosFiles& d) { d.AppendToFile(kLog, Download("C.ZIP")); }, "A2 B1 C1");
}

TEST(LogStatePowerCutTest, EveryDownloadIsCountedOnceOverARerunWithAState) {
  // The cut run goes on from an earlier run's state: the log grew by one line since.
  PowerCutEverywhere(
      [](FakeDosFiles& d) {
        RunOn(d);
        d.AppendToFile(kLog, Download("C.ZIP"));
      },
      [](FakeDosFiles&) {}, "A2 B1 C1");
}

}  // namespace
}  // namespace tik::tiklog

namespace tik::tiklog {
namespace {

// A download the setup kept from being counted: pending in the state, counted by the first run
// after the setup is mended, once, whatever happened to the log in between. The first create of
// a run without a state makes the state: the second is the directory's test file.
TEST(LogStatePendingTest, ASetupFailureIsCountedOnceItIsMended) {
  const struct {
    const char* what;
    std::function<void(FakeDosFiles&)> break_setup;
    std::vector<std::string> options;
    const char* told;  // the first run's standard error
    std::function<void(FakeDosFiles&)> mend;
    bool rotate;  // the log is rotated between the runs, a new download in the new one
  } rows[] = {
      {"permission denied",
       [](FakeDosFiles& d) { d.FailCall(DosOp::kCreate, 2, kAccessDenied); },
       {},
       "permission denied",
       [](FakeDosFiles&) {},
       false},
      {"a read-only FILES.BAK left behind",
       [](FakeDosFiles& d) { d.AddFile("D:\\UPLOAD\\FILES.BAK", "", true); },
       {},
       "stays pending",
       [](FakeDosFiles& d) { d.Remove("D:\\UPLOAD\\FILES.BAK"); },
       true},
      {"too many open files",
       [](FakeDosFiles& d) { d.FailCall(DosOp::kCreate, 2, kTooManyOpenFiles); },
       {},
       "too many open files",
       [](FakeDosFiles&) {},
       true},
      {"no space",
       [](FakeDosFiles& d) { d.FailCall(DosOp::kCreate, 2, kWriteError); },
       {},
       "no space",
       [](FakeDosFiles&) {},
       false},
      {"an I/O error on the directory",
       [](FakeDosFiles& d) { d.FailCall(DosOp::kLock, 1, 162); },
       {},
       "I/O error",
       [](FakeDosFiles&) {},
       true},
      {"another run holding the directory past --wait=0",
       [](FakeDosFiles& d) { d.FailCall(DosOp::kLock, 1, kLockViolation); },
       {"--wait=0"},
       "lock wait over",
       [](FakeDosFiles&) {},
       true},
  };
  // In the rotating rows, A's line is left only in MAX.001 and B arrives in the new log. The retry
  // must take A from the state, not from the log.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    FakeDosFiles disk;
    Board(disk, Download("A.ZIP"));
    row.break_setup(disk);
    const RunResult first = RunOn(disk, row.options);
    // A setup failure does not fail the run: exit 0, nothing counted, and A kept as pending
    // download 1.
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(Counts(disk), "A0 B0 C0");
    EXPECT_TRUE(Told(first, row.told)) << ::testing::PrintToString(first.errors);
    EXPECT_TRUE(Told(first, "pending: 1 ")) << ::testing::PrintToString(first.errors);
    EXPECT_NE(disk.Content(kState).value_or("").find("\npending 1 "), std::string::npos);
    row.mend(disk);
    if (row.rotate) {
      disk.MoveFile(kLog, "D:\\LOG\\MAX.001");
      disk.AddFile(kLog, Download("B.ZIP"));
    }
    const RunResult second = RunOn(disk);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(Counts(disk), row.rotate ? "A1 B1 C0" : "A1 B0 C0");
    // Once counted, the download leaves the state, so a third run rewrites no list and the counts
    // stay the same.
    EXPECT_EQ(disk.Content(kState).value_or("").find("\npending "), std::string::npos);
    EXPECT_EQ(RunOn(disk).searched, 0);
    EXPECT_EQ(Counts(disk), row.rotate ? "A1 B1 C0" : "A1 B0 C0");
  }
}

TEST(LogStatePendingTest, APendingDownloadLeavesWithAFinalOutcomeOrAfterItsDays) {
  // Still pending: told on standard error only, nothing on the console.
  FakeDosFiles disk;
  Board(disk, Download("A.ZIP"));
  disk.AddFile("D:\\UPLOAD\\FILES.BAK", "", true);
  ::setenv("TIK_TODAY", "2026-12-01", 1);
  RunOn(disk);
  FakeStateDisk state(disk);
  CapturedConsole console;
  tik::CapturedDiagnostics diagnostics;
  // A second run on the same day still cannot count A, and keeps quiet about it on the console.
  EXPECT_EQ(RunTiklog({kLog, "0"}, disk, console, diagnostics, &state), 0);
  EXPECT_EQ(console.text().find("Directory path"), std::string::npos) << console.text();
  // The pending entry keeps the date of the run that first left it pending, which is where its
  // days are counted from.
  EXPECT_NE(disk.Content(kState).value_or("").find("pending 1 2026-12-01 "), std::string::npos);
  // The 31st day after the run that first left it pending: given up, and told.
  ::setenv("TIK_TODAY", "2027-01-01", 1);
  const RunResult expired = RunOn(disk);
  EXPECT_TRUE(Told(expired, "given up after 31 days")) << ::testing::PrintToString(expired.errors);
  EXPECT_EQ(disk.Content(kState).value_or("").find("\npending "), std::string::npos);
  ::unsetenv("TIK_TODAY");

  // A list that is gone by the retry is a final outcome: the download leaves the state.
  FakeDosFiles gone;
  Board(gone, Download("A.ZIP"));
  // The second create is refused, so A is pending when its list is removed before the retry.
  gone.FailCall(DosOp::kCreate, 2, kAccessDenied);
  RunOn(gone);
  gone.Remove(kList);
  RunOn(gone);
  EXPECT_EQ(gone.Content(kState).value_or("").find("\npending "), std::string::npos);
  // A directory that does not exist is no setup to mend: never pending.
  FakeDosFiles missing;
  // No D:\UPLOAD directory exists at all, so the download is passed over at once and never stored
  // as pending.
  missing.AddDirectory("D:\\LOG");
  missing.AddFile(kLog, Download("A.ZIP"));
  const RunResult run = RunOn(missing);
  EXPECT_TRUE(Told(run, "no such directory")) << ::testing::PrintToString(run.errors);
  EXPECT_EQ(missing.Content(kState).value_or("").find("\npending "), std::string::npos);
}

TEST(LogStatePowerCutTest, APendingDownloadIsCountedOnceAfterACutAnywhereInItsRetry) {
  PowerCutEverywhere(
      [](FakeDosFiles& d) {
        d.FailCall(DosOp::kCreate, 2, kAccessDenied);  // the first makes the state
        RunOn(d);
        d.FailCall(DosOp::kCreate, 0, kOk);
      },
      [](FakeDosFiles&) {}, "A2 B1 C0");
}

}  // namespace
}  // namespace tik::tiklog

namespace tik::tiklog {
namespace {

// Why a directory could not be used, as the host layer words it: a setup the sysop can mend keeps
// the download pending; a directory that is not there passes it over for good.
TEST(SetupFailureTest, TellsASetupToMendFromAMissingDirectory) {
  // The same kPathNotFound code is told apart by its reason text. Unmapped drives, drive roots,
  // refused links and a missing current drive stay pending, while a named missing directory or an
  // empty reason does not.
  const struct {
    int code;
    const char* reason;
    bool pending;
    const char* key;
  } rows[] = {
      {kPathNotFound, "drive E: is not mapped", true, "unmapped"},
      {kPathNotFound, "the root of drive C: is no directory", true, "drive-root"},
      {kPathNotFound, "a link of another user, not followed by root", true, "link-refused"},
      {kPathNotFound, "a relative name, and the current directory lies on no mapped drive", true,
       "no-drive"},
      {kPathNotFound, "the current directory lies on no mapped drive", true, "no-drive"},
      {kLockViolation, "", true, "lock-wait"},
      {kAccessDenied, "", true, "permission"},
      {kPathNotFound, "no directory RETIRED in /srv/bbs/file", false, "no-directory"},
      {kPathNotFound, "", false, "no-directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    IoFailure failure;
    failure.reason = row.reason;
    const SetupFailure told = ClassifySetupFailure(row.code, failure);
    EXPECT_EQ(told.pending, row.pending);
    EXPECT_EQ(told.key, row.key);
    if (row.pending) {  // the words the state's key stands for
      // Reading the stored key back must give the same words the classification produced.
      EXPECT_EQ(WordsOfReason(told.key), told.words);
    }
  }
}

}  // namespace
}  // namespace tik::tiklog
