// The sample board of examples/board through the sysop's switch-over: counts at the end of the
// lines (tiklog 52), converted to the start form (tikflip), counted there (tiklog 0). After each
// run the whole board is compared byte for byte with tests/data/board-expected/<run>/, which
// holds every list that run changed or made; everything else must be as the board was.
#include "tests/e2e_child.h"

namespace tik::e2e {
namespace {

const fs::path kBoard = fs::path(TIK_SOURCE_DIR) / "examples/board";
const fs::path kExpected = fs::path(TIK_SOURCE_DIR) / "tests/data/board-expected";

struct BoardRun {
  std::vector<std::string> command;  // the program and its arguments
  const char* expected;              // directory below kExpected
  const char* console;               // file below kExpected
};

using E2eSampleBoardTest = ScratchTest;

TEST_F(E2eSampleBoardTest, SwitchOverFromEndFormToStartForm) {
  const BoardRun runs[] = {
      {{kTiklog, "C:\\MAX\\MAX.LOG", "52"}, "after-tiklog-52", "console-tiklog.txt"},
      {{kTikflip, "C:\\MAX"}, "after-tikflip", "console-tikflip.txt"},
      {{kTiklog, "C:\\MAX\\MAX.LOG", "0"}, "after-tiklog-0", "console-tiklog.txt"},
  };
  fs::copy(kBoard, root(), fs::copy_options::recursive);
  const Files board = FilesOf(Snapshot(kBoard));
  ASSERT_FALSE(board.empty());

  for (const BoardRun& step : runs) {
    SCOPED_TRACE(step.expected);
    ChildResult run = RunChild(step.command, Job({Drive('C', "c")}, root()));

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, ReadFile(kExpected / step.console));
    EXPECT_EQ(run.errors, "");
    Files expected = board;
    for (const auto& [name, bytes] : FilesOf(Snapshot(kExpected / step.expected)))
      expected[name] = bytes;
    ASSERT_TRUE(SameFiles(FilesOf(Snapshot(root())), expected));
  }
}

}  // namespace
}  // namespace tik::e2e
