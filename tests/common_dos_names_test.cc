// Where the DOS names of a board's logs and lists, and the names a sysop types, lie on the host:
// a board name reaches only the drives the sysop mapped. And the temporary names a rewrite uses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/dos/dos_names.h"
#include "common/dos/temporary_name.h"

namespace tik {
namespace {

namespace fs = std::filesystem;

constexpr NameOrigin kBoard = NameOrigin::kBoard;
constexpr NameOrigin kTyped = NameOrigin::kCommandLine;

// Drives C and D are mapped to "/drv/C" and "/drv/D"; with `in_drive`, the current directory is
// /drv/C/MAX/FILE (drive C, two levels below its root), else a directory on no drive.
DriveTable Drives(bool in_drive) {
  DriveTable table;
  table.roots['C' - 'A'] = "/drv/C";
  table.roots['D' - 'A'] = "/drv/D";
  if (in_drive) {
    table.current = 'C';
    table.depth = 2;
  }
  return table;
}

TEST(DosNamesTest, NameRules) {
  struct Row {
    const char* rule;
    const char* name;
    NameOrigin origin;
    bool in_drive;
    NameFault fault;
    const char* base = "";
    std::vector<std::string> parts{};
  };
  constexpr NameFault kOk = NameFault::kNone;
  const Row rows[] = {
      // X: is drive X, at the root in TIK_DRIVE_X; ".." stops at that root.
      {"drive letter", "D:\\UPLOAD\\NEW.ARC", kBoard, true, kOk, "/drv/D", {"UPLOAD", "NEW.ARC"}},
      {"drive letter in lower case",
       "d:\\upload\\new.arc",
       kBoard,
       true,
       kOk,
       "/drv/D",
       {"upload", "new.arc"}},
      {"drive letter without a backslash",
       "D:FILES.BBS",
       kBoard,
       true,
       kOk,
       "/drv/D",
       {"FILES.BBS"}},
      {"drive root", "D:", kBoard, true, kOk, "/drv/D", {}},
      {".. at a drive root",
       "D:\\..\\..\\ETC\\PASSWD",
       kBoard,
       true,
       kOk,
       "/drv/D",
       {"ETC", "PASSWD"}},
      {".. below a drive root", "D:\\A\\B\\..\\..\\..\\C", kBoard, true, kOk, "/drv/D", {"C"}},
      // A drive with no root does not exist: path not found, never the current directory.
      {"unmapped drive", "E:\\TMP\\SOMEFILE.ZIP", kBoard, true, NameFault::kUnmappedDrive},
      {"unmapped drive typed", "E:\\MAX.LOG", kTyped, false, NameFault::kUnmappedDrive},
      // A ":" anywhere but right after a drive letter in position 2: no DOS name.
      {"log line glued by a crash", "C:\\MAX\\FI+ 15 DEC 02:03:FILES.BAK", kBoard, true,
       NameFault::kNotDos},
      {"digit before the colon", "1:\\..\\..\\X.ZIP", kBoard, true, NameFault::kNotDos},
      {"two letters before the colon", "DD:\\X", kBoard, true, NameFault::kNotDos},
      {"colon inside a component", "C:\\A:B\\X", kBoard, true, NameFault::kNotDos},
      {"colon first", ":X", kBoard, true, NameFault::kNotDos},
      {"colon in a host name from the board", "/srv/a:b", kBoard, true, NameFault::kNotDos},
      {"colon inside a typed drive name", "C:\\A:B", kTyped, false, NameFault::kNotDos},
      // "\..." is on the current drive, and ".." stops at its root.
      {"current drive", "\\MAX\\FILES.BBS", kBoard, true, kOk, "/drv/C", {"MAX", "FILES.BBS"}},
      {".. at the current drive's root", "\\..\\..\\X", kBoard, true, kOk, "/drv/C", {"X"}},
      {"current drive's root", "\\", kBoard, true, kOk, "/drv/C", {}},
      {"no current drive", "\\MAX\\FILES.BBS", kBoard, false, NameFault::kNoCurrentDrive},
      {"no current drive typed", "\\MAX\\MAX.LOG", kTyped, false, NameFault::kNoCurrentDrive},
      // A relative board name starts at the current directory; ".." stops at the current
      // drive's root, or at the current directory itself when that lies on no drive.
      {"relative", "FILES.BBS", kBoard, true, kOk, ".", {"FILES.BBS"}},
      {"relative climbing",
       "..\\UTIL\\FILES.BBS",
       kBoard,
       true,
       kOk,
       "./..",
       {"UTIL", "FILES.BBS"}},
      {"relative .. at the drive root",
       "..\\..\\..\\..\\X.ZIP",
       kBoard,
       true,
       kOk,
       "./../..",
       {"X.ZIP"}},
      {"relative .. after a component", "A\\..\\..\\X", kBoard, true, kOk, "./..", {"X"}},
      {"relative .. on no drive", "..\\..\\X.ZIP", kBoard, false, kOk, ".", {"X.ZIP"}},
      // "/..." is a host name, for boards on Linux that log host paths.
      {"host absolute",
       "/srv/bbs/FILE/X.ZIP",
       kBoard,
       false,
       kOk,
       "/",
       {"srv", "bbs", "FILE", "X.ZIP"}},
      {"host absolute with ..", "/../x", kBoard, false, kOk, "/", {"x"}},
      // Typed names keep the host's rules for relative and "/" names.
      {"typed relative climbing",
       "../../log/max.log",
       kTyped,
       false,
       kOk,
       "./../..",
       {"log", "max.log"}},
      {"typed relative climbing from a drive",
       "../../../x",
       kTyped,
       true,
       kOk,
       "./../../..",
       {"x"}},
      {"typed name with a colon", "logs/a:b.log", kTyped, false, kOk, ".", {"logs", "a:b.log"}},
      {"typed digit and colon", "1:\\X", kTyped, false, kOk, ".", {"1:", "X"}},
      {"typed host absolute",
       "/var/log/max.log",
       kTyped,
       false,
       kOk,
       "/",
       {"var", "log", "max.log"}},
      {"typed drive letter", "C:\\MAX\\MAX.LOG", kTyped, false, kOk, "/drv/C", {"MAX", "MAX.LOG"}},
      {"typed current drive", "\\MAX\\MAX.LOG", kTyped, true, kOk, "/drv/C", {"MAX", "MAX.LOG"}},
      // "." and empty components are dropped; "\" and "/" both separate; dotted names stay.
      {"dots and empty components", "D:\\.\\A\\\\B\\.", kBoard, true, kOk, "/drv/D", {"A", "B"}},
      {"both separators",
       "D:/UP\\DIR/NEW.ARC",
       kBoard,
       true,
       kOk,
       "/drv/D",
       {"UP", "DIR", "NEW.ARC"}},
      {"names starting with dots",
       "D:\\...\\.A\\..B",
       kBoard,
       true,
       kOk,
       "/drv/D",
       {"...", ".A", "..B"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.rule) + ": " + row.name);
    HostName host = MapDosName(row.name, row.origin, Drives(row.in_drive));
    EXPECT_EQ(host.fault, row.fault);
    if (row.fault != NameFault::kNone) continue;
    EXPECT_EQ(host.base, row.base);
    EXPECT_EQ(host.parts, row.parts);
  }
}

TEST(DosNamesTest, DriveRootComesFromEnvironmentAndNeverDefaults) {
  ::setenv("TIK_DRIVE_Q", "/srv/bbs/q", 1);
  EXPECT_EQ(DriveRootFromEnvironment('Q'), "/srv/bbs/q");
  ::setenv("TIK_DRIVE_Q", "", 1);
  EXPECT_EQ(DriveRootFromEnvironment('Q'), "");
  ::unsetenv("TIK_DRIVE_Q");
  EXPECT_EQ(DriveRootFromEnvironment('Q'), "");
}

// The current drive is the one whose root holds the current directory, the deepest when roots
// nest, found through links; none when the current directory lies outside every root.
TEST(DosNamesTest, CurrentDriveIsTheDeepestRootHoldingTheCurrentDirectory) {
  char scratch[] = "/tmp/tik-drives-XXXXXX";
  ASSERT_NE(::mkdtemp(scratch), nullptr);
  const fs::path base = fs::canonical(scratch);
  fs::create_directories(base / "c/d/x/y");
  fs::create_directories(base / "outside");
  fs::create_directory_symlink(base / "c", base / "link-to-c");
  const fs::path saved = fs::current_path();
  const DriveRoots roots = [&](char letter) -> std::string {
    switch (letter) {
      case 'C':
        return (base / "link-to-c").string();
      case 'D':
        return (base / "c/d").string();
      case 'E':
        return (base / "missing").string();
      case 'F':
        return (base / "c/d").string();  // the same root as D: the first letter wins
      default:
        return "";
    }
  };
  struct Row {
    const char* cwd;
    char current;
    std::size_t depth;
  };
  const Row rows[] = {
      {"c/d/x/y", 'D', 2},
      {"c/d", 'D', 0},
      {"c", 'C', 0},
      {"outside", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cwd);
    fs::current_path(base / row.cwd);
    const DriveTable table = MakeDriveTable(roots);
    EXPECT_EQ(table.current, row.current);
    EXPECT_EQ(table.depth, row.depth);
    EXPECT_EQ(table.Root('C'), (base / "link-to-c").string());
    EXPECT_EQ(table.Root('G'), "");
  }
  fs::current_path(saved);
  fs::remove_all(base);
}

// The next run to lock a directory removes every file whose name has this form: a board file
// that only looks alike must never pass for one.
TEST(TemporaryNameTest, OnlyTheFormARunMakesIsTemporary) {
  EXPECT_EQ(TemporaryName("FILES.BBS", 4242), ".FILES.BBS.tik-4242");
  EXPECT_EQ(TemporaryName("files.bbs", 1), ".files.bbs.tik-1");
  struct Row {
    const char* leaf;
    bool exact;     // as a host directory sees it
    bool any_case;  // as a disk that compares names as DOS does sees it
  };
  const Row rows[] = {
      {".FILES.BBS.tik-4242", true, true},
      {".x.tik-0", true, true},
      {".FILES.BBS.TIK-1", false, true},
      {".FILES.BBS.tik-", false, false},     // no run number
      {".FILES.BBS.tik-12a", false, false},  // more after the number
      {".FILES.BBS.tik-8.old", false, false},
      {"FILES.BBS.tik-5", false, false},  // no leading dot
      {".tik-5", false, false},           // no name before the mark
      {"", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.leaf);
    EXPECT_EQ(IsTemporaryName(row.leaf), row.exact);
    EXPECT_EQ(IsTemporaryName(row.leaf, MarkCase::kAnyCase), row.any_case);
  }
}

}  // namespace
}  // namespace tik
