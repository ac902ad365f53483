// The sample board of examples/linux-board, as Maximus running natively on Linux keeps it (LF
// line ends, lower-case names, host paths in its log and areas.ctl), through the same switch-over
// as the DOS board: tiklog 52, tikflip, tiklog 0. The board stands for /srv/bbs; its copy gets
// the log and areas.ctl rewritten to the copy's own absolute paths. After each run the whole
// board is compared byte for byte with tests/data/linux-board-expected/<run>/, which holds every
// list that run changed or made, and the console with the transcript there, /SRV/BBS standing
// for the copy's path as the programs print it; standard error holds the run's summary alone.
// A dry run of each program on the untouched board is compared the same way, its report on
// standard error with dry-run-<run>.txt there (/srv/bbs standing for the copy's host path).
#include "common/text/toolkit.h"
#include "tests/e2e_child.h"

namespace tik::e2e {
namespace {

const fs::path kBoard = fs::path(TIK_SOURCE_DIR) / "examples/linux-board";
const fs::path kExpected = fs::path(TIK_SOURCE_DIR) / "tests/data/linux-board-expected";

// `text` with every `from` replaced by `to`.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// A list's name holds at most 64 characters: the copy needs a short place.
fs::path ShortTemporaryDirectory() {
  const fs::path temporary = fs::temp_directory_path();
  return temporary.string().size() <= 20 ? temporary : fs::path("/tmp");
}

// The board copied to `root`, its log and areas.ctl naming the copy's own paths.
void CopyBoard(const fs::path& root) {
  fs::copy(kBoard, root, fs::copy_options::recursive);
  for (const char* file : {"max/max.log", "max/areas.ctl"})
    WriteFile(root / file, Replaced(ReadFile(kBoard / file), "/srv/bbs", root.string()));
}

// The file `name` below kExpected, with the copy at `root` in the place of /srv/bbs: upper-cased
// where the programs print a DOS name, as it is where they print a host path.
std::string ExpectedOn(const fs::path& root, const char* name) {
  return Replaced(Replaced(ReadFile(kExpected / name), "/SRV/BBS", UPPER(root.string())),
                  "/srv/bbs", root.string());
}

TEST(E2eLinuxBoardTest, SwitchOverKeepsEveryLineEndAndDescription) {
  tik::testing::ScratchDir scratch(ShortTemporaryDirectory());
  const fs::path& root = scratch.path();
  ASSERT_FALSE(root.empty()) << "no scratch directory";
  CopyBoard(root);
  const Files board = FilesOf(Snapshot(root));
  ASSERT_FALSE(board.empty());

  const std::string log = (root / "max/max.log").string();
  const std::string tiklog_summary =
      "tiklog: 6 downloads counted, 6 lines raised; not counted: 1 directory not found, "
      "1 no FILES.BBS\n";
  const struct {
    std::vector<std::string> command;
    const char* expected;  // directory below kExpected
    const char* console;   // file below kExpected
    std::string errors;
  } runs[] = {
      {{kTiklog, log, "52"}, "after-tiklog-52", "console-tiklog.txt", tiklog_summary},
      {{kTikflip, (root / "max").string()},
       "after-tikflip",
       "console-tikflip.txt",
       "tikflip: 3 areas converted; none passed over\n"},
      {{kTiklog, log, "0"}, "after-tiklog-0", "console-tiklog.txt", tiklog_summary},
  };
  for (const auto& step : runs) {
    SCOPED_TRACE(step.expected);
    ChildResult run = RunChild(step.command, Job({}, root));

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, ExpectedOn(root, step.console));
    EXPECT_EQ(run.errors, step.errors);
    Files expected = board;
    for (const auto& [name, bytes] : FilesOf(Snapshot(kExpected / step.expected)))
      expected[name] = bytes;
    ASSERT_TRUE(SameFiles(FilesOf(Snapshot(root)), expected));
  }
}

// A dry run of the first two steps: the console and the exit code of the real run, the board
// left as it was, and a report that names each changed line of the LF-ended lists by its own
// number, with host paths as the host spells them.
TEST(E2eLinuxBoardTest, DryRunNamesEachChangedLineAndLeavesTheBoard) {
  tik::testing::ScratchDir scratch(ShortTemporaryDirectory());
  const fs::path& root = scratch.path();
  ASSERT_FALSE(root.empty()) << "no scratch directory";
  CopyBoard(root);
  const Files board = FilesOf(Snapshot(root));
  ASSERT_FALSE(board.empty());

  const struct {
    std::vector<std::string> command;
    const char* console;  // file below kExpected
    const char* errors;   // file below kExpected
  } runs[] = {
      {{kTiklog, "--dry-run", (root / "max/max.log").string(), "52"},
       "console-tiklog.txt",
       "dry-run-tiklog-52.txt"},
      {{kTikflip, "--dry-run", (root / "max").string()},
       "console-tikflip.txt",
       "dry-run-tikflip.txt"},
  };
  for (const auto& step : runs) {
    SCOPED_TRACE(step.errors);
    ChildResult run = RunChild(step.command, Job({}, root));

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, ExpectedOn(root, step.console));
    EXPECT_EQ(run.errors, ExpectedOn(root, step.errors));
    ASSERT_TRUE(SameFiles(FilesOf(Snapshot(root)), board));
  }
}

}  // namespace
}  // namespace tik::e2e
