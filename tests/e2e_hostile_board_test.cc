// Hostile boards: what a board's user can plant for the nightly job that root runs. Each row
// builds a board owned by a second user beside files outside the board that are root's own, runs
// a program as root, and checks that nothing outside the board changed by a byte, that no user
// file is gone, and that no private byte reached a file another user can read.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>

#include "common/dos/temporary_name.h"
#include "tests/e2e_child.h"

namespace tik::e2e {
namespace {

using tik::testing::ChildProcess;
constexpr char kTiktop[] = TIKTOP_BIN;
// What the list holds after one counted download of FOO.ZIP: FOO.ZIP's line gains a count of 1 in
// the start form, and BAR.ZIP's line stays as it was.
const std::string kList = Crlf({"FOO.ZIP      Nice file", "BAR.ZIP      Other file"});
const std::string kCounted = Crlf({"FOO.ZIP      <  1>Nice file", "BAR.ZIP      Other file"});
constexpr char kArc[] = "board/c/FILES/ARC/";
// Appended after a run number to shape the planted names that follow the temporary-name form.
constexpr char kTag[] = "-0123456789abcdef";

std::string Download(const std::string& path) {
  return "= 14 Dec 21:05:47 MAX  DL-Z " + path;
}

// The board's user: "tikboard", made here when the machine has none (only root gets here).
int BoardUser() {
  // The lookup, and useradd if needed, happens once per process; every later call returns the same
  // uid, including -1 when both failed.
  static const int uid = [] {
    if (const passwd* user = ::getpwnam("tikboard")) return static_cast<int>(user->pw_uid);
    // A zero status from useradd does not give the uid, so the name is looked up again.
    if (std::system("useradd -M -r -s /usr/sbin/nologin tikboard >/dev/null 2>&1") == 0)
      if (const passwd* user = ::getpwnam("tikboard")) return static_cast<int>(user->pw_uid);
    return -1;
  }();
  return uid;
}

bool HaveSetfacl() {
  return std::system("command -v setfacl >/dev/null 2>&1") == 0;
}

// lchown changes a planted symbolic link itself, not its target; a gid of -1 leaves the group as
// it is.
void GiveToBoardUser(const fs::path& path) {
  ASSERT_EQ(::lchown(path.c_str(), static_cast<uid_t>(BoardUser()), static_cast<gid_t>(-1)), 0)
      << path;
}

std::string Attribute(const fs::path& path, const char* name) {
  char value[4096];
  // getxattr fails for an absent attribute, a file system without attributes, or a value over 4096
  // bytes; each case reads as "none", so before and after values still compare.
  const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string("none") : std::string(value, static_cast<std::size_t>(n));
}

struct Hostile {
  const char* what;
  // Rows with this set are skipped where setfacl is missing, and they get the loop's extra checks
  // of mode, ACL, user attribute and counted list.
  bool needs_acl;
  // Plants the hostile part under `base` (board/ and outside/ exist), as root.
  std::function<void(const fs::path& base)> plant;
  std::vector<std::string> args;  // the program first
  const char* cwd;                // relative to `base`
  // The exit code the run must end with.
  int exit_code;
  // Checks what this row is about, once the run is over.
  std::function<void(const fs::path& base, const ChildResult& run)> check;
  bool stuck_console = false;  // the console is a pipe nobody reads, and a SIGTERM follows
};

class E2eHostileBoardTest : public ScratchTest {
 protected:
  // The board (drive C, the board user's) and, beside it, root's own files.
  void MakeBase(const fs::path& base) {
    // One area and one download of FOO.ZIP: a normal counting run turns kList into kCounted.
    WriteFile(base / "board/c/MAX/AREAS.CTL",
              Crlf({"Area 1", "        Download        C:\\FILES\\ARC\\", "End Area"}));
    WriteFile(base / "board/c/MAX/MAX.LOG", Crlf({Download("C:\\FILES\\ARC\\FOO.ZIP")}));
    WriteFile(base / kArc / "FILES.BBS", kList);
    // Every file and directory under board/ goes to the board user; the iterator leaves out its
    // starting directory, hence the separate call after it.
    for (auto it = fs::recursive_directory_iterator(base / "board");
         it != fs::recursive_directory_iterator(); ++it)
      GiveToBoardUser(it->path());
    GiveToBoardUser(base / "board");
    // Root's own files: only their owner can enter the secret directory or read private.txt, and
    // the marker SECRET appears only in private.txt.
    WriteFile(base / "outside/secret/FILES.BBS", Crlf({"X.ZIP        <  1>root's"}));
    fs::permissions(base / "outside/secret", fs::perms::owner_all);
    WriteFile(base / "outside/private.txt", Crlf({"SECRET.ZIP   <999>root's own secret"}));
    fs::permissions(base / "outside/private.txt", fs::perms::owner_read | fs::perms::owner_write);
    WriteFile(base / "outside/home/files.bbs", Crlf({"NOTES.TXT    root's notes"}));
    WriteFile(base / "outside/notes.txt", "a user's notes");
  }
};

// Whether `dir` holds a temporary of ours that a run left behind (the rows' own planted files,
// a running process's and a second name of a file outside, are none).
bool LeftoverIn(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    const auto parts = ParseTemporaryName(entry.path().filename().string());
    // A hard link count above 1 means the name is a second name of another file, and run 1 marks a
    // planted name; neither counts as a leftover.
    if (parts && parts->run != 1 && fs::hard_link_count(entry.path()) == 1) return true;
  }
  return false;
}

TEST_F(E2eHostileBoardTest, NothingOutsideTheBoardChanges) {
  if (::geteuid() != 0) GTEST_SKIP() << "the hostile boards are run as root";
  if (BoardUser() < 0) GTEST_SKIP() << "no second user: useradd is missing or failed";
  // Forks a child that exits at once and reaps it, so the pid names a process that has ended.
  const std::string dead_pid = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return std::to_string(child);
  }();
  const std::vector<std::string> user_temporaries = {".notes.tik-2024", ".FILES.BBS.tik-123",
                                                     ".FILES.BBS.tik-1" + std::string(kTag)};
  const Hostile rows[] = {
      {"a user file shaped like our temporaries",
       false,
       [&](const fs::path& base) {
         for (const std::string& name : user_temporaries) {
           WriteFile(base / kArc / name, "a user's");
           GiveToBoardUser(base / kArc / name);
         }
         // Our name form exactly, of a process gone, but a second name of a file outside.
         fs::create_hard_link(base / "outside/notes.txt",
                              base / kArc / (".FILES.BBS.tik-" + dead_pid + kTag));
       },
       {kTiklog, "C:\\MAX\\MAX.LOG", "0"},
       "board/c",
       0,
       [&](const fs::path& base, const ChildResult&) {
         for (const std::string& name : user_temporaries)
           EXPECT_EQ(ReadFile(base / kArc / name), "a user's") << name;
         // The hard link stays, so notes.txt keeps its bytes through the run.
         EXPECT_TRUE(fs::exists(base / kArc / (".FILES.BBS.tik-" + dead_pid + kTag)));
         EXPECT_EQ(ReadFile(base / kArc / "FILES.BBS"), kCounted);
       }},
      {"a link to a root-only directory",
       false,
       [](const fs::path& base) {
         // The link is owned by the board user, and the log then sends a download through it into
         // the root-only directory.
         fs::create_directory_symlink(base / "outside/secret", base / "board/c/FILES/EVIL");
         GiveToBoardUser(base / "board/c/FILES/EVIL");
         WriteFile(base / "board/c/MAX/MAX.LOG", Crlf({Download("C:\\FILES\\EVIL\\X.ZIP")}));
       },
       {kTiklog, "C:\\MAX\\MAX.LOG", "0"},
       "board/c",
       0,
       [](const fs::path&, const ChildResult& run) {
         // The console treats the linked directory as absent, and standard error names the link's
         // owner.
         EXPECT_EQ(run.output,
                   kTiklogBanner + Crlf({"Directory path C:\\FILES\\EVIL\\ does not exist"}));
         EXPECT_NE(run.errors.find("EVIL is a link of user"), std::string::npos) << run.errors;
       }},
      {"FILES.BBS as a link to a private file, for tiktop",
       false,
       [](const fs::path& base) {
         fs::remove(base / kArc / "FILES.BBS");
         // tiktop would read private.txt through this link; the bulletin must still be written but
         // hold no SECRET line.
         fs::create_symlink(base / "outside/private.txt", base / kArc / "FILES.BBS");
         GiveToBoardUser(base / kArc / "FILES.BBS");
       },
       {kTiktop, "C:\\MAX", "C:\\MAX\\TOP.BBS"},
       "board/c",
       0,
       [](const fs::path& base, const ChildResult& run) {
         const std::string bulletin = ReadFile(base / "board/c/MAX/TOP.BBS");
         EXPECT_NE(bulletin, "");
         EXPECT_EQ(bulletin.find("SECRET"), std::string::npos) << bulletin;
         EXPECT_NE(run.errors.find("FILES.BBS is a link of user"), std::string::npos) << run.errors;
       }},
      {"a relative name with the current directory on no drive",
       false,
       [](const fs::path& base) {
         // A download with no drive, run from outside/home, which holds a files.bbs of its own;
         // the program must refuse and say how to map the board.
         WriteFile(base / "board/c/MAX/MAX.LOG", Crlf({Download("NOTES.TXT")}));
       },
       {kTiklog, "C:\\MAX\\MAX.LOG", "0"},
       "outside/home",
       0,
       [](const fs::path&, const ChildResult& run) {
         EXPECT_NE(run.errors.find("map the board's root with TIK_DRIVE_X and start the run "
                                   "inside it"),
                   std::string::npos)
             << run.errors;
       }},
      {"the ACL list",
       true,
       [](const fs::path& base) {
         const std::string list = (base / kArc / "FILES.BBS").string();
         // Grants uid 1 read and write through an ACL, so the run must carry the ACL over to the
         // rewritten list.
         ASSERT_EQ(std::system(("setfacl -m u:1:rw '" + list + "'").c_str()), 0);
         // A user attribute where the file system keeps them.
         (void)::setxattr(list.c_str(), "user.tik.note", "kept", 4, 0);
       },
       {kTiklog, "C:\\MAX\\MAX.LOG", "0"},
       "board/c",
       0,
       {},
       false},
      {"the set-id list",
       false,
       [](const fs::path& base) {
         // 06664 is rw-rw-r-- plus set-user-id and set-group-id; the rewritten list must drop both
         // bits and keep its owner.
         ASSERT_EQ(::chmod((base / kArc / "FILES.BBS").c_str(), 06664), 0);
       },
       {kTiklog, "C:\\MAX\\MAX.LOG", "0"},
       "board/c",
       0,
       [](const fs::path& base, const ChildResult&) {
         struct stat st {};
         ASSERT_EQ(::stat((base / kArc / "FILES.BBS").c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 07777, 0664u);
         EXPECT_EQ(st.st_uid, static_cast<uid_t>(BoardUser()));
         EXPECT_EQ(ReadFile(base / kArc / "FILES.BBS"), kCounted);
       }},
      {"a pipe nobody reads, with a SIGTERM",
       false,
       [](const fs::path& base) {
         // 4000 download lines make more console output than an unread pipe holds, so the run
         // blocks writing until the SIGTERM.
         std::vector<std::string> lines(4000, Download("C:\\FILES\\ARC\\FOO.ZIP"));
         std::string log;
         for (const std::string& line : lines) log += line + "\r\n";
         WriteFile(base / "board/c/MAX/MAX.LOG", log);
       },
       {kTiklog, "C:\\MAX\\MAX.LOG", "0"},
       "board/c",
       255,
       [](const fs::path& base, const ChildResult&) {
         // Whole: the old list or a new one, never half; and the lock let go.
         const std::string list = ReadFile(base / kArc / "FILES.BBS");
         // Either form of the list starts with FOO.ZIP's count field and keeps BAR.ZIP's line
         // whole.
         EXPECT_EQ(list.rfind("FOO.ZIP      <", 0), 0u) << list;
         EXPECT_NE(list.find("\r\nBAR.ZIP      Other file\r\n"), std::string::npos) << list;
         // A second run on a fresh log must finish without waiting, which shows the stopped run
         // released its lock.
         WriteFile(base / "board/c/MAX/ONE.LOG", Crlf({Download("C:\\FILES\\ARC\\FOO.ZIP")}));
         const ChildResult next =
             RunChild({kTiklog, "C:\\MAX\\ONE.LOG", "0"},
                      Job({"TIK_DRIVE_C=" + (base / "board/c").string()}, base / "board/c"));
         EXPECT_EQ(next.exit_code, 0);
         EXPECT_EQ(next.errors.find("wait"), std::string::npos) << next.errors;
       },
       true},
      {"tiktop given a list as its output",
       false,
       [](const fs::path&) {},
       {kTiktop, "C:\\MAX", "C:\\FILES\\ARC\\FILES.BBS"},
       "board/c",
       5,
       [](const fs::path& base, const ChildResult& run) {
         // Writing the bulletin onto a list must fail with runtime error 5 and leave the list
         // untouched.
         EXPECT_EQ(ReadFile(base / kArc / "FILES.BBS"), kList);
         EXPECT_NE(run.output.find("Runtime error 005 at "), std::string::npos) << run.output;
       }},
  };
  // Counts only the rows that run, naming each row's own base directory under the scratch root.
  int n = 0;
  for (const Hostile& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.needs_acl && !HaveSetfacl()) {
      // GTEST_SKIP would end the whole test, so a row without setfacl is only reported and passed
      // over.
      std::cout << "[  SKIPPED ] " << row.what << ": setfacl is missing (package acl)\n";
      continue;
    }
    const fs::path base = root() / std::to_string(++n);
    MakeBase(base);
    row.plant(base);
    // Taken after planting, so only changes the run makes to outside/ show up as differences.
    const Tree outside = Snapshot(base / "outside");
    const fs::path list = base / kArc / "FILES.BBS";
    // Captured before the run and compared only for rows that need an ACL.
    const std::string acl_before = Attribute(list, "system.posix_acl_access");
    const std::string note_before = Attribute(list, "user.tik.note");
    struct stat before {};
    ::lstat(list.c_str(), &before);

    // Drive C maps to board/c, and the run starts in the row's directory.
    ChildOptions options = Job({"TIK_DRIVE_C=" + (base / "board/c").string()}, base / row.cwd);
    ChildResult run;
    if (row.stuck_console) {
      ChildProcess child(row.args, options);
      // Two seconds give the run time to fill the pipe and block before the stop request.
      std::this_thread::sleep_for(std::chrono::seconds(2));
      child.Signal(SIGTERM);
      EXPECT_TRUE(child.EndsWithoutReading(std::chrono::seconds(10)))
          << "still running after a stop request";
      run.exit_code = child.Wait();
      run.output = child.output();
      run.errors = child.errors();
    } else {
      run = RunChild(row.args, options);
    }

    EXPECT_EQ(run.exit_code, row.exit_code) << run.output << run.errors;
    // Nothing under outside/ may differ by a byte.
    EXPECT_EQ(Differences(Snapshot(base / "outside"), outside), "");
    EXPECT_EQ(ReadFile(base / "outside/notes.txt"), "a user's notes");
    EXPECT_FALSE(LeftoverIn(base / kArc));
    if (row.needs_acl) {
      struct stat after {};
      ASSERT_EQ(::lstat(list.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
      // An ACL must have been planted; without one the equality below would hold trivially.
      EXPECT_NE(acl_before, "none");
      EXPECT_EQ(Attribute(list, "system.posix_acl_access"), acl_before);
      EXPECT_EQ(Attribute(list, "user.tik.note"), note_before);
      EXPECT_EQ(ReadFile(list), kCounted);
    }
    // Rows with an empty check rely on the loop's checks alone.
    if (row.check) row.check(base, run);
  }
}

}  // namespace
}  // namespace tik::e2e
