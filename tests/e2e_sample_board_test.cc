// The sample board of examples/board through the sysop's switch-over: counts at the end of the
// lines (tiklog 52), converted to the start form (tikflip), counted there (tiklog 0). After each
// run the whole board is compared byte for byte with tests/data/board-expected/<run>/, which
// holds every list that run changed or made; everything else must be as the board was. Before
// each run, the same run with --dry-run prints the same console and leaves the whole tree as it
// was, byte for byte, modes included.
#include "tests/e2e_child.h"

namespace tik::e2e {
namespace {

const fs::path kBoard = fs::path(TIK_SOURCE_DIR) / "examples/board";
const fs::path kExpected = fs::path(TIK_SOURCE_DIR) / "tests/data/board-expected";

struct BoardRun {
  std::vector<std::string> command;  // the program and its arguments
  const char* expected;              // directory below kExpected
  const char* console;               // file below kExpected
  const char* summary;               // the run's last line on standard error
};

constexpr char kTiklogSummary[] =
    "9 downloads counted, 9 lines raised; not counted: 1 not in its list, 2 directory not found, "
    "1 no FILES.BBS, 1 path too long";

using E2eSampleBoardTest = ScratchTest;

TEST_F(E2eSampleBoardTest, SwitchOverFromEndFormToStartForm) {
  const BoardRun runs[] = {
      {{kTiklog, "C:\\MAX\\MAX.LOG", "52"},
       "after-tiklog-52",
       "console-tiklog.txt",
       kTiklogSummary},
      {{kTikflip, "C:\\MAX"},
       "after-tikflip",
       "console-tikflip.txt",
       "3 areas converted; none passed over"},
      {{kTiklog, "--recount", "C:\\MAX\\MAX.LOG", "0"},
       "after-tiklog-0",
       "console-tiklog.txt",
       kTiklogSummary},
  };
  fs::copy(kBoard, root(), fs::copy_options::recursive);
  const Files board = FilesOf(Snapshot(kBoard));
  ASSERT_FALSE(board.empty());

  for (const BoardRun& step : runs) {
    SCOPED_TRACE(step.expected);
    const std::string program = fs::path(step.command[0]).filename().string();
    std::vector<std::string> dry_run = step.command;
    dry_run.insert(dry_run.begin() + 1, "--dry-run");
    const Tree before = Snapshot(root());
    ChildResult dry = RunChild(dry_run, Job({Drive('C', "c")}, root()));

    EXPECT_EQ(dry.exit_code, 0);
    EXPECT_EQ(dry.output, ReadFile(kExpected / step.console));
    EXPECT_EQ(Differences(Snapshot(root()), before), "");
    const std::string dry_summary = program + ": dry run, nothing written: " + step.summary + "\n";
    ASSERT_GE(dry.errors.size(), dry_summary.size());
    EXPECT_EQ(dry.errors.substr(dry.errors.size() - dry_summary.size()), dry_summary);

    ChildResult run = RunChild(step.command, Job({Drive('C', "c")}, root()));

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, ReadFile(kExpected / step.console));
    EXPECT_EQ(testing::LastLine(run.errors), program + ": " + step.summary + "\n");
    Files expected = board;
    for (const auto& [name, bytes] : FilesOf(Snapshot(kExpected / step.expected)))
      expected[name] = bytes;
    Files files = FilesOf(Snapshot(root()));
    // The log's state stays beside the log from the first count on.
    const bool has_state = files.erase("c/MAX/.MAX.LOG.tik-state") == 1;
    if (program == "tiklog") {
      EXPECT_TRUE(has_state);
    }
    ASSERT_TRUE(SameFiles(files, expected));
  }
}

}  // namespace
}  // namespace tik::e2e
