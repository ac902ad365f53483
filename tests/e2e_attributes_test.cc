// A board's lists keep what the board relies on when a root-run job rewrites them: their owner,
// group and permission bits, and the DOS read-only attribute (no write bit at all), which stops a
// create over the file and an erase of it whoever runs the program.
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "tests/e2e_child.h"

namespace tik::e2e {
namespace {

const std::string kAreas = Crlf({
    "Area 1",
    "        Download        C:\\FILES\\ARC\\",
    "End Area",
});
// One download of FOO.ZIP, so tiklog with column 0 raises exactly one count in the list.
const std::string kLog = Crlf({"= 14 Dec 21:05:47 MAX  DL-Z C:\\FILES\\ARC\\FOO.ZIP"});
const std::string kList = Crlf({"FOO.ZIP      Nice file", "BAR.ZIP      Other file"});
// What tiklog leaves: FOO.ZIP gains "<  1>" and BAR.ZIP, never downloaded, keeps its line as it
// was.
const std::string kCounted = Crlf({"FOO.ZIP      <  1>Nice file", "BAR.ZIP      Other file"});
// What tikflip leaves: every entry gets a count field, each at zero, since kList carries none.
const std::string kConverted =
    Crlf({"FOO.ZIP      <  0>Nice file", "BAR.ZIP      <  0>Other file"});
// Bytes unlike kList, so the snapshot shows whether FILES.BAK was replaced by the old list.
const std::string kOldBackup = Crlf({"yesterday's list"});
// Ends in "/" so that kArea + name gives a file's path below the scratch root, as the keys of
// Files are written.
constexpr char kArea[] = "c/FILES/ARC/";

// lstat reports the entry itself and never a link's target; a failed call is recorded as a test
// failure and the zeroed struct still returned, so later checks fail on zeros.
struct stat StatOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Whether `console` is `expected`, where each "?" of `expected` stands for one upper-case
// hexadecimal digit: the error stop's code address belongs to the program, not to this test.
::testing::AssertionResult SameConsole(const std::string& console, const std::string& expected) {
  // Sizes must match because each "?" stands for exactly one character; "Runtime error 005 at
  // 0003:0122." matches the pattern, while a shorter address fails here.
  bool same = console.size() == expected.size();
  for (std::size_t i = 0; same && i < console.size(); ++i) {
    const char c = console[i];
    // Only 0-9 and A-F pass for a "?": a lower-case digit fails.
    same = expected[i] == '?' ? (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') : c == expected[i];
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "console\n" << console << "\nexpected\n" << expected;
}

// Each test starts on a board with AREAS.CTL, the log and an uncounted list already written.
class E2eAttributesTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    WriteFile(root() / "c/MAX/AREAS.CTL", kAreas);
    WriteFile(root() / "c/MAX/MAX.LOG", kLog);
    WriteFile(root() / kArea / "FILES.BBS", kList);
  }
  ChildResult Run(const char* program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    // Job passes exactly this environment, so drive C is the only drive the child sees, and it
    // runs in the scratch root.
    return RunChild(argv, Job({Drive('C', "c")}, root()));
  }
};

struct OwnedListRun {
  const char* program;
  std::vector<std::string> args;
  std::string list_after;
};

TEST_F(E2eAttributesTest, RewrittenListKeepsOwnerGroupAndMode) {
  // chown to a user other than the caller is refused without root.
  if (geteuid() != 0) GTEST_SKIP() << "giving a list to another user needs root";
  const OwnedListRun cases[] = {
      {kTiklog, {"--no-state", "C:\\MAX\\MAX.LOG", "0"}, kCounted},
      {kTikflip, {"C:\\MAX"}, kConverted},
  };
  const fs::path list = root() / kArea / "FILES.BBS";
  for (const OwnedListRun& row : cases) {
    SCOPED_TRACE(row.program);
    // Each row starts from kList with no FILES.BAK, so the second program never sees the first
    // one's backup.
    WriteFile(list, kList);
    fs::remove(root() / kArea / "FILES.BAK");
    // An owner and group other than root's: a list recreated by the root-run child would show uid
    // 0 here.
    ASSERT_EQ(chown(list.c_str(), 4242, 4242), 0);
    ASSERT_EQ(chmod(list.c_str(), 0664), 0);

    ChildResult run = Run(row.program, row.args);

    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(ReadFile(list), row.list_after);
    struct stat st = StatOf(list);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4242u);
    // 07777 keeps the set-id and sticky bits in the comparison and drops the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0664u);
  }
}

struct ReadOnlyRun {
  const char* what;
  const char* program;
  std::vector<std::string> args;
  std::set<std::string> read_only;  // files of the area made read-only before the run
  int exit_code;
  std::vector<std::string_view> console;       // after the banner; "?" for an address digit
  std::map<std::string, std::string> changed;  // files of the area with their bytes after the run
  std::set<std::string> read_only_after;
};

TEST_F(E2eAttributesTest, ReadOnlyFilesAreNeitherCreatedOverNorErased) {
  // The "?" digits are matched by SameConsole, whatever address the program reports.
  constexpr std::string_view kAccessDenied = "Runtime error 005 at ????:????.";
  const ReadOnlyRun cases[] = {
      {"tiklog cannot prove the directory over a read-only FILES.BAK and touches nothing",
       kTiklog,
       {"--no-state", "C:\\MAX\\MAX.LOG", "0"},
       {"FILES.BAK"},
       0,
       {"Directory path C:\\FILES\\ARC\\ does not exist"},
       {},
       {"FILES.BAK"}},
      {"tikflip cannot erase a read-only FILES.BAK and stops before the list",
       kTikflip,
       {"C:\\MAX"},
       {"FILES.BAK"},
       5,
       {kAccessDenied},
       {},
       {"FILES.BAK"}},
      {"a read-only list comes back read-only, and then its backup cannot be erased",
       kTiklog,
       {"--no-state", "C:\\MAX\\MAX.LOG", "0"},
       {"FILES.BBS"},
       5,
       {"Searching for FOO.ZIP in C:\\FILES\\ARC\\FILES.BBS", "       Incremented successfully",
        kAccessDenied},
       {{"FILES.BBS", kCounted}, {"FILES.BAK", kList}},
       {"FILES.BBS", "FILES.BAK"}},
  };
  const fs::path area = root() / kArea;
  for (const ReadOnlyRun& row : cases) {
    SCOPED_TRACE(row.what);
    // Removing the whole area also drops the read-only bits a previous row left behind.
    fs::remove_all(area);
    WriteFile(area / "FILES.BBS", kList);
    WriteFile(area / "FILES.BAK", kOldBackup);
    // The mode WriteFile gives under the current umask, taken before any chmod; a file not in
    // read_only_after must come back with it.
    const mode_t writable = StatOf(area / "FILES.BBS").st_mode & 0777;
    // 0444 clears every write bit, for owner, group and others alike.
    for (const std::string& name : row.read_only) ASSERT_EQ(chmod((area / name).c_str(), 0444), 0);
    // The tree before the run, with only the files in `changed` given new bytes: in the first two
    // rows nothing may change at all.
    Files expected = FilesOf(Snapshot(root()));
    for (const auto& [name, bytes] : row.changed) expected[kArea + name] = bytes;

    ChildResult run = Run(row.program, row.args);

    EXPECT_EQ(run.exit_code, row.exit_code);
    std::string console = std::string_view(row.program) == kTiklog ? kTiklogBanner : kTikflipBanner;
    for (std::string_view line : row.console) console += Crlf({line});
    // Not EXPECT_EQ: the address digits of a runtime error may differ between builds.
    EXPECT_TRUE(SameConsole(run.output, console));
    EXPECT_TRUE(SameFiles(FilesOf(Snapshot(root())), expected));
    // Both files are checked in every row, read-only or not.
    for (const char* name : {"FILES.BBS", "FILES.BAK"}) {
      EXPECT_EQ(StatOf(area / name).st_mode & 0777,
                row.read_only_after.count(name) ? 0444u : writable)
          << name;
    }
  }
}

}  // namespace
}  // namespace tik::e2e
