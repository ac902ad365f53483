// Runs that meet in one directory: a run waits for the other and says so once, a stop asked for
// while it waits touches nothing, and two whole runs whose operations are interleaved at every
// point where one of them could be held up leave what the two runs leave one after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/directory_lock.h"
#include "common/dos/stop_request.h"
#include "common/run/console.h"
#include "common/run/program.h"
#include "tests/fake_dos_files.h"
#include "tikflip/tikflip.h"
#include "tiklog/tiklog.h"
#include "tiktop/tiktop.h"

namespace tik {
namespace {

using testing::FakeDosFiles;
using Disk = std::map<std::string, std::string>;

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(DirectoryLockTest, WaitIsToldOnceAndEndsWhenTheOtherRunLetsGo) {
  FakeDosFiles files;
  files.AddDirectory("C:\\FILES\\A");
  files.AddDirectory("C:\\FILES\\B");
  CapturedDiagnostics diagnostics;
  WaitNotices notices(diagnostics);
  // The other run is at work on A, then on B, then on A again; each time it is still at work
  // after the first wait, and done after the third.
  for (const char* dir : {"C:\\FILES\\A\\", "C:\\FILES\\B\\", "C:\\FILES\\A\\"}) {
    SCOPED_TRACE(dir);
    const std::string list = std::string(dir) + "FILES.BBS";
    const FileHandle other = files.LockDirectoryOf(list, false).value;
    int waits = 0;
    files.set_on_wait([&] {
      if (++waits == 3) files.UnlockDirectory(other);
    });
    {
      DirectoryLock lock(files, notices, list, dir);
      EXPECT_EQ(lock.error(), kOk);
      EXPECT_EQ(files.lock_count(), 1);
    }
    EXPECT_EQ(files.lock_count(), 0);
    EXPECT_EQ(waits, 3);
  }
  EXPECT_EQ(diagnostics.lines(),
            (std::vector<std::string>{"waiting for another run on C:\\FILES\\A\\",
                                      "waiting for another run on C:\\FILES\\B\\"}));

  // No wait, nothing told; the current directory by name; a missing directory.
  CapturedDiagnostics quiet;
  WaitNotices quiet_notices(quiet);
  { EXPECT_EQ(DirectoryLock(files, quiet_notices, "FILES.BBS", "").error(), kOk); }
  {
    EXPECT_EQ(DirectoryLock(files, quiet_notices, "C:\\NONE\\FILES.BBS", "C:\\NONE\\").error(),
              kPathNotFound);
  }
  EXPECT_TRUE(quiet.lines().empty());
  files.LockDirectoryOf("FILES.BBS", false);
  files.set_on_wait([&] { RequestBreak(); });
  EXPECT_THROW(DirectoryLock(files, quiet_notices, "FILES.BBS", ""), BreakStop);
  ClearBreak();
  EXPECT_EQ(files.lock_count(), 1) << "only the other run's";
  EXPECT_EQ(quiet.lines(),
            std::vector<std::string>{"waiting for another run on the current directory"});
}

// A sysop stops a run that waits for another run's directory: nothing of it is touched.
TEST(DirectoryLockTest, StopWhileWaitingTouchesNothing) {
  for (const bool flip : {false, true}) {
    SCOPED_TRACE(flip ? "tikflip" : "tiklog");
    FakeDosFiles files;
    files.AddDirectory("C:\\MAX");
    files.AddDirectory("C:\\FILES\\A");
    files.AddFile("C:\\MAX\\MAX.LOG", CrLf({"= 14 Dec 21:05:47 MAX  DL-Z C:\\FILES\\A\\FOO.ZIP"}));
    files.AddFile("C:\\MAX\\AREAS.CTL", CrLf({"  Download C:\\FILES\\A\\"}));
    files.AddFile("C:\\FILES\\A\\FILES.BBS", CrLf({"FOO.ZIP      Foo :  3"}));
    const Disk before = files.Snapshot();
    files.LockDirectoryOf("C:\\FILES\\A\\FILES.BBS", false);
    files.set_on_wait([] { RequestBreak(); });
    CapturedConsole console;
    CapturedDiagnostics diagnostics;
    const int code =
        flip ? tikflip::RunTikflip({"C:\\MAX"}, files, console, diagnostics)
             : tiklog::RunTiklog({"C:\\MAX\\MAX.LOG", "0"}, files, console, diagnostics);
    ClearBreak();
    EXPECT_EQ(code, 255);
    EXPECT_EQ(std::count(console.text().begin(), console.text().end(), '\n'), 2) << "banner only";
    // The wait, then the run's summary.
    ASSERT_EQ(diagnostics.lines().size(), 2u);
    EXPECT_EQ(diagnostics.lines()[0], "waiting for another run on C:\\FILES\\A\\");
    EXPECT_EQ(diagnostics.lines()[1].rfind("stopped on request: 0 ", 0), 0u);
    EXPECT_EQ(files.Snapshot(), before);
    EXPECT_EQ(files.open_count(), 0);
  }
}

// Another run holds the directory past --wait=0: tiklog and tikflip print the line of a
// directory they cannot use and go on, tiktop passes the area over; standard error says why.
TEST(DirectoryLockTest, ALockNotHadWithinTheWaitPassesTheDirectoryOver) {
  const struct {
    const char* program;
    std::vector<std::string> params;
    const char* console;  // after the banner; "" for none
    const char* told;
  } rows[] = {
      {"tiklog",
       {"--wait=0", "C:\\MAX\\MAX.LOG", "0"},
       "Directory path C:\\FILES\\A\\ does not exist\r\n",
       "lock wait over"},
      {"tikflip",
       {"--wait=0", "C:\\MAX"},
       "Directory path C:\\FILES\\A\\ does not exist\r\n",
       "past the wait (--wait=0)"},
      {"tiktop", {"--wait=0", "C:\\MAX", "C:\\MAX\\TOP.BBS"}, nullptr, "past the wait (--wait=0)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.program);
    FakeDosFiles files;
    files.AddDirectory("C:\\MAX");
    files.AddDirectory("C:\\FILES\\A");
    files.AddFile("C:\\MAX\\MAX.LOG", CrLf({"= 14 Dec 21:05:47 MAX  DL-Z C:\\FILES\\A\\FOO.ZIP"}));
    files.AddFile("C:\\MAX\\AREAS.CTL", CrLf({"  Download C:\\FILES\\A\\"}));
    files.AddFile("C:\\FILES\\A\\FILES.BBS", CrLf({"FOO.ZIP      Foo :  3"}));
    files.LockDirectoryOf("C:\\FILES\\A\\FILES.BBS", false);
    CapturedConsole console;
    CapturedDiagnostics diagnostics;
    const std::string program = row.program;
    const int code =
        program == "tiklog"    ? tiklog::RunTiklog(row.params, files, console, diagnostics)
        : program == "tikflip" ? tikflip::RunTikflip(row.params, files, console, diagnostics)
                               : tiktop::RunTiktop(row.params, files, console, diagnostics);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(files.Content("C:\\FILES\\A\\FILES.BBS"), CrLf({"FOO.ZIP      Foo :  3"}));
    if (row.console != nullptr) {
      const std::string& text = console.text();
      EXPECT_NE(text.find(row.console), std::string::npos) << text;
    }
    bool told = false;
    for (const std::string& line : diagnostics.lines())
      told = told || line.find(row.told) != std::string::npos;
    EXPECT_TRUE(told) << ::testing::PrintToString(diagnostics.lines());
  }
}

// ---- Two runs at once --------------------------------------------------------------------------

enum class Program { kTiklog, kTikflip };

struct Job {
  Program program;
  std::vector<std::string> params;
};

struct Pair {
  const char* name;
  Job first;
  Job second;
  Disk board;  // DOS name -> content
};

void PrintTo(const Pair& pair, std::ostream* out) {
  *out << pair.name;
}

struct Result {
  int exit_code[2] = {-1, -1};
  std::string console[2];
  Disk disk;
  int open_files = 0;
  int locks = 0;
};

int RunOne(const Job& run, FakeDosFiles& files, Console& console, Diagnostics& diagnostics) {
  return run.program == Program::kTiklog
             ? tiklog::RunTiklog(run.params, files, console, diagnostics)
             : tikflip::RunTikflip(run.params, files, console, diagnostics);
}

void Load(FakeDosFiles& files, const Disk& board) {
  for (const char* dir : {"C:\\MAX", "C:\\FILES\\A", "C:\\FILES\\B"}) files.AddDirectory(dir);
  for (const auto& [name, content] : board) files.AddFile(name, content);
}

// The two runs one after the other, `runs[0]` first.
Result OneAfterTheOther(const Disk& board, const Job* runs[2]) {
  FakeDosFiles files;
  Load(files, board);
  Result result;
  for (int i = 0; i < 2; ++i) {
    CapturedConsole console;
    result.exit_code[i] = RunOne(*runs[i], files, console, NoDiagnostics());
    result.console[i] = console.text();
  }
  result.disk = files.Snapshot();
  return result;
}

// Whose turn it is: only one run goes on at a time, so that the interleaving is exactly the one
// asked for.
class Turns {
 public:
  void Await(int me) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return turn_ == me; });
  }
  // Lets the other run go on (unless it is done) until it hands the turn back.
  void Give(int me) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (done_[1 - me]) return;
      turn_ = 1 - me;
    }
    changed_.notify_all();
    Await(me);
  }
  void Finish(int me) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_[me] = true;
      turn_ = 1 - me;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int turn_ = 0;
  bool done_[2] = {false, false};
};

thread_local int tl_run = -1;

// `runs[0]` alone up to its operation `switch_at`; then `runs[1]` until it has to wait for a
// directory or is done; then whichever can go on, each one until it has to wait.
Result Interleaved(const Disk& board, const Job* runs[2], int switch_at, std::string* waits) {
  FakeDosFiles files;
  Load(files, board);
  Turns turns;
  int operations = 0;
  files.set_before_operation([&] {
    if (tl_run == 0 && ++operations == switch_at) turns.Give(0);
  });
  files.set_on_wait([&] { turns.Give(tl_run); });
  Result result;
  CapturedDiagnostics diagnostics[2];
  auto body = [&](int me) {
    tl_run = me;
    turns.Await(me);
    CapturedConsole console;
    result.exit_code[me] = RunOne(*runs[me], files, console, diagnostics[me]);
    result.console[me] = console.text();
    turns.Finish(me);
  };
  std::thread first(body, 0);
  std::thread second(body, 1);
  first.join();
  second.join();
  result.disk = files.Snapshot();
  result.open_files = files.open_count();
  result.locks = files.lock_count();
  for (const CapturedDiagnostics& d : diagnostics)
    for (const std::string& line : d.lines())
      if (line.rfind("waiting for another run", 0) == 0) *waits += line + "\n";
  return result;
}

// A disk's files by directory.
std::map<std::string, Disk> ByDirectory(const Disk& disk) {
  std::map<std::string, Disk> dirs;
  for (const auto& [name, content] : disk) dirs[FakeDosFiles::DirectoryOf(name)][name] = content;
  return dirs;
}

std::vector<Pair> Pairs() {
  const std::string list_a = CrLf({" Files of area A", "FOO.ZIP      <  3>Foo utility",
                                   "BAZ.ZIP      <998>Baz game", "QUX.ZIP      Qux tool"});
  const std::string list_b = CrLf({"BAR.ZIP      <  0>Bar archiver", "-----------------"});
  const std::string end_a = CrLf({" Files of area A", "FOO.ZIP      Foo utility :  3",
                                  "BAZ.ZIP      Baz game : 12", "QUX.ZIP      Qux tool"});
  const std::string end_b = CrLf({"BAR.ZIP      Bar archiver :  7", "-----------------"});
  auto download = [](const std::string& file) {
    return "= 14 Dec 21:05:47 MAX  DL-Z C:\\FILES\\" + file;
  };
  const std::string areas =
      CrLf({"Area 1", "  Download C:\\FILES\\A\\", "Area 2", "  Download C:\\FILES\\B\\", "Area 3",
            "  Download C:\\FILES\\C\\"});
  return {
      {"TwoCountersIntoOneList",
       {Program::kTiklog, {"C:\\MAX\\ONE.LOG", "0"}},
       {Program::kTiklog, {"C:\\MAX\\TWO.LOG", "0"}},
       {{"C:\\MAX\\ONE.LOG", CrLf({download("A\\FOO.ZIP"), download("B\\BAR.ZIP"),
                                   download("A\\FOO.ZIP"), download("C\\GONE.ZIP")})},
        {"C:\\MAX\\TWO.LOG",
         CrLf({download("A\\BAZ.ZIP"), download("A\\FOO.ZIP"), download("B\\BAR.ZIP")})},
        {"C:\\FILES\\A\\FILES.BBS", list_a},
        {"C:\\FILES\\B\\FILES.BBS", list_b},
        {"C:\\FILES\\B\\FILES.BAK", "left by another program"}}},
      {"CounterAndConverterOnOneBoard",
       {Program::kTiklog, {"C:\\MAX\\ONE.LOG", "0"}},
       {Program::kTikflip, {"C:\\MAX"}},
       {{"C:\\MAX\\ONE.LOG", CrLf({download("A\\FOO.ZIP"), download("B\\BAR.ZIP")})},
        {"C:\\MAX\\AREAS.CTL", areas},
        {"C:\\FILES\\A\\FILES.BBS", end_a},
        {"C:\\FILES\\B\\FILES.BBS", end_b},
        {"C:\\FILES\\B\\FILES.BAK", "left by another program"}}},
  };
}

class TwoRunsAtOnce : public ::testing::TestWithParam<Pair> {};

TEST_P(TwoRunsAtOnce, LeaveWhatTheyLeaveOneAfterTheOther) {
  const Pair& pair = GetParam();
  int schedules = 0;
  int waited = 0;
  for (const bool swapped : {false, true}) {
    const Job* runs[2] = {&pair.first, &pair.second};
    if (swapped) std::swap(runs[0], runs[1]);
    const Job* reversed[2] = {runs[1], runs[0]};
    const Result in_order = OneAfterTheOther(pair.board, runs);
    Result in_reverse = OneAfterTheOther(pair.board, reversed);
    std::swap(in_reverse.exit_code[0], in_reverse.exit_code[1]);
    std::swap(in_reverse.console[0], in_reverse.console[1]);
    ASSERT_EQ(in_order.exit_code[0], 0);
    ASSERT_EQ(in_order.exit_code[1], 0);
    // The first run alone, for the number of its operations.
    FakeDosFiles alone;
    Load(alone, pair.board);
    CapturedConsole ignored;
    RunOne(*runs[0], alone, ignored, NoDiagnostics());

    const auto want = ByDirectory(in_order.disk);
    const auto or_want = ByDirectory(in_reverse.disk);
    for (int k = 1; k <= alone.operation_count(); ++k) {
      SCOPED_TRACE(::testing::Message() << (swapped ? "second" : "first") << " run begins, the "
                                        << "other one goes on before its operation " << k << " ("
                                        << alone.calls()[static_cast<std::size_t>(k - 1)] << ")");
      std::string waits;
      const Result got = Interleaved(pair.board, runs, k, &waits);
      ++schedules;
      if (!waits.empty()) ++waited;
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(got.exit_code[i], 0) << "run " << i;
        EXPECT_TRUE(got.console[i] == in_order.console[i] ||
                    got.console[i] == in_reverse.console[i])
            << "run " << i << "'s console:\n"
            << got.console[i];
      }
      EXPECT_EQ(got.open_files, 0);
      EXPECT_EQ(got.locks, 0);
      // Directory by directory, one run went first and the other after it.
      const auto dirs = ByDirectory(got.disk);
      std::set<std::string> names;
      for (const auto* d : {&dirs, &want, &or_want})
        for (const auto& [dir, unused] : *d) names.insert(dir);
      for (const std::string& dir : names) {
        const auto at = [&](const std::map<std::string, Disk>& d) {
          auto found = d.find(dir);
          return found == d.end() ? Disk{} : found->second;
        };
        EXPECT_TRUE(at(dirs) == at(want) || at(dirs) == at(or_want))
            << dir << " holds what neither order of the runs leaves";
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
  std::cout << "[ overlap ] " << pair.name << ": " << schedules << " interleavings, " << waited
            << " of them with a wait\n";
}

INSTANTIATE_TEST_SUITE_P(Fake, TwoRunsAtOnce, ::testing::ValuesIn(Pairs()),
                         [](const ::testing::TestParamInfo<Pair>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tik
