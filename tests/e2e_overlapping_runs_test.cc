// The built programs meeting each other on one board, as a nightly cron run meets a run started
// by hand: a run that finds another one at work in a directory waits for it, says so on standard
// error, and can still be stopped; two runs started together many times over 2,000-line lists
// leave exactly what the two leave one after the other, in one order or the other.
//
// TIK_OVERLAP_ROUNDS sets how many times each pair is started together (25 by default).
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>

#include "tests/e2e_child.h"

namespace tik::e2e {
namespace {

using tik::testing::ChildProcess;
using tik::testing::Differences;
using tik::testing::Tree;
using Clock = std::chrono::steady_clock;

constexpr char kArea[] = "c/FILES/A";

std::string Count3(int count) {
  char places[16];
  std::snprintf(places, sizeof places, "%3d", count);
  return places;
}

std::string EntryName(int entry) {
  char name[16];
  std::snprintf(name, sizeof name, "F%04d.ZIP", entry);
  return name;
}

// A list of 2,000 entries, with the count in the start form or at the end of the line.
std::string List(bool start_form) {
  std::string list = " Files of area A\r\n";
  for (int entry = 0; entry < 2000; ++entry) {
    std::string name = EntryName(entry);
    name.resize(13, ' ');
    const std::string description = "Shareware number " + std::to_string(entry);
    if (start_form) {
      list += name + "<" + Count3(entry % 300) + ">" + description + "\r\n";
    } else {
      std::string line = name + description;
      line.resize(51, ' ');
      list += line + " :" + Count3(entry % 300) + "\r\n";
    }
  }
  return list;
}

std::string Log(const std::vector<int>& entries) {
  std::string log;
  for (int entry : entries)
    log += "= 14 Dec 21:05:47 MAX  DL-Z C:\\FILES\\A\\" + EntryName(entry) + "\r\n";
  return log;
}

// A memory-backed place for the boards when the machine has one: these runs are about timing,
// and a disk's syncs would only slow them down.
fs::path BoardBase() {
  if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

class OverlappingRunsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch_.path().empty()) << "no scratch directory"; }
  const fs::path& root() const { return scratch_.path(); }

  // The board: area A with `list`, the logs ONE.LOG and TWO.LOG, and AREAS.CTL naming area A.
  void MakeBoard(const fs::path& root, const std::string& list) const {
    fs::remove_all(root / "c");
    WriteFile(root / kArea / "FILES.BBS", list);
    WriteFile(root / "c/MAX/ONE.LOG", one_log_);
    WriteFile(root / "c/MAX/TWO.LOG", two_log_);
    WriteFile(root / "c/MAX/AREAS.CTL", "Area 1\r\n        Download        C:\\FILES\\A\\\r\n");
  }
  ChildOptions OnBoard(const fs::path& root) const {
    return Job({"TIK_DRIVE_C=" + (root / "c").string()}, root);
  }

  std::string one_log_;
  std::string two_log_;

 private:
  tik::testing::ScratchDir scratch_{BoardBase()};
};

const std::vector<std::string> kTiklogOne = {kTiklog, "--no-state", "C:\\MAX\\ONE.LOG", "0"};
const std::vector<std::string> kTiklogTwo = {kTiklog, "--no-state", "C:\\MAX\\TWO.LOG", "0"};
const std::vector<std::string> kTikflipBoard = {kTikflip, "C:\\MAX"};

// The program's name as it begins its lines on standard error.
std::string NameOf(const std::vector<std::string>& command) {
  return command[0] == std::string(kTiklog) ? "tiklog" : "tikflip";
}

// Standard error without the summary line that ends every run, nor the word on a list kept in
// another form than the counter reads.
std::string WithoutSummary(const std::string& errors) {
  if (errors.empty() || errors.back() != '\n') return errors;
  const std::size_t last = errors.rfind('\n', errors.size() - 2);
  const std::string told = last == std::string::npos ? "" : errors.substr(0, last + 1);
  // The counter run on the list in the end form, before the converter, is told so: not a wait.
  std::string kept;
  for (std::size_t at = 0; at < told.size();) {
    const std::size_t end = told.find('\n', at) + 1;
    const std::string line = told.substr(at, end - at);
    if (line.find("a second count was started") == std::string::npos) kept += line;
    at = end;
  }
  return kept;
}

// Another run holds area A's directory: the program says once that it waits, prints nothing on
// its console beyond the banner, and then either goes on when the other run lets go, or stops at
// a SIGTERM with nothing touched.
TEST_F(OverlappingRunsTest, WaitsForAnotherRunSayingSoOnce) {
  one_log_ = Log({7, 1999});
  for (const auto* command : {&kTiklogOne, &kTikflipBoard}) {
    for (const bool stop : {false, true}) {
      SCOPED_TRACE(NameOf(*command) + (stop ? ", stopped while waiting" : ", let go"));
      const fs::path board = root() / "board";
      MakeBoard(board, List(false));
      const Tree before = Snapshot(board);
      const int directory = ::open((board / kArea).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(directory, 0);
      ASSERT_EQ(::flock(directory, LOCK_EX), 0);

      ChildProcess child(*command, OnBoard(board));
      const auto limit = Clock::now() + std::chrono::seconds(30);
      while (child.errors().empty() && Clock::now() < limit)
        child.ReadUntil(Clock::now() + std::chrono::milliseconds(10));
      EXPECT_EQ(child.errors(), NameOf(*command) + ": waiting for another run on C:\\FILES\\A\\\n");
      const std::string banner = NameOf(*command) == "tiklog" ? kTiklogBanner : kTikflipBanner;
      EXPECT_EQ(child.output(), banner) << "nothing is done while the run waits";
      EXPECT_EQ(Differences(Snapshot(board), before), "");

      if (stop) {
        child.Signal(SIGTERM);
        child.Wait();
      }
      ::close(directory);
      const int code = child.Wait();
      EXPECT_EQ(WithoutSummary(child.errors()),
                NameOf(*command) + ": waiting for another run on C:\\FILES\\A\\\n");
      if (stop) {
        EXPECT_EQ(code, 255);
        EXPECT_EQ(child.output(), banner);
        EXPECT_EQ(Differences(Snapshot(board), before), "");
        continue;
      }
      EXPECT_EQ(code, 0) << child.output();
      const fs::path plain = root() / "plain";
      MakeBoard(plain, List(false));
      const ChildResult alone = RunChild(*command, OnBoard(plain));
      EXPECT_EQ(child.output(), alone.output);
      EXPECT_EQ(Differences(Snapshot(board), Snapshot(plain)), "");
    }
  }
}

// A dry run writes nothing: it takes no lock, so it neither waits for a real run nor removes what
// a killed run left.
TEST_F(OverlappingRunsTest, DryRunNeitherWaitsNorRemovesAnything) {
  one_log_ = Log({7});
  for (const auto* command : {&kTiklogOne, &kTikflipBoard}) {
    SCOPED_TRACE(NameOf(*command));
    const fs::path board = root() / "board";
    MakeBoard(board, List(false));
    WriteFile(board / kArea / ".FILES.BBS.tik-99999", "a list cut by a killed run");
    const Tree before = Snapshot(board);
    const int directory = ::open((board / kArea).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    ASSERT_EQ(::flock(directory, LOCK_EX), 0);
    std::vector<std::string> dry = *command;
    dry.push_back("--dry-run");
    const ChildResult run = RunChild(dry, OnBoard(board));
    ::close(directory);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.errors.find("waiting"), std::string::npos) << run.errors;
    EXPECT_EQ(Differences(Snapshot(board), before), "");
  }
}

struct Outcome {
  int exit_code[2];
  std::string console[2];
  Files area;  // area A's files
};

// Starts `commands` on `board` together (the second a moment before the first when
// `second_first`), or one after the other, the first first; returns what they leave. `waits`
// counts the lines of standard error that tell of a wait.
Outcome RunPair(const fs::path& board, const std::vector<std::string>* commands[2],
                const ChildOptions& options, bool together, int* waits, bool second_first = false) {
  Outcome out;
  if (!together) {
    for (int i = 0; i < 2; ++i) {
      const ChildResult run = RunChild(*commands[i], options);
      out.exit_code[i] = run.exit_code;
      out.console[i] = run.output;
    }
  } else {
    std::optional<ChildProcess> first;
    std::optional<ChildProcess> second;
    if (second_first) second.emplace(*commands[1], options);
    first.emplace(*commands[0], options);
    if (!second_first) second.emplace(*commands[1], options);
    out.exit_code[1] = second->Wait();
    out.exit_code[0] = first->Wait();
    for (int i = 0; i < 2; ++i) {
      const ChildProcess& child = i == 0 ? *first : *second;
      out.console[i] = child.output();
      // Standard error tells of waits, and of nothing else but the summary.
      const std::string wait =
          NameOf(*commands[i]) + ": waiting for another run on C:\\FILES\\A\\\n";
      const std::string errors = WithoutSummary(child.errors());
      std::size_t told = 0;
      for (std::size_t at = 0; (at = errors.find(wait, at)) != std::string::npos; at += wait.size())
        ++told;
      EXPECT_EQ(errors.size(), told * wait.size()) << child.errors();
      *waits += static_cast<int>(told);
    }
  }
  for (const auto& [path, bytes] : FilesOf(Snapshot(board / kArea))) out.area[path] = bytes;
  return out;
}

int Rounds() {
  const char* chosen = std::getenv("TIK_OVERLAP_ROUNDS");
  return chosen != nullptr ? std::atoi(chosen) : 25;
}

struct PairCase {
  const char* name;
  std::vector<std::string> first;
  std::vector<std::string> second;
  bool start_form;  // the list's counts at first
  int downloads;    // in each log
};

void PrintTo(const PairCase& pair, std::ostream* out) {
  *out << pair.name;
}

class OverlappingPairTest : public OverlappingRunsTest,
                            public ::testing::WithParamInterface<PairCase> {};

TEST_P(OverlappingPairTest, StartedTogetherLeaveWhatTheyLeaveOneAfterTheOther) {
  const PairCase& pair = GetParam();
  std::mt19937 random(1990);
  std::vector<int> one;
  std::vector<int> two;
  for (int n = 0; n < pair.downloads; ++n) {
    one.push_back(static_cast<int>(random() % 2000));
    two.push_back(static_cast<int>(random() % 2000));
  }
  one_log_ = Log(one);
  two_log_ = Log(two);
  const std::string list = List(pair.start_form);
  const fs::path board = root() / "board";
  const std::vector<std::string>* in_order[2] = {&pair.first, &pair.second};
  const std::vector<std::string>* reversed[2] = {&pair.second, &pair.first};
  int waits = 0;
  MakeBoard(board, list);
  const Outcome want = RunPair(board, in_order, OnBoard(board), false, &waits);
  MakeBoard(board, list);
  Outcome or_want = RunPair(board, reversed, OnBoard(board), false, &waits);
  std::swap(or_want.exit_code[0], or_want.exit_code[1]);
  std::swap(or_want.console[0], or_want.console[1]);
  ASSERT_EQ(want.exit_code[0], 0);
  ASSERT_EQ(want.exit_code[1], 0);

  const int rounds = Rounds();
  int in_reverse = 0;
  int overlapped = 0;
  int lost_or_cut = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    MakeBoard(board, list);
    const int waits_before = waits;
    const Outcome got = RunPair(board, in_order, OnBoard(board), true, &waits, round % 2 == 1);
    if (waits > waits_before) ++overlapped;
    EXPECT_EQ(got.exit_code[0], 0) << got.console[0];
    EXPECT_EQ(got.exit_code[1], 0) << got.console[1];
    const bool as_in_order = got.area == want.area;
    if (!as_in_order && got.area == or_want.area) ++in_reverse;
    if (!as_in_order && got.area != or_want.area) ++lost_or_cut;
    EXPECT_TRUE(as_in_order || got.area == or_want.area)
        << "area A holds what neither order of the two runs leaves";
    const Outcome& order = as_in_order ? want : or_want;
    EXPECT_EQ(got.console[0], order.console[0]);
    EXPECT_EQ(got.console[1], order.console[1]);
    if (::testing::Test::HasFailure()) break;
  }
  std::cout << "[ overlap ] " << pair.name << ": " << rounds << " rounds on a 2,000-line list, "
            << overlapped << " with a run waiting for the other (" << waits << " waits told), "
            << in_reverse << " ending as the second run then the first, " << lost_or_cut
            << " lists lost or cut\n";
  RecordProperty("rounds", rounds);
  RecordProperty("waits", waits);
}

INSTANTIATE_TEST_SUITE_P(
    Board, OverlappingPairTest,
    ::testing::Values(PairCase{"TwoCountersOneList", kTiklogOne, kTiklogTwo, true, 25},
                      // One download: the converter then meets one whole rewrite of the list,
                      // and the two runs have an order.
                      PairCase{"CounterAndConverterOneArea", kTiklogOne, kTikflipBoard, false, 1}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tik::e2e
