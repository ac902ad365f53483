// The sysop stops a long run (Ctrl-C, a shutdown's SIGTERM, a dropped telnet session's SIGHUP)
// at random moments. Every time the program must end with exit code 255 (or 0 when it finished
// first), having finished the list in progress: every list on the board is whole, and no
// FILES.BAK is left behind by the download counter, which rewrites each list once for all the
// log's downloads of it: a list is as it was or has them all, and has them all when the console
// reported one of them.
//
// Runs are also killed outright (SIGKILL, as the out-of-memory killer or a power cut would end
// them): every list must still be whole, and one more run over what was not yet done must leave
// the board as one run over everything does, with nothing of the killed run left in it.
//
// The moments come from a fixed seed, printed so that a failing run can be repeated; the
// environment variable TIK_BREAK_SEED chooses another, TIK_BREAK_ROUNDS how many runs of tiklog
// are broken (30 by default; tikflip gets half), and TIK_KILL_ROUNDS how many runs of each
// program are killed (15 and 10 by default).

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/scratch_tree.h"

namespace tik {
namespace {

using testing::ChildOptions;
using testing::ChildProcess;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kAreas = 20;
constexpr int kEntries = 5000;
constexpr int kDownloads = 2000;
// Breaks fall within this much of a run, so that a slow (sanitizer) build stays bounded.
constexpr auto kLongestWait = std::chrono::milliseconds(2000);

// How many runs a campaign breaks or kills: `usual`, or what the variable `name` chooses (the
// sanitizer build chooses fewer; its runs are several times slower and it looks for other faults).
int Rounds(const char* name, int usual) {
  const char* chosen = std::getenv(name);
  return chosen != nullptr ? std::atoi(chosen) : usual;
}

std::string AreaDir(int area) {
  char dir[32];
  std::snprintf(dir, sizeof dir, "AREA%02d", area);
  return dir;
}

std::string EntryName(int area, int entry) {
  char name[32];
  std::snprintf(name, sizeof name, "F%02d%04d.ZIP", area, entry);
  return name;
}

std::string Count3(int count) {
  char places[16];
  std::snprintf(places, sizeof places, "%3d", count);
  return places;
}

std::string Pad(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// One list of the board, with where each file entry's count stands in it.
struct List {
  std::string text;
  std::vector<std::size_t> count_at;  // entry -> offset of its count's three places
  std::vector<int> base;              // entry -> its count before the run
};

// Twenty file areas of 5,000 entries each, and a log of 2,000 downloads among them.
struct Board {
  std::vector<List> lists;                     // start form: what the download counter raises
  std::vector<std::string> end_form_lists;     // end form: what the converter moves
  std::vector<std::pair<int, int>> downloads;  // (area, entry), in log order
  std::string log;
  std::string areas_ctl;
};

const Board& TheBoard() {
  static const Board board = [] {
    Board b;
    std::mt19937 random(1990);
    for (int area = 0; area < kAreas; ++area) {
      List list;
      std::string end_form = " Files of area " + std::to_string(area) + "\r\n";
      list.text = end_form;
      for (int entry = 0; entry < kEntries; ++entry) {
        const int count = static_cast<int>(random() % 500);
        const std::string name = EntryName(area, entry);
        const std::string description = "Shareware number " + std::to_string(entry);
        list.count_at.push_back(list.text.size() + 14);
        list.base.push_back(count);
        list.text += Pad(name, 13) + "<" + Count3(count) + ">" + description + "\r\n";
        end_form += Pad(Pad(name, 13) + description, 51) + " :" + Count3(count) + "\r\n";
        if (entry % 100 == 0) {
          list.text += "                               | requires a 286 or better\r\n";
          end_form += "                               | requires a 286 or better\r\n";
        }
      }
      b.lists.push_back(list);
      b.end_form_lists.push_back(end_form);
      b.areas_ctl += "Area " + std::to_string(area) + "\r\n        Download        C:\\FILES\\" +
                     AreaDir(area) + "\\\r\nEnd Area\r\n";
    }
    for (int n = 0; n < kDownloads; ++n) {
      const int area = static_cast<int>(random() % kAreas);
      const int entry = static_cast<int>(random() % kEntries);
      b.downloads.emplace_back(area, entry);
      b.log += "= 14 Dec 21:05:47 MAX  DL-Z C:\\FILES\\" + AreaDir(area) + "\\" +
               EntryName(area, entry) + "\r\n";
      if (n % 7 == 0)
        b.log += "+ 14 Dec 21:05:49 MAX  +CPS: 1650 (52736 bytes) Efficiency: 68%\r\n";
    }
    return b;
  }();
  return board;
}

// The list of `area` after the first `downloads` downloads of the log were counted.
std::string ListAfter(int area, int downloads) {
  const Board& board = TheBoard();
  const List& list = board.lists[static_cast<std::size_t>(area)];
  std::vector<int> counts = list.base;
  std::string text = list.text;
  for (int n = 0; n < downloads; ++n) {
    const auto [a, entry] = board.downloads[static_cast<std::size_t>(n)];
    if (a != area) continue;
    const std::size_t e = static_cast<std::size_t>(entry);
    text.replace(list.count_at[e], 3, Count3(++counts[e]));
  }
  return text;
}

std::size_t Index(int area) {
  return static_cast<std::size_t>(area);
}

// Which areas downloads [from, to) of the board's log are from.
std::vector<bool> AreasOf(int from, int to) {
  std::vector<bool> areas(kAreas, false);
  for (int n = from; n < to; ++n) areas[Index(TheBoard().downloads[Index(n)].first)] = true;
  return areas;
}

enum class Form { kStart, kEnd };

void WriteBoard(const fs::path& root, Form form) {
  const Board& board = TheBoard();
  for (int area = 0; area < kAreas; ++area) {
    WriteFile(root / "c/FILES" / AreaDir(area) / "FILES.BBS",
              form == Form::kStart ? ListAfter(area, 0)
                                   : board.end_form_lists[static_cast<std::size_t>(area)]);
  }
  WriteFile(root / "c/MAX/MAX.LOG", board.log);
  WriteFile(root / "c/MAX/AREAS.CTL", board.areas_ctl);
}

ChildOptions OnBoard(const fs::path& root) {
  ChildOptions options;
  options.cwd = root.string();
  options.env = {"TIK_DRIVE_C=" + (root / "c").string()};
  return options;
}

// A memory-backed place for the boards when the machine has one: the runs rewrite lists
// thousands of times, and the breaks are about timing, not about the disk.
fs::path BoardBase() {
  if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

int CountLinesStartingWith(const std::string& console, const std::string& start) {
  int n = 0;
  for (const std::string& line : testing::ConsoleLines(console))
    if (line.rfind(start, 0) == 0) ++n;
  return n;
}

unsigned Seed() {
  const char* chosen = std::getenv("TIK_BREAK_SEED");
  return chosen != nullptr ? static_cast<unsigned>(std::strtoul(chosen, nullptr, 10)) : 19901215u;
}

struct Break {
  int signal;
  bool twice;  // an impatient sysop presses Ctrl-C again
  Clock::duration after;
};

// Starts `command` on a fresh board, waits for its banner, breaks it as `what` says and returns
// its exit code and console.
testing::ChildResult RunAndBreak(const fs::path& root, const std::vector<std::string>& command,
                                 const Break& what) {
  ChildProcess child(command, OnBoard(root));
  child.WaitForLines(2, std::chrono::seconds(30));  // the signals are handled from here on
  child.ReadUntil(Clock::now() + what.after);
  child.Signal(what.signal);
  if (what.twice) {
    child.ReadUntil(Clock::now() + std::chrono::milliseconds(1));
    child.Signal(what.signal);
  }
  testing::ChildResult result;
  result.exit_code = child.Wait();
  result.output = child.output();
  return result;
}

// The moments and signals of `runs` breaks within a little more than `span`, so that some runs
// finish first.
std::vector<Break> Breaks(std::mt19937& random, int runs, Clock::duration span) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  const auto longest = std::min<Clock::duration>(span + span / 20, kLongestWait);
  std::uniform_int_distribution<long long> moment(0, longest.count());
  std::vector<Break> breaks;
  for (int n = 0; n < runs; ++n)
    breaks.push_back({signals[n % 3], n % 4 == 3, Clock::duration(moment(random))});
  return breaks;
}

const char* SignalName(int sig) {
  return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
}

TEST(RandomBreakTest, TiklogStopsOnlyBetweenWholeRewrites) {
  const std::vector<std::string> command = {TIKLOG_BIN, "C:\\MAX\\MAX.LOG", "0"};
  const unsigned seed = Seed();
  std::cout << "[ breaks ] tiklog: seed " << seed << " (TIK_BREAK_SEED)\n";
  std::mt19937 random(seed);

  // A clean run measures how long the whole log takes, and proves the model of the lists.
  Clock::duration span;
  {
    ScratchDir scratch(BoardBase());
    WriteBoard(scratch.path(), Form::kStart);
    const auto start = Clock::now();
    const testing::ChildResult clean = testing::RunChild(command, OnBoard(scratch.path()));
    span = Clock::now() - start;
    ASSERT_EQ(clean.exit_code, 0) << clean.output;
    for (int area = 0; area < kAreas; ++area)
      ASSERT_EQ(ReadFile(scratch.path() / "c/FILES" / AreaDir(area) / "FILES.BBS"),
                ListAfter(area, kDownloads))
          << AreaDir(area);
  }

  int stopped = 0;
  int finished = 0;
  int breaks_sent = 0;
  const int runs = Rounds("TIK_BREAK_ROUNDS", 30);
  for (const Break& what : Breaks(random, runs, span)) {
    ScratchDir scratch(BoardBase());
    WriteBoard(scratch.path(), Form::kStart);
    const testing::ChildResult run = RunAndBreak(scratch.path(), command, what);
    breaks_sent += what.twice ? 2 : 1;
    const int rewrites = CountLinesStartingWith(run.output, "Searching for ");
    SCOPED_TRACE(
        std::string(SignalName(what.signal)) + (what.twice ? " twice" : "") + " after " +
        std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(what.after).count()) +
        " us; " + std::to_string(rewrites) + " rewrites reported");
    EXPECT_TRUE(run.exit_code == 255 || (run.exit_code == 0 && rewrites == kDownloads))
        << "exit code " << run.exit_code;
    (run.exit_code == 255 ? stopped : finished)++;
    // Each list is rewritten once for all its downloads: it is as it was or has them all, and
    // has them all when the console reported one of them.
    EXPECT_EQ(CountLinesStartingWith(run.output, "       Incremented successfully"), rewrites);
    const std::vector<bool> reported = AreasOf(0, rewrites);
    for (int area = 0; area < kAreas; ++area) {
      const fs::path dir = scratch.path() / "c/FILES" / AreaDir(area);
      const std::string list = ReadFile(dir / "FILES.BBS");
      const bool all = list == ListAfter(area, kDownloads);
      EXPECT_TRUE(all || (list == ListAfter(area, 0) && !reported[Index(area)])) << AreaDir(area);
      EXPECT_FALSE(fs::exists(dir / "FILES.BAK")) << AreaDir(area);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
          << "files beside " << AreaDir(area) << "'s list";
    }
  }
  std::cout << "[ breaks ] tiklog: " << breaks_sent << " breaks sent in " << runs << " runs of "
            << std::chrono::duration_cast<std::chrono::milliseconds>(span).count()
            << " ms each at most: " << stopped << " stopped (255), " << finished
            << " finished first (0)\n";
  RecordProperty("breaks", breaks_sent);
}

TEST(RandomBreakTest, TikflipStopsOnlyBetweenWholeAreas) {
  const std::vector<std::string> command = {TIKFLIP_BIN, "C:\\MAX", "/S3"};
  const unsigned seed = Seed() + 1;
  std::cout << "[ breaks ] tikflip: seed " << seed << " (TIK_BREAK_SEED + 1)\n";
  std::mt19937 random(seed);
  const Board& board = TheBoard();

  // The clean run gives every area's converted list.
  std::vector<std::string> converted;
  Clock::duration span;
  {
    ScratchDir scratch(BoardBase());
    WriteBoard(scratch.path(), Form::kEnd);
    const auto start = Clock::now();
    const testing::ChildResult clean = testing::RunChild(command, OnBoard(scratch.path()));
    span = Clock::now() - start;
    ASSERT_EQ(clean.exit_code, 0) << clean.output;
    for (int area = 0; area < kAreas; ++area)
      converted.push_back(ReadFile(scratch.path() / "c/FILES" / AreaDir(area) / "FILES.BBS"));
  }

  int stopped = 0;
  int finished = 0;
  int breaks_sent = 0;
  const int runs = Rounds("TIK_BREAK_ROUNDS", 30) / 2;
  for (const Break& what : Breaks(random, runs, span)) {
    ScratchDir scratch(BoardBase());
    WriteBoard(scratch.path(), Form::kEnd);
    const testing::ChildResult run = RunAndBreak(scratch.path(), command, what);
    breaks_sent += what.twice ? 2 : 1;
    const int areas_done = CountLinesStartingWith(run.output, "       Converting ");
    SCOPED_TRACE(
        std::string(SignalName(what.signal)) + (what.twice ? " twice" : "") + " after " +
        std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(what.after).count()) +
        " us; " + std::to_string(areas_done) + " areas reported");
    EXPECT_TRUE(run.exit_code == 255 || (run.exit_code == 0 && areas_done == kAreas))
        << "exit code " << run.exit_code;
    (run.exit_code == 255 ? stopped : finished)++;
    // The areas reported are converted whole with the old list kept; the others untouched.
    for (int area = 0; area < kAreas; ++area) {
      const std::size_t a = static_cast<std::size_t>(area);
      const fs::path dir = scratch.path() / "c/FILES" / AreaDir(area);
      const bool done = area < areas_done;
      EXPECT_TRUE(ReadFile(dir / "FILES.BBS") == (done ? converted[a] : board.end_form_lists[a]))
          << AreaDir(area) << (done ? " not converted whole" : " touched");
      EXPECT_EQ(fs::exists(dir / "FILES.BAK"), done) << AreaDir(area);
      if (done) {
        EXPECT_TRUE(ReadFile(dir / "FILES.BAK") == board.end_form_lists[a]) << AreaDir(area);
      }
    }
  }
  std::cout << "[ breaks ] tikflip: " << breaks_sent << " breaks sent in " << runs << " runs of "
            << std::chrono::duration_cast<std::chrono::milliseconds>(span).count()
            << " ms each at most: " << stopped << " stopped (255), " << finished
            << " finished first (0)\n";
  RecordProperty("breaks", breaks_sent);
}

// The log lines of downloads [from, to) of the board's log.
std::string LogOf(int from, int to) {
  std::string log;
  for (int n = from; n < to; ++n) {
    const auto [area, entry] = TheBoard().downloads[static_cast<std::size_t>(n)];
    log += "= 14 Dec 21:05:47 MAX  DL-Z C:\\FILES\\" + AreaDir(area) + "\\" +
           EntryName(area, entry) + "\r\n";
  }
  return log;
}

// What a killed run left in an area's directory beside its list: "FILES.BAK" or a temporary list.
std::vector<std::string> BesideTheList(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != "FILES.BBS") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Starts `command` on the board at `root`, kills it `after` its banner, and returns its console.
std::string RunAndKill(const fs::path& root, const std::vector<std::string>& command,
                       Clock::duration after) {
  ChildProcess child(command, OnBoard(root));
  child.WaitForLines(2, std::chrono::seconds(30));
  child.ReadUntil(Clock::now() + after);
  child.Signal(SIGKILL);
  child.Wait();
  return child.output();
}

TEST(RandomKillTest, TiklogLeavesEveryListWholeAndTheNextRunGoesOn) {
  // A tenth of the log: kills are about the moment, and each round runs it twice.
  constexpr int kKillDownloads = 200;
  const std::vector<std::string> command = {TIKLOG_BIN, "C:\\MAX\\MAX.LOG", "0"};
  const unsigned seed = Seed() + 2;
  std::cout << "[ kills ] tiklog: seed " << seed << " (TIK_BREAK_SEED + 2)\n";
  std::mt19937 random(seed);
  Clock::duration span;
  {
    ScratchDir scratch(BoardBase());
    WriteBoard(scratch.path(), Form::kStart);
    WriteFile(scratch.path() / "c/MAX/MAX.LOG", LogOf(0, kKillDownloads));
    const auto start = Clock::now();
    ASSERT_EQ(testing::RunChild(command, OnBoard(scratch.path())).exit_code, 0);
    span = std::min<Clock::duration>(Clock::now() - start, kLongestWait);
  }
  std::uniform_int_distribution<long long> moment(0, span.count());
  int leftovers = 0;
  int lost_or_cut = 0;
  const int rounds = Rounds("TIK_KILL_ROUNDS", 15);
  for (int round = 0; round < rounds; ++round) {
    ScratchDir scratch(BoardBase());
    WriteBoard(scratch.path(), Form::kStart);
    WriteFile(scratch.path() / "c/MAX/MAX.LOG", LogOf(0, kKillDownloads));
    const Clock::duration after(moment(random));
    const std::string console = RunAndKill(scratch.path(), command, after);
    const int reported_downloads = CountLinesStartingWith(console, "Searching for ");
    SCOPED_TRACE(
        "killed after " +
        std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(after).count()) +
        " us; " + std::to_string(reported_downloads) + " downloads reported");
    // Each list is rewritten once for all its downloads: it is as it was or has them all, and
    // has them all when the console reported one of them.
    const std::vector<bool> reported = AreasOf(0, reported_downloads);
    std::vector<bool> complete(kAreas, false);
    for (int area = 0; area < kAreas; ++area) {
      const fs::path dir = scratch.path() / "c/FILES" / AreaDir(area);
      const std::string list = ReadFile(dir / "FILES.BBS");
      complete[Index(area)] = list == ListAfter(area, kKillDownloads);
      const bool whole =
          complete[Index(area)] || (list == ListAfter(area, 0) && !reported[Index(area)]);
      if (!whole) ++lost_or_cut;
      EXPECT_TRUE(whole) << AreaDir(area) << "'s list is not whole";
      leftovers += static_cast<int>(BesideTheList(dir).size());
    }
    // One more run over the same log goes on from the state and counts what the killed one did
    // not, nothing twice. Where it works, nothing of the killed run stays; a FILES.BAK of a
    // finished rewrite that was not yet erased stays where it does not.
    const testing::ChildResult next = testing::RunChild(command, OnBoard(scratch.path()));
    EXPECT_EQ(next.exit_code, 0) << next.output;
    const std::vector<bool> downloaded = AreasOf(0, kKillDownloads);
    for (int area = 0; area < kAreas; ++area) {
      const bool worked_on = downloaded[Index(area)] && !complete[Index(area)];
      const fs::path dir = scratch.path() / "c/FILES" / AreaDir(area);
      EXPECT_TRUE(ReadFile(dir / "FILES.BBS") == ListAfter(area, kKillDownloads)) << AreaDir(area);
      const std::vector<std::string> beside = BesideTheList(dir);
      if (worked_on || beside.empty()) {
        EXPECT_EQ(beside, std::vector<std::string>{}) << AreaDir(area);
      } else {
        EXPECT_EQ(beside, std::vector<std::string>{"FILES.BAK"}) << AreaDir(area);
      }
    }
    if (::testing::Test::HasFailure()) break;
  }
  std::cout << "[ kills ] tiklog: " << rounds << " runs of "
            << std::chrono::duration_cast<std::chrono::milliseconds>(span).count()
            << " ms at most killed, each followed by one more run: " << lost_or_cut
            << " lists lost or cut, " << leftovers << " files left beside the lists\n";
  RecordProperty("kills", rounds);
}

TEST(RandomKillTest, TikflipLeavesEveryListWholeAndTheNextRunGoesOn) {
  const std::vector<std::string> command = {TIKFLIP_BIN, "C:\\MAX", "/S3"};
  const unsigned seed = Seed() + 3;
  std::cout << "[ kills ] tikflip: seed " << seed << " (TIK_BREAK_SEED + 3)\n";
  std::mt19937 random(seed);
  const Board& board = TheBoard();
  std::vector<std::string> converted;
  Clock::duration span;
  {
    ScratchDir scratch(BoardBase());
    WriteBoard(scratch.path(), Form::kEnd);
    const auto start = Clock::now();
    ASSERT_EQ(testing::RunChild(command, OnBoard(scratch.path())).exit_code, 0);
    span = std::min<Clock::duration>(Clock::now() - start, kLongestWait);
    for (int area = 0; area < kAreas; ++area)
      converted.push_back(ReadFile(scratch.path() / "c/FILES" / AreaDir(area) / "FILES.BBS"));
  }
  std::uniform_int_distribution<long long> moment(0, span.count());
  int leftovers = 0;
  int lost_or_cut = 0;
  const int rounds = Rounds("TIK_KILL_ROUNDS", 10);
  for (int round = 0; round < rounds; ++round) {
    ScratchDir scratch(BoardBase());
    WriteBoard(scratch.path(), Form::kEnd);
    const Clock::duration after(moment(random));
    const std::string console = RunAndKill(scratch.path(), command, after);
    const int reported = CountLinesStartingWith(console, "       Converting ");
    SCOPED_TRACE(
        "killed after " +
        std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(after).count()) +
        " us; " + std::to_string(reported) + " areas reported");
    // Areas before the last one reported are converted with their old list kept; the last one
    // is either converted so or as it was; the others as they were.
    std::string rest = "% Areas the killed run did not convert\r\n";
    for (int area = 0; area < kAreas; ++area) {
      const std::size_t a = static_cast<std::size_t>(area);
      const fs::path dir = scratch.path() / "c/FILES" / AreaDir(area);
      const std::string list = ReadFile(dir / "FILES.BBS");
      const bool done = list == converted[a];
      const bool whole =
          (done && area < reported) || (list == board.end_form_lists[a] && area >= reported - 1);
      if (!whole) ++lost_or_cut;
      EXPECT_TRUE(whole) << AreaDir(area) << "'s list is not whole";
      if (done || fs::exists(dir / "FILES.BAK")) {
        EXPECT_TRUE(ReadFile(dir / "FILES.BAK") == board.end_form_lists[a])
            << AreaDir(area) << ": FILES.BAK is not the old list";
      }
      for (const std::string& name : BesideTheList(dir)) leftovers += name != "FILES.BAK";
      if (!done) {
        rest += "Area " + std::to_string(area) + "\r\n        Download        C:\\FILES\\" +
                AreaDir(area) + "\\\r\nEnd Area\r\n";
      }
    }
    // One more run converts what the killed one did not.
    WriteFile(scratch.path() / "c/MAX/AREAS.CTL", rest);
    const testing::ChildResult next = testing::RunChild(command, OnBoard(scratch.path()));
    EXPECT_EQ(next.exit_code, 0) << next.output;
    for (int area = 0; area < kAreas; ++area) {
      const std::size_t a = static_cast<std::size_t>(area);
      const fs::path dir = scratch.path() / "c/FILES" / AreaDir(area);
      EXPECT_TRUE(ReadFile(dir / "FILES.BBS") == converted[a]) << AreaDir(area);
      EXPECT_TRUE(ReadFile(dir / "FILES.BAK") == board.end_form_lists[a]) << AreaDir(area);
      EXPECT_EQ(BesideTheList(dir), std::vector<std::string>{"FILES.BAK"}) << AreaDir(area);
    }
    if (::testing::Test::HasFailure()) break;
  }
  std::cout << "[ kills ] tikflip: " << rounds << " runs of "
            << std::chrono::duration_cast<std::chrono::milliseconds>(span).count()
            << " ms at most killed, each followed by one more run: " << lost_or_cut
            << " lists lost or cut, " << leftovers << " files left beside the lists\n";
  RecordProperty("kills", rounds);
}

}  // namespace
}  // namespace tik
