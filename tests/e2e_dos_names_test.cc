// The DOS names of a board's log reach the right list on the host: the drive table, the current
// drive, ".." at a root, letter case on the host, and log names typed as Linux paths; and a name
// that reaches no mapped drive touches nothing.
#include "tests/e2e_child.h"

namespace tik::e2e {
namespace {

constexpr std::string_view kList = "NEW.ARC      Fresh upload\r\nOLD.ARC      Older upload\r\n";
constexpr std::string_view kRaised =
    "NEW.ARC      <  1>Fresh upload\r\nOLD.ARC      Older upload\r\n";
constexpr std::string_view kIncremented = "       Incremented successfully";

std::string DownloadLine(std::string_view dos_path) {
  return Crlf({std::string("= 14 Dec 21:05:47 MAX  DL-Z ").append(dos_path)});
}

struct MappedDownload {
  const char* what;
  std::vector<std::string> lists;   // host paths of lists, below the scratch directory
  std::string target;               // the one of them the download must raise
  const char* logged;               // the DOS path in the log line
  std::vector<std::string> drives;  // "D=d": drive D's root is <scratch>/d
  const char* cwd;                  // the run's current directory, below the scratch directory
  const char* searched;             // the list name as the console shows it
};

// The drive table "D=d", ... as the environment of a run on the board in `base`.
std::vector<std::string> DriveTable(const fs::path& base, const std::vector<std::string>& drives) {
  std::vector<std::string> env;
  for (const std::string& drive : drives) {
    env.push_back(std::string("TIK_DRIVE_") + drive[0] + "=" + (base / drive.substr(2)).string());
  }
  return env;
}

using E2eDosNamesTest = ScratchTest;

TEST_F(E2eDosNamesTest, LoggedPathsReachTheMappedList) {
  const MappedDownload cases[] = {
      {"drive D is the directory of TIK_DRIVE_D, not the current one",
       {"d/UPLOAD/FILES.BBS", "elsewhere/UPLOAD/FILES.BBS"},
       "d/UPLOAD/FILES.BBS",
       "D:\\UPLOAD\\NEW.ARC",
       {"D=d"},
       "elsewhere",
       "D:\\UPLOAD\\FILES.BBS"},
      {"a lower-case drive and path in the log",
       {"d/UPLOAD/FILES.BBS"},
       "d/UPLOAD/FILES.BBS",
       "d:\\upload\\new.arc",
       {"D=d"},
       ".",
       "D:\\UPLOAD\\FILES.BBS"},
      {"a path without a drive lies on the drive whose root holds the current directory",
       {"d/UPLOAD/FILES.BBS", "d/UPLOAD/UPLOAD/FILES.BBS", "c/UPLOAD/FILES.BBS"},
       "d/UPLOAD/FILES.BBS",
       "\\UPLOAD\\NEW.ARC",
       {"C=c", "D=d"},
       "d/UPLOAD",
       "\\UPLOAD\\FILES.BBS"},
      {"of nested drive roots, the deepest holding the current directory is the current drive",
       {"board/d/UPLOAD/FILES.BBS", "board/UPLOAD/FILES.BBS"},
       "board/d/UPLOAD/FILES.BBS",
       "\\UPLOAD\\NEW.ARC",
       {"C=board", "D=board/d"},
       "board/d",
       "\\UPLOAD\\FILES.BBS"},
      {"\"..\" at a drive root stays at the root",
       {"board/d/UPLOAD/FILES.BBS", "board/UPLOAD/FILES.BBS", "UPLOAD/FILES.BBS"},
       "board/d/UPLOAD/FILES.BBS",
       "D:\\..\\..\\UPLOAD\\NEW.ARC",
       {"D=board/d"},
       "board",
       "D:\\..\\..\\UPLOAD\\FILES.BBS"},
      {"\"..\" on the current drive stays at its root",
       {"board/d/UPLOAD/FILES.BBS", "board/UPLOAD/FILES.BBS"},
       "board/d/UPLOAD/FILES.BBS",
       "\\..\\UPLOAD\\NEW.ARC",
       {"D=board/d"},
       "board/d/UPLOAD",
       "\\..\\UPLOAD\\FILES.BBS"},
      {"a relative path climbs to the current drive's root and no further",
       {"board/d/UPLOAD/FILES.BBS", "board/UPLOAD/FILES.BBS", "UPLOAD/FILES.BBS"},
       "board/d/UPLOAD/FILES.BBS",
       "..\\..\\..\\UPLOAD\\NEW.ARC",
       {"D=board/d"},
       "board/d/UPLOAD",
       "..\\..\\..\\UPLOAD\\FILES.BBS"},
      {"directory upload in lower case on the host",
       {"d/upload/FILES.BBS"},
       "d/upload/FILES.BBS",
       "D:\\UPLOAD\\NEW.ARC",
       {"D=d"},
       ".",
       "D:\\UPLOAD\\FILES.BBS"},
      {"UPLOAD and upload both on the host: the exact spelling wins",
       {"d/UPLOAD/FILES.BBS", "d/upload/FILES.BBS"},
       "d/UPLOAD/FILES.BBS",
       "D:\\UPLOAD\\NEW.ARC",
       {"D=d"},
       ".",
       "D:\\UPLOAD\\FILES.BBS"},
      {"files.bbs keeps its spelling after the rewrite",
       {"d/UPLOAD/files.bbs"},
       "d/UPLOAD/files.bbs",
       "D:\\UPLOAD\\NEW.ARC",
       {"D=d"},
       ".",
       "D:\\UPLOAD\\FILES.BBS"},
      {"mixed case at every level on the host",
       {"d/UpLoad/Files.Bbs"},
       "d/UpLoad/Files.Bbs",
       "D:\\upload\\NEW.ARC",
       {"D=d"},
       ".",
       "D:\\UPLOAD\\FILES.BBS"},
  };
  int n = 0;
  for (const MappedDownload& row : cases) {
    SCOPED_TRACE(row.what);
    const fs::path board = root() / std::to_string(++n);
    for (const std::string& list : row.lists) WriteFile(board / list, kList);
    WriteFile(board / "MAX.LOG", DownloadLine(row.logged));
    fs::create_directories(board / row.cwd);
    const std::vector<std::string> env = DriveTable(board, row.drives);
    Files expected = FilesOf(Snapshot(board));
    expected[row.target] = kRaised;

    ChildResult run = RunChild({kTiklog, "--no-state", (board / "MAX.LOG").string(), "0"},
                               Job(env, board / row.cwd));

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output,
              kTiklogBanner +
                  Crlf({std::string("Searching for NEW.ARC in ") + row.searched, kIncremented}));
    EXPECT_EQ(run.errors, "tiklog: 1 download counted, 1 line raised; none passed over\n");
    // Only the target changed: no other list, no FILES.BAK left, no list in a new spelling.
    EXPECT_TRUE(SameFiles(FilesOf(Snapshot(board)), expected));
  }
}

struct Unreachable {
  const char* what;
  std::vector<std::string> lists;   // lists a looser mapping would reach
  const char* logged;               // the DOS path in the log line
  std::vector<std::string> drives;  // as above
  const char* cwd;
  const char* shown;  // the directory as the console shows it
};

// A name that reaches no mapped drive is a path not found: the download is reported as a
// missing directory, and no file anywhere is created, erased or rewritten.
TEST_F(E2eDosNamesTest, NamesOutsideTheMappedDrivesTouchNothing) {
  const Unreachable cases[] = {
      {"a drive letter with no TIK_DRIVE_X, run from the directory a fallback would use",
       {"TMP/FILES.BBS", "d/TMP/FILES.BBS"},
       "E:\\TMP\\NEW.ARC",
       {"D=d"},
       ".",
       "E:\\TMP\\"},
      {"a TIK_DRIVE_X that is set but empty",
       {"TMP/FILES.BBS"},
       "E:\\TMP\\NEW.ARC",
       {"E="},
       ".",
       "E:\\TMP\\"},
      {"a log line glued together by a crash",
       {"c/MAX/FILES.BBS"},
       "C:\\MAX\\FI+ 15 Dec 02:03:11 MAX  Begin, v3.01 (task=1)",
       {"C=c"},
       ".",
       "C:\\MAX\\FI+ 15 DEC 02:03:"},
      {"a digit before the colon",
       {"1:/FILES.BBS", "FILES.BBS"},
       "1:\\..\\..\\NEW.ARC",
       {"C=c"},
       ".",
       "1:\\..\\..\\"},
      {"a path on the current drive while the current directory lies on no drive",
       {"UPLOAD/FILES.BBS", "c/UPLOAD/FILES.BBS"},
       "\\UPLOAD\\NEW.ARC",
       {"C=c"},
       ".",
       "\\UPLOAD\\"},
      // cron starts a job in $HOME, systemd in /: the list there is the host's, not the board's.
      {"a relative path while the current directory lies on no drive",
       {"FILES.BBS", "UPLOAD/FILES.BBS", "c/FILES.BBS"},
       "NEW.ARC",
       {"C=c"},
       ".",
       ""},
      {"a relative path climbing while the current directory lies on no drive",
       {"FILES.BBS", "c/FILES.BBS"},
       "..\\..\\NEW.ARC",
       {"C=c"},
       "c/..",
       "..\\..\\"},
  };
  int n = 0;
  for (const Unreachable& row : cases) {
    SCOPED_TRACE(row.what);
    const fs::path board = root() / ("u" + std::to_string(++n));
    for (const std::string& list : row.lists) WriteFile(board / list, kList);
    WriteFile(board / "MAX.LOG", DownloadLine(row.logged));
    fs::create_directories(board / "c");
    std::vector<std::string> env;
    for (const std::string& drive : row.drives) {
      env.push_back(std::string("TIK_DRIVE_") + drive[0] + "=" +
                    (drive.size() > 2 ? (board / drive.substr(2)).string() : std::string()));
    }
    const Tree before = Snapshot(board);

    ChildResult run = RunChild({kTiklog, "--no-state", (board / "MAX.LOG").string(), "0"},
                               Job(env, board / row.cwd));

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, kTiklogBanner + Crlf({std::string("Directory path ") + row.shown +
                                                " does not exist"}));
    EXPECT_EQ(Differences(Snapshot(board), before), "");
  }
}

struct LogName {
  const char* what;
  const char* log;                  // where the log lies, below the scratch directory
  std::string argument;             // how the sysop names it; "@" stands for the scratch path
  std::vector<std::string> drives;  // as above
};

TEST_F(E2eDosNamesTest, LogNamedAsTheSysopTypesIt) {
  const LogName cases[] = {
      {"a Linux relative name climbing with ..", "log/max.log", "../log/max.log", {}},
      {"a Linux absolute name", "log/max.log", "@/log/max.log", {}},
      {"a DOS name on a mapped drive, whatever its case on the host",
       "logs/Max.Log",
       "L:\\MAX.LOG",
       {"L=logs"}},
      {"a DOS name on the current drive", "run/LOGS/MAX.LOG", "\\LOGS\\MAX.LOG", {"R=run"}},
  };
  for (const LogName& row : cases) {
    SCOPED_TRACE(row.what);
    fs::remove_all(root() / "log");
    fs::remove_all(root() / "logs");
    fs::remove_all(root() / "run");
    WriteFile(root() / "d/UPLOAD/FILES.BBS", kList);
    WriteFile(root() / row.log, DownloadLine("D:\\UPLOAD\\NEW.ARC"));
    fs::create_directories(root() / "run");
    std::string argument = row.argument;
    if (argument[0] == '@') argument = root().string() + argument.substr(1);
    std::vector<std::string> env = DriveTable(root(), row.drives);
    env.push_back(Drive('D', "d"));

    ChildResult run = RunChild({kTiklog, "--no-state", argument, "0"}, Job(env, root() / "run"));

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, kTiklogBanner + Crlf({"Searching for NEW.ARC in D:\\UPLOAD\\FILES.BBS",
                                                kIncremented}));
    EXPECT_EQ(ReadFile(root() / "d/UPLOAD/FILES.BBS"), kRaised);
  }
}

TEST_F(E2eDosNamesTest, MissingLogShowsTheNameAsTypedThenUsage) {
  WriteFile(root() / "d/UPLOAD/FILES.BBS", kList);
  fs::create_directories(root() / "run");

  ChildResult run = RunChild({kTiklog, "--no-state", "../log/nothere.log", "0"},
                             Job({Drive('D', "d")}, root() / "run"));

  EXPECT_EQ(run.exit_code, 6);
  const std::string head =
      kTiklogBanner + Crlf({"Unable to locate logfile - ../log/nothere.log", ""});
  EXPECT_EQ(run.output.substr(0, head.size()), head);
  EXPECT_EQ(ReadFile(root() / "d/UPLOAD/FILES.BBS"), kList);
}

}  // namespace
}  // namespace tik::e2e
