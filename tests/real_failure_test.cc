// The programs as they ship, run as child processes on scratch boards, meeting real failures of
// the host: a file size limit that stops the new list half written, a read-only directory, a
// directory named FILES.BBS, a FILES.BAK that is a directory or a link to a file outside the
// board, a FILES.BAK that is a second name of a file, too little memory for a long line, a
// read-only list on a full disk. Whatever happens, every list stands whole, the console says what
// failed, and nothing outside the lists and their backups changes.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/scratch_tree.h"

namespace tik {
namespace {

using testing::ChildOptions;
using testing::ChildResult;
using testing::ConsoleLines;
using testing::Differences;
using testing::ScratchDir;
using testing::Snapshot;
using testing::Tree;
using testing::Without;
using testing::WriteFile;
namespace fs = std::filesystem;

enum class Program { kTiklog, kTikflip };

const char* NameOf(Program program) {
  return program == Program::kTiklog ? "tiklog" : "tikflip";
}

const char* BinaryOf(Program program) {
  return program == Program::kTiklog ? TIKLOG_BIN : TIKFLIP_BIN;
}

// The board lives on drive C: (<root>/c); the log and AREAS.CTL are in C:\MAX. `binary` is the
// program to run, the built one by default.
std::vector<std::string> CommandLine(Program program, std::string binary = "") {
  if (binary.empty()) binary = BinaryOf(program);
  if (program == Program::kTiklog) return {binary, "--no-state", "C:\\MAX\\MAX.LOG", "0"};
  return {binary, "C:\\MAX"};
}

// The ordinary user that root's runs become to meet a read-only directory as a board's user does.
constexpr uid_t kNobody = 65534;

// Whether `uid` may run the program at `path`: every directory above it must let that user
// through, which a checkout or a TMPDIR inside a private home directory does not.
bool CanRun(uid_t uid, const fs::path& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    ::_exit(::access(path.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

ChildOptions OnBoard(const fs::path& root) {
  ChildOptions options;
  options.cwd = root.string();
  options.env = {"TIK_DRIVE_C=" + (root / "c").string()};
  return options;
}

// The log downloads `files` ("A\FOO.ZIP") in turn, and AREAS.CTL names the directory of each.
void WriteInputs(const fs::path& root, const std::vector<std::string>& files) {
  std::string log;
  std::string areas = "% File areas of the board\r\n";
  int area = 0;
  for (const std::string& file : files) {
    const std::string dir = "C:\\FILES\\" + file.substr(0, file.find('\\') + 1);
    log += "= 14 Dec 21:05:47 MAX  DL-Z C:\\FILES\\" + file + "\r\n";
    log += "+ 14 Dec 21:05:49 MAX  +CPS: 1650 (52736 bytes) Efficiency: 68%\r\n";
    areas += "Area " + std::to_string(++area) + "\r\n        Download        " + dir +
             "\r\n        Upload          C:\\FILES\\NEWUP\\\r\nEnd Area\r\n";
  }
  WriteFile(root / "c/MAX/MAX.LOG", log);
  WriteFile(root / "c/MAX/AREAS.CTL", areas);
}

const std::string kSmallList =
    " Utilities for the sysop\r\n"
    "FOO.ZIP      Foo utility, version 2                     :  4\r\n"
    "BAR.ARJ      <  7>Bar archiver\r\n"
    "README       Read me first\r\n";

// A small board: one directory A with its list and a file, and an order file of the sysop's
// outside the board.
void SmallBoard(const fs::path& root) {
  WriteFile(root / "c/FILES/A/FILES.BBS", kSmallList);
  WriteFile(root / "c/FILES/A/FOO.ZIP", std::string("PK\x03\x04", 4) + "compressed");
  WriteFile(root / "outside/ORDERS.TXT", "Order form for the registered version\r\n");
  WriteInputs(root, {"A\\FOO.ZIP"});
}

// A list of several megabytes, far past the file size limit the failing runs get.
std::string LongList() {
  std::string list = "-------------------------- New uploads --------------------------\r\n";
  char line[128];
  for (int i = 0; i < 60000; ++i) {
    std::snprintf(line, sizeof line,
                  "B%05d.ZIP   Upload number %05d, a new file for you     :%3d\r\n", i, i, i % 300);
    list += line;
  }
  return list;
}

::testing::AssertionResult StoppedWith(const ChildResult& run, int code) {
  const std::vector<std::string> lines = ConsoleLines(run.output);
  char pattern[80];
  std::snprintf(pattern, sizeof pattern, "Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\\.", code);
  if (run.exit_code != code)
    return ::testing::AssertionFailure() << "exit code " << run.exit_code << ", console:\n"
                                         << run.output;
  if (lines.empty() || !std::regex_match(lines.back(), std::regex(pattern)))
    return ::testing::AssertionFailure() << "last line is not the error stop's:\n" << run.output;
  return ::testing::AssertionSuccess();
}

const std::vector<Program> kBothPrograms = {Program::kTiklog, Program::kTikflip};

// A full disk in the middle of the long list: the second directory's list is put back whole,
// the first one's rewrite stands, and nothing is left half written.
TEST(RealFailureTest, FileSizeLimitMidListPutsOldListBack) {
  const std::string long_list = LongList();
  for (Program program : kBothPrograms) {
    SCOPED_TRACE(NameOf(program));
    auto make_board = [&](const fs::path& root) {
      SmallBoard(root);
      WriteFile(root / "c/FILES/B/FILES.BBS", long_list);
      WriteInputs(root, {"A\\FOO.ZIP", "B\\B30000.ZIP"});
    };
    // What the run should leave: directory A handled, B as it was.
    ScratchDir first_only;
    make_board(first_only.path());
    WriteInputs(first_only.path(), {"A\\FOO.ZIP"});
    ASSERT_EQ(testing::RunChild(CommandLine(program), OnBoard(first_only.path())).exit_code, 0);
    ScratchDir whole;
    make_board(whole.path());
    const ChildResult clean = testing::RunChild(CommandLine(program), OnBoard(whole.path()));
    ASSERT_EQ(clean.exit_code, 0);

    ScratchDir scratch;
    make_board(scratch.path());
    ChildOptions limited = OnBoard(scratch.path());
    limited.file_size_limit = 1 << 20;
    const ChildResult run = testing::RunChild(CommandLine(program), limited);

    EXPECT_TRUE(StoppedWith(run, 101));
    const std::string printed = run.output.substr(0, run.output.rfind("Runtime error"));
    EXPECT_EQ(clean.output.substr(0, printed.size()), printed) << "console before the stop";
    EXPECT_EQ(Differences(Without(Snapshot(scratch.path()), "c/MAX"),
                          Without(Snapshot(first_only.path()), "c/MAX")),
              "");
  }
}

// Things in the directory's way that a sysop's disk really holds.
struct Obstacle {
  const char* name;
  std::function<void(const fs::path& dir, const fs::path& outside)> make;
  bool read_only = false;  // the directory takes no new entries, for root neither
};

const Obstacle kReadOnlyDirectory{
    "ReadOnlyDirectory",
    [](const fs::path& dir, const fs::path&) { fs::permissions(dir, fs::perms(0555)); }, true};
const Obstacle kDirectoryNamedFilesBbs{"DirectoryNamedFilesBbs",
                                       [](const fs::path& dir, const fs::path&) {
                                         fs::remove(dir / "FILES.BBS");
                                         WriteFile(dir / "FILES.BBS/NOTE.TXT", "not a list\r\n");
                                       }};
const Obstacle kFilesBakIsDirectory{"FilesBakIsDirectory",
                                    [](const fs::path& dir, const fs::path&) {
                                      WriteFile(dir / "FILES.BAK/OLD.TXT", "kept here by hand\r\n");
                                    }};
const Obstacle kFilesBakLinksOutside{
    "FilesBakLinksOutside", [](const fs::path& dir, const fs::path& outside) {
      fs::create_symlink(outside / "ORDERS.TXT", dir / "FILES.BAK");
    }};

struct ObstacleCase {
  const Obstacle* obstacle;
  Program program;
  int error;              // the error stop's number, or 0 for a complete run
  std::string last_line;  // when it ends without an error stop
  bool untouched;         // the whole board as before; else as on a board without the obstacle
};

void PrintTo(const ObstacleCase& row, std::ostream* out) {
  *out << row.obstacle->name << "/" << NameOf(row.program);
}

class ObstacleTest : public ::testing::TestWithParam<ObstacleCase> {};

TEST_P(ObstacleTest, ListStandsWholeAndNothingElseChanges) {
  const ObstacleCase& row = GetParam();
  ScratchDir scratch;
  const fs::path& root = scratch.path();
  SmallBoard(root);
  row.obstacle->make(root / "c/FILES/A", root / "outside");
  const Tree before = Snapshot(root);

  ChildOptions options = OnBoard(root);
  std::string binary;
  ScratchDir programs;
  // Root writes into a read-only directory all the same: the board's ordinary user does not.
  // That user runs a copy of the program beside the board, since the checkout may lie where
  // only its owner can enter.
  if (row.obstacle->read_only && ::geteuid() == 0) {
    const fs::path copy = programs.path() / NameOf(row.program);
    fs::copy_file(BinaryOf(row.program), copy);
    fs::permissions(copy, fs::perms(0755));
    if (!CanRun(kNobody, copy) || !CanRun(kNobody, root / "c/MAX"))
      GTEST_SKIP() << "uid " << kNobody << " cannot enter the scratch directories under "
                   << programs.path().parent_path()
                   << " (a private TMPDIR?): point TMPDIR at a directory every user may enter";
    options.uid = static_cast<int>(kNobody);
    binary = copy.string();
  }
  const ChildResult run = testing::RunChild(CommandLine(row.program, binary), options);

  if (row.error != 0) {
    EXPECT_TRUE(StoppedWith(run, row.error));
  } else {
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::vector<std::string> lines = ConsoleLines(run.output);
    EXPECT_EQ(lines.empty() ? "" : lines.back(), row.last_line);
  }
  if (row.untouched) {
    EXPECT_EQ(Differences(Snapshot(root), before), "");
    return;
  }
  ScratchDir plain;
  SmallBoard(plain.path());
  ASSERT_EQ(testing::RunChild(CommandLine(row.program), OnBoard(plain.path())).exit_code, 0);
  EXPECT_EQ(Differences(Snapshot(root), Snapshot(plain.path())), "");
}

const std::string kMissing = "Directory path C:\\FILES\\A\\ does not exist";

INSTANTIATE_TEST_SUITE_P(
    Disk, ObstacleTest,
    ::testing::Values(
        ObstacleCase{&kReadOnlyDirectory, Program::kTiklog, 0, kMissing, true},
        ObstacleCase{&kReadOnlyDirectory, Program::kTikflip, 5, "", true},
        ObstacleCase{&kDirectoryNamedFilesBbs, Program::kTiklog, 0,
                     "FILES.BBS not found on path C:\\FILES\\A\\ - FOO.ZIP bypassed.", true},
        ObstacleCase{&kDirectoryNamedFilesBbs, Program::kTikflip, 5, "", true},
        ObstacleCase{&kFilesBakIsDirectory, Program::kTiklog, 0, kMissing, true},
        ObstacleCase{&kFilesBakIsDirectory, Program::kTikflip, 5, "", true},
        // The link is replaced, never written through: the order file stays as it was.
        ObstacleCase{&kFilesBakLinksOutside, Program::kTiklog, 0, "       Incremented successfully",
                     false},
        ObstacleCase{&kFilesBakLinksOutside, Program::kTikflip, 0,
                     "       Converting C:\\FILES\\A\\FILES.BBS", false}),
    [](const ::testing::TestParamInfo<ObstacleCase>& info) {
      return std::string(info.param.obstacle->name) + "_" + NameOf(info.param.program);
    });

// Probes of what once lost lists: a FILES.BAK that is a hard link to a file outside the board or
// to the list itself, a list with a 48 MiB line under a 40 MiB address-space limit, a read-only
// list meeting a file size limit.
struct Probe {
  const char* name;
  std::function<void(const fs::path& root)> make;
  long long file_size_limit = -1;
  long long memory_limit = -1;
  int error = 0;           // the error stop's number, or 0 for a complete run
  bool untouched = false;  // the whole board as before; else as on a board without the probe
};

const Probe kHardLinkOutside{"FilesBakHardLinkOutside", [](const fs::path& root) {
                               fs::create_hard_link(root / "outside/ORDERS.TXT",
                                                    root / "c/FILES/A/FILES.BAK");
                             }};
const Probe kHardLinkToList{"FilesBakHardLinkToList", [](const fs::path& root) {
                              fs::create_hard_link(root / "c/FILES/A/FILES.BBS",
                                                   root / "c/FILES/A/FILES.BAK");
                            }};
const Probe kOutOfMemory{"OutOfMemory",
                         [](const fs::path& root) {
                           WriteFile(root / "c/FILES/A/FILES.BBS",
                                     kSmallList + std::string(48 << 20, 'x') + "\r\n");
                         },
                         -1,
                         40 << 20,
                         203,
                         true};
const Probe kReadOnlyListOnFullDisk{"ReadOnlyListUnderFileSizeLimit",
                                    [](const fs::path& root) {
                                      const fs::path list = root / "c/FILES/A/FILES.BBS";
                                      WriteFile(list, LongList());
                                      fs::permissions(list, fs::perms(0444));
                                    },
                                    1 << 20,
                                    -1,
                                    101,
                                    true};

struct ProbeCase {
  const Probe* probe;
  Program program;
};

void PrintTo(const ProbeCase& row, std::ostream* out) {
  *out << row.probe->name << "/" << NameOf(row.program);
}

// A sanitizer reserves far more address space than any limit a board would set.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTest, NoListIsLostOrCut) {
  const Probe& probe = *GetParam().probe;
  const Program program = GetParam().program;
  if (probe.memory_limit >= 0 && kAddressSanitizer)
    GTEST_SKIP() << "an address-space limit cannot hold a sanitizer build";
  ScratchDir scratch;
  const fs::path& root = scratch.path();
  SmallBoard(root);
  probe.make(root);
  const Tree before = Snapshot(root);

  ChildOptions options = OnBoard(root);
  options.file_size_limit = probe.file_size_limit;
  options.memory_limit = probe.memory_limit;
  const ChildResult run = testing::RunChild(CommandLine(program), options);

  if (probe.error != 0) {
    EXPECT_TRUE(StoppedWith(run, probe.error));
  } else {
    EXPECT_EQ(run.exit_code, 0) << run.output;
  }
  if (probe.untouched) {
    EXPECT_EQ(Differences(Snapshot(root), before), "");
    return;
  }
  ScratchDir plain;
  SmallBoard(plain.path());
  ASSERT_EQ(testing::RunChild(CommandLine(program), OnBoard(plain.path())).exit_code, 0);
  EXPECT_EQ(Differences(Snapshot(root), Snapshot(plain.path())), "");
}

INSTANTIATE_TEST_SUITE_P(Host, ProbeTest,
                         ::testing::Values(ProbeCase{&kHardLinkOutside, Program::kTiklog},
                                           ProbeCase{&kHardLinkOutside, Program::kTikflip},
                                           ProbeCase{&kHardLinkToList, Program::kTiklog},
                                           ProbeCase{&kHardLinkToList, Program::kTikflip},
                                           ProbeCase{&kOutOfMemory, Program::kTiklog},
                                           ProbeCase{&kOutOfMemory, Program::kTikflip},
                                           ProbeCase{&kReadOnlyListOnFullDisk, Program::kTiklog},
                                           ProbeCase{&kReadOnlyListOnFullDisk, Program::kTikflip}),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) {
                           return std::string(info.param.probe->name) + "_" +
                                  NameOf(info.param.program);
                         });

}  // namespace
}  // namespace tik
