// What the sysop is told on standard error: each mistake in the setup once, with what to change;
// the host path and the system's reason when the log or AREAS.CTL cannot be opened; the bad
// parameter behind a usage text; what a runtime error failed on; the summary that ends a run;
// and the long options. Standard output stays the console, line for line.
#include <sys/stat.h>

#include "tests/e2e_child.h"

namespace tik::e2e {
namespace {

// A single entry; only the row naming C:\FILE\UTIL\PKZ204G.EXE finds it and raises its count.
constexpr char kList[] = "PKZ204G.EXE  PKZIP 2.04g\r\n";

struct Mistake {
  const char* what;
  std::vector<std::string> args;     // after the program; "@" stands for the scratch path
  std::vector<std::string> log;      // lines of c/MAX/MAX.LOG
  // The first character is the drive letter and everything from index 2 on is a directory below
  // the row's board.
  std::vector<std::string> env;      // "C=c": drive C's root is <scratch>/c
  const char* cwd;                   // below the scratch directory
  std::vector<std::string> console;  // standard output after the banner
  bool usage;                        // the usage text follows
  int exit_code;
  std::vector<std::string> errors;  // standard error, "@" standing for the scratch path
  // Rows that leave these out run tiklog and have no FILES.BAK.
  bool tikflip = false;
  bool read_only_backup = false;  // c/FILE/UTIL/FILES.BAK stands there, read-only
};

using E2eDiagnosticsTest = ScratchTest;

// Every "@" becomes the path of `root`, so "@/c/MAX/MAX.LOG" turns into <board>/c/MAX/MAX.LOG;
// text with no "@" comes back unchanged.
std::string At(const std::string& text, const fs::path& root) {
  std::string out;
  for (char c : text) {
    if (c == '@') {
      out += root.string();
    } else {
      out.push_back(c);
    }
  }
  return out;
}

TEST_F(E2eDiagnosticsTest, EachMistakeIsToldOnceAndTheConsoleStaysAsItWas) {
  // Each program run with no parameters prints its usage text; rows with `usage` set expect that
  // text after their own console lines.
  const std::string usage_tiklog = RunChild({kTiklog}, Job({}, root())).output;
  const std::string usage_tikflip = RunChild({kTikflip}, Job({}, root())).output;
  // The fixed head of a download line in the log; each row appends the DOS path downloaded.
  const std::string dl = "= 14 Dec 21:05:47 MAX  DL-Z ";
  const Mistake rows[] = {
      {"a drive letter with no TIK_DRIVE_X, once per letter",
       {"C:\\MAX\\MAX.LOG", "0"},
       {dl + "E:\\TMP\\A.ZIP", dl + "e:\\tmp\\B.ZIP"},
       {"C=c"},
       ".",
       {"Directory path E:\\TMP\\ does not exist", "Directory path E:\\TMP\\ does not exist"},
       false,
       0,
       {"tiklog: drive E: is not mapped: set TIK_DRIVE_E to its directory",
        "tiklog: E:\\TMP\\: unmapped drive (drive E: is not mapped): the download is not counted",
        "tiklog: E:\\TMP\\: unmapped drive (drive E: is not mapped): the download is not counted",
        "tiklog: 0 downloads counted, 0 lines raised; not counted: 2 unmapped drive"}},
      {"a TIK_DRIVE_X naming no directory, once",
       {"@/c/MAX/MAX.LOG", "0"},
       {dl + "D:\\UTIL\\A.ZIP", dl + "D:\\UTIL\\B.ZIP"},
       {"C=c", "D=nowhere"},
       ".",
       {"Directory path D:\\UTIL\\ does not exist", "Directory path D:\\UTIL\\ does not exist"},
       false,
       0,
       {"tiklog: TIK_DRIVE_D=@/nowhere names no directory (No such file or directory): set it to "
        "the directory of drive D:",
        "tiklog: D:\\UTIL\\: drive root missing (the root of drive D: is no directory), at "
        "@/nowhere: the download is not counted",
        "tiklog: D:\\UTIL\\: drive root missing (the root of drive D: is no directory), at "
        "@/nowhere: the download is not counted",
        "tiklog: 0 downloads counted, 0 lines raised; not counted: 2 drive root missing"}},
      {"a name on the current drive while the current directory lies on no drive",
       {"C:\\MAX\\MAX.LOG", "0"},
       {dl + "\\FILE\\UTIL\\PKZ204G.EXE", dl + "C:\\FILE\\UTIL\\PKZ204G.EXE"},
       {"C=c"},
       ".",
       {"Directory path \\FILE\\UTIL\\ does not exist",
        "Searching for PKZ204G.EXE in C:\\FILE\\UTIL\\FILES.BBS",
        "       Incremented successfully"},
       false,
       0,
       {"tiklog: \\FILE\\UTIL\\FILES.BAK is on the current drive, but the current directory @ lies "
        "on no mapped drive: start the run in the board's directory (cd, or WorkingDirectory= in "
        "systemd)",
        "tiklog: \\FILE\\UTIL\\: a relative name off every drive (the current directory lies "
        "on no mapped drive): the download is not counted",
        "tiklog: 1 download counted, 1 line raised; not counted: 1 a relative name off every "
        "drive"}},
      // A lone LF would end the line: the crash left other control bytes in it instead.
      {"a log line glued together by a crash, with control bytes in it, is no DOS name",
       {"C:\\MAX\\MAX.LOG", "0"},
       {dl + "C:\\MAX\\FI\x01\x02+ 15 Dec 02:03:11 MAX  Begin, v3.01 (task=1)"},
       {"C=c"},
       ".",
       {"Directory path C:\\MAX\\FI\x01\x02+ 15 DEC 02:03: does not exist"},
       false,
       0,
       {"tiklog: C:\\MAX\\FI^A^B+ 15 DEC 02:03:FILES.BAK is no DOS name (a \":\" that is no drive "
        "letter's): passed over as a path that does not exist",
        "tiklog: C:\\MAX\\FI^A^B+ 15 DEC 02:03:: no such directory (no DOS name: a \":\" that is "
        "no drive letter's)",
        "tiklog: 0 downloads counted, 0 lines raised; not counted: 1 directory not found"}},
      {"a log that is not there",
       {"C:\\MAX\\OLD.LOG", "0"},
       {},
       {"C=c"},
       ".",
       {"Unable to locate logfile - C:\\MAX\\OLD.LOG"},
       true,
       6,
       {"tiklog: log C:\\MAX\\OLD.LOG: tried @/c/MAX/OLD.LOG: No such file or directory"}},
      {"a log on a drive with no TIK_DRIVE_X",
       {"L:\\MAX.LOG"},
       {},
       {"C=c"},
       ".",
       {"Unable to locate logfile - L:\\MAX.LOG"},
       true,
       6,
       {"tiklog: drive L: is not mapped: set TIK_DRIVE_L to its directory",
        "tiklog: log L:\\MAX.LOG: no host path: drive L: is not mapped"}},
      {"an AREAS.CTL in a directory that is not there",
       {"C:\\NOWHERE"},
       {},
       {"C=c"},
       ".",
       {"Unable to locate AreaFile - C:\\NOWHERE\\AREAS.CTL"},
       true,
       6,
       {"tikflip: area file C:\\NOWHERE\\AREAS.CTL: tried @/c/NOWHERE/AREAS.CTL: no directory "
        "NOWHERE in @/c"},
       true},
      {"a style that does not exist",
       {"C:\\MAX\\MAX.LOG", "0", "/S9"},
       {},
       {"C=c"},
       ".",
       {},
       true,
       6,
       {"tiklog: /S9: the styles are /S1 to /S4"}},
      {"a style without its number, to tikflip",
       {"C:\\MAX", "/S"},
       {},
       {"C=c"},
       ".",
       {},
       true,
       6,
       {"tikflip: /S: the styles are /S1 to /S4"},
       true},
      {"five parameters",
       {"C:\\MAX\\MAX.LOG", "0", "/S2", "/D", "/S3"},
       {},
       {"C=c"},
       ".",
       {},
       true,
       6,
       {"tiklog: 5 parameters: at most 4"}},
      {"three parameters to tikflip",
       {"C:\\MAX", "/S2", "/S3"},
       {},
       {"C=c"},
       ".",
       {},
       true,
       6,
       {"tikflip: 3 parameters: at most 2"},
       true},
      {"a style option where the column goes",
       {"C:\\MAX\\MAX.LOG", "/S2"},
       {},
       {"C=c"},
       ".",
       {},
       false,
       0,
       {"tiklog: /S2: not a column (0, or 50 to 75): counts go at column 52",
        "tiklog: 0 downloads counted, 0 lines raised; none passed over"}},
      {"a runtime error names the operation, the file on both sides and the reason",
       {"C:\\MAX"},
       {},
       {"C=c"},
       ".",
       {"Runtime error 005 at 0003:0122."},
       false,
       5,
       {"tikflip: runtime error 005 (access denied): could not erase C:\\FILE\\UTIL\\FILES.BAK "
        "(@/c/FILE/UTIL/FILES.BAK): a read-only file",
        "tikflip: stopped by runtime error 005: 0 areas converted; none passed over"},
       true,
       true},
      {"an option this version does not know",
       {"--frobnicate", "C:\\MAX\\MAX.LOG"},
       {},
       {"C=c"},
       ".",
       {},
       true,
       6,
       {"tiklog: --frobnicate: no such option (tiklog --help lists them)"}},
  };
  for (const Mistake& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh board per row, so no file of a previous row, such as the read-only FILES.BAK, is
    // left to change the outcome.
    fs::remove_all(root() / "board");
    fs::create_directories(root() / "board");
    // As the programs see it: getcwd resolves links.
    const fs::path board = fs::canonical(root() / "board");
    std::string log;
    // Each log line ends in CR LF; a row with no log lines writes an empty log.
    for (const std::string& line : row.log) log += line + "\r\n";
    WriteFile(board / "c/MAX/MAX.LOG", log);
    // Under "C=c" this download directory is <board>/c/FILE/UTIL, where the list just written
    // lies.
    WriteFile(board / "c/MAX/AREAS.CTL", "Area 1\r\n  Download C:\\FILE\\UTIL\\\r\n");
    WriteFile(board / "c/FILE/UTIL/FILES.BBS", kList);
    // With FILES.BAK present and read-only, tikflip's erase of it fails and the run stops with
    // runtime error 005.
    if (row.read_only_backup) {
      WriteFile(board / "c/FILE/UTIL/FILES.BAK", kList);
      ::chmod((board / "c/FILE/UTIL/FILES.BAK").c_str(), 0444);
    }
    std::vector<std::string> env;
    // "C=c" gives TIK_DRIVE_C=<board>/c; "D=nowhere" names a directory that is never created.
    for (const std::string& drive : row.env)
      env.push_back(std::string("TIK_DRIVE_") + drive[0] + "=" +
                    (board / drive.substr(2)).string());
    std::vector<std::string> command = {row.tikflip ? kTikflip : kTiklog};
    // The mistakes told here are the setup's; the log's state has its own tests.
    if (!row.tikflip) command.push_back("--no-state");
    // Only arguments holding "@" change, such as "@/c/MAX/MAX.LOG" becoming a host path under the
    // board.
    for (const std::string& arg : row.args) command.push_back(At(arg, board));

    // Each row gives "." as cwd, so every run starts in the board itself, outside any mapped drive
    // root.
    ChildResult run = RunChild(command, Job(env, board / row.cwd));

    EXPECT_EQ(run.exit_code, row.exit_code);
    std::string console = row.tikflip ? kTikflipBanner : kTiklogBanner;
    for (const std::string& line : row.console) console += line + "\r\n";
    if (row.usage) {
      const std::string& usage = row.tikflip ? usage_tikflip : usage_tiklog;
      // The usage run printed the banner too; cutting its length off keeps the banner from
      // appearing twice in the expected console.
      console += usage.substr((row.tikflip ? kTikflipBanner : kTiklogBanner).size());
    }
    // An exact comparison: here even the runtime error's address 0003:0122 must match byte for
    // byte.
    EXPECT_EQ(run.output, console);
    std::string errors;
    // Standard error lines end in LF alone, unlike the CR LF of the console.
    for (const std::string& line : row.errors) errors += At(line, board) + "\n";
    // Exact as well, which is what holds each mistake to one telling: in the first row the
    // unmapped drive E is reported once though two log lines use it.
    EXPECT_EQ(run.errors, errors);
  }
}

// They are read in a terminal or a pager, not by the board's scripts: LF line ends.
TEST_F(E2eDiagnosticsTest, HelpAndVersionEndWithZeroAndLfLineEnds) {
  struct Program {
    const char* path;
    const char* version;  // the program's own part of the --version line
    bool dry_run;         // whether --help offers --dry-run
  };
  const Program programs[] = {
      {kTiklog, "tiklog 4.40 (15 September 1990)", true},
      {kTikflip, "tikflip 1.10 (15 September 1990)", true},
      {TIKTOP_BIN, "tiktop 1.00", false},
  };
  for (const Program& program : programs) {
    SCOPED_TRACE(program.version);
    ChildResult help = RunChild({program.path, "--help"}, Job({}, root()));
    EXPECT_EQ(help.exit_code, 0);
    // Checks both ways: the text must contain --dry-run exactly when `dry_run` is set.
    EXPECT_EQ(help.output.find("--dry-run") != std::string::npos, program.dry_run);
    EXPECT_NE(help.output.find("TIK_DRIVE_"), std::string::npos);
    // No CR anywhere in the help text, not even one.
    EXPECT_EQ(help.output.find('\r'), std::string::npos);
    EXPECT_EQ(help.errors, "");

    // The extra parameter and the style /S9, which elsewhere give usage and exit 6, must not
    // matter once --version is given.
    ChildResult version = RunChild({program.path, "--version", "ignored", "/S9"}, Job({}, root()));
    EXPECT_EQ(version.exit_code, 0);
    // The program's part, then the package version the build passes in, ended by a single LF.
    EXPECT_EQ(version.output,
              std::string(program.version) + ", package tik " + TIK_PACKAGE_VERSION + "\n");
    EXPECT_EQ(version.errors, "");
  }
}

}  // namespace
}  // namespace tik::e2e
