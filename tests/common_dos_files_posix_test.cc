// The DOS file services on the host, run on a scratch board in the temporary directory: letter
// case, the read-only attribute, links that never replace, symbolic links, error codes, the
// directory listing cache and the attributes a re-created list keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/dos/dos_files_posix.h"
#include "common/dos/state_disk.h"
#include "common/dos/temporary_name.h"

namespace tik {
namespace {

namespace fs = std::filesystem;

class PosixDosFilesTest : public ::testing::Test {
 public:
  void SetUp() override {
    std::string scratch = (fs::temp_directory_path() / "tik-posix-XXXXXX").string();
    ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
    root_ = scratch;
    fs::create_directories(root_ + "/d/upload");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Drive D of the board is the scratch directory's "d".
  PosixDosFiles Disk(Diagnostics& diagnostics = NoDiagnostics()) {
    return PosixDosFiles(
        [root = root_](char letter) { return root + "/" + static_cast<char>(letter - 'A' + 'a'); },
        diagnostics);
  }

  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }

  // A fresh host file, whatever stood under its name before.
  void Put(const std::string& relative, const std::string& content, mode_t mode = 0644) {
    fs::remove(Host(relative));
    std::ofstream(Host(relative), std::ios::binary) << content;
    ASSERT_EQ(::chmod(Host(relative).c_str(), mode), 0);
  }

  std::string Get(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // The host spellings in a directory, sorted.
  std::vector<std::string> Entries(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Host(relative)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The whole content of the DOS file `name`, read through `disk`; "" when it cannot be opened.
  static std::string ReadThrough(DosFiles& disk, const std::string& name) {
    DosResult<FileHandle> file = disk.OpenRead(name);
    if (!file.ok()) return "";
    std::string content;
    char buffer[256];
    for (;;) {
      DosResult<std::size_t> got = disk.Read(file.value, buffer, sizeof buffer);
      if (!got.ok() || got.value == 0) break;
      content.append(buffer, got.value);
    }
    disk.Close(file.value);
    return content;
  }

  static void WriteThrough(DosFiles& disk, const std::string& name, const std::string& content) {
    DosResult<FileHandle> file = disk.Create(name);
    ASSERT_TRUE(file.ok()) << name << ": " << file.error;
    EXPECT_EQ(disk.Write(file.value, content.data(), content.size()).error, kOk);
    EXPECT_EQ(disk.Close(file.value).error, kOk);
  }

  struct stat NewListAfterCopy(const std::string& from);

  std::string root_;
};

TEST_F(PosixDosFilesTest, LookupIgnoresCaseWithExactCaseFirst) {
  Put("d/upload/files.bbs", "lower");
  Put("d/upload/FILES.BBS", "upper");
  Put("d/upload/Mixed.Txt", "mixed");
  fs::create_directories(Host("d/MaxFiles"));
  Put("d/MaxFiles/Util.Zip", "util");
  struct Case {
    const char* name;
    const char* want;  // "" when the file is not found
  };
  const Case cases[] = {
      {"D:\\UPLOAD\\FILES.BBS", "upper"},  // both spellings exist: the exact one wins
      {"D:\\UPLOAD\\files.bbs", "lower"},  // and the other exact one
      {"d:\\Upload\\FILES.BBS", "upper"},  // a directory in another case
      {"D:\\UPLOAD\\MIXED.TXT", "mixed"},  // neither upper nor lower case on the host
      {"D:\\upload\\mixed.txt", "mixed"},  // asked in lower case
      {"D:\\UPLOAD\\Mixed.Txt", "mixed"},  // asked in the host's case
      {"D:\\MAXFILES\\UTIL.ZIP", "util"},  // a mixed-case directory on the way
      {"d:\\maxfiles\\util.zip", "util"},  // the same in lower case
      {"D:\\UPLOAD\\MIXED.TX", ""},        // whole names only: a shorter one
      {"D:\\UPLOAD\\MIXED.TXT2", ""},      // and a longer one
  };
  // Each name once on a fresh disk, then all of them through one disk whose listings are kept.
  for (bool shared : {false, true}) {
    PosixDosFiles shared_disk = Disk();
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (shared ? " (listings kept)" : ""));
      PosixDosFiles fresh_disk = Disk();
      PosixDosFiles& disk = shared ? shared_disk : fresh_disk;
      EXPECT_EQ(ReadThrough(disk, c.name), c.want);
      EXPECT_EQ(disk.Exists(c.name), *c.want != '\0');
    }
  }
}

TEST_F(PosixDosFilesTest, SpellingChosenDoesNotDependOnEarlierLookups) {
  // Two host spellings of one name, neither of them the one asked for: every lookup in a run
  // must land on the same file, whether or not the directory was listed in between.
  Put("d/upload/Files.Bbs", "mixed");
  Put("d/upload/files.bbs", "lower");
  PosixDosFiles disk = Disk();
  const std::string first = ReadThrough(disk, "D:\\UPLOAD\\FILES.BBS");
  EXPECT_FALSE(disk.Exists("D:\\UPLOAD\\FILES.BAK"));  // lists the directory
  EXPECT_EQ(ReadThrough(disk, "D:\\UPLOAD\\FILES.BBS"), first);
  PosixDosFiles next_run = Disk();
  EXPECT_EQ(ReadThrough(next_run, "D:\\UPLOAD\\FILES.BBS"), first);
}

TEST_F(PosixDosFilesTest, NewFileTakesSpellingGiven) {
  PosixDosFiles disk = Disk();
  EXPECT_FALSE(disk.Exists("D:\\UPLOAD\\NewFile.Txt"));  // the listing is read here
  WriteThrough(disk, "D:\\UPLOAD\\NewFile.Txt", "one");
  EXPECT_EQ(Entries("d/upload"), (std::vector<std::string>{"NewFile.Txt"}));
  // Later names for it find the new file, never a second spelling.
  EXPECT_TRUE(disk.Exists("D:\\UPLOAD\\NEWFILE.TXT"));
  WriteThrough(disk, "D:\\UPLOAD\\NEWFILE.TXT", "two");
  EXPECT_EQ(Entries("d/upload"), (std::vector<std::string>{"NewFile.Txt"}));
  EXPECT_EQ(Get("d/upload/NewFile.Txt"), "two");
}

// Each step of a rewrite on a list the host spells in lower case, with a FILES.BAK lookup in
// between that lists the directory: the list keeps its spelling, and nothing else stays.
TEST_F(PosixDosFilesTest, RewrittenListKeepsHostSpelling) {
  Put("d/upload/files.bbs", "old");
  PosixDosFiles disk = Disk();
  // Prove the directory, write the new list, keep the old list as FILES.BAK, replace the list,
  // drop the backup.
  WriteThrough(disk, "D:\\UPLOAD\\FILES.BAK", "");
  ASSERT_EQ(disk.Erase("D:\\UPLOAD\\FILES.BAK").error, kOk);
  ASSERT_EQ(ReadThrough(disk, "D:\\UPLOAD\\FILES.BBS"), "old");
  DosResult<TemporaryFile> made = disk.CreateTemporaryFor("D:\\UPLOAD\\FILES.BBS");
  ASSERT_TRUE(made.ok()) << made.error;
  EXPECT_EQ(disk.Write(made.value.file, "new", 3).error, kOk);
  EXPECT_EQ(disk.Close(made.value.file).error, kOk);
  ASSERT_EQ(disk.Link("D:\\UPLOAD\\FILES.BBS", "D:\\UPLOAD\\FILES.BAK").error, kOk);
  ASSERT_EQ(disk.ReplaceWith(made.value.name, "D:\\UPLOAD\\FILES.BBS").error, kOk);
  EXPECT_EQ(Entries("d/upload"), (std::vector<std::string>{"FILES.BAK", "files.bbs"}));
  ASSERT_EQ(disk.Erase("D:\\UPLOAD\\FILES.BAK").error, kOk);
  EXPECT_EQ(Entries("d/upload"), (std::vector<std::string>{"files.bbs"}));
  EXPECT_EQ(Get("d/upload/files.bbs"), "new");
  EXPECT_EQ(ReadThrough(disk, "D:\\UPLOAD\\FILES.BBS"), "new");
}

TEST_F(PosixDosFilesTest, LinkNeverReplacesExistingName) {
  for (const char* existing : {"FILES.BAK", "files.bak", "Files.Bak"}) {
    SCOPED_TRACE(existing);
    fs::remove_all(Host("d/upload"));
    fs::create_directories(Host("d/upload"));
    Put("d/upload/FILES.BBS", "list");
    Put(std::string("d/upload/") + existing, "backup");
    PosixDosFiles disk = Disk();
    EXPECT_EQ(disk.Link("D:\\UPLOAD\\FILES.BBS", "D:\\UPLOAD\\FILES.BAK").error, kAccessDenied);
    EXPECT_EQ(Get("d/upload/FILES.BBS"), "list");
    EXPECT_EQ(Get(std::string("d/upload/") + existing), "backup");
    EXPECT_EQ(Entries("d/upload").size(), 2u);
  }
  // A directory in the way is an existing name too.
  fs::create_directories(Host("d/upload/FILES.OLD"));
  PosixDosFiles disk = Disk();
  EXPECT_EQ(disk.Link("D:\\UPLOAD\\FILES.BBS", "D:\\UPLOAD\\FILES.OLD").error, kAccessDenied);
  EXPECT_EQ(Get("d/upload/FILES.BBS"), "list");
}

// Once a directory is listed, a name the listing lacks is absent without a look at the disk. A
// file another program put there since (the board's upload, a sysop's copy) must still be
// neither written through nor replaced: the exclusive create and link catch it.
TEST_F(PosixDosFilesTest, FileArrivedSinceTheListingIsNeverReplaced) {
  Put("d/upload/files.bbs", "list");
  PosixDosFiles disk = Disk();
  // The lower-case list is found through the listing of the directory.
  ASSERT_EQ(ReadThrough(disk, "D:\\UPLOAD\\FILES.BBS"), "list");
  ASSERT_FALSE(disk.Exists("D:\\UPLOAD\\FILES.BAK"));

  // A late arrival is not yet seen as there...
  Put("d/upload/FILES.BAK", "late");
  Put("d/upload/FILES.OLD", "late");
  EXPECT_FALSE(disk.Exists("D:\\UPLOAD\\FILES.OLD"));
  // ...but a link to its name fails as for any name taken, leaving it as it was.
  EXPECT_EQ(disk.Link("D:\\UPLOAD\\FILES.BBS", "D:\\UPLOAD\\FILES.OLD").error, kAccessDenied);
  EXPECT_EQ(disk.Link("D:\\UPLOAD\\FILES.BBS", "D:\\UPLOAD\\FILES.BAK").error, kAccessDenied);
  EXPECT_EQ(Get("d/upload/FILES.BAK"), "late");
  EXPECT_EQ(Get("d/upload/FILES.OLD"), "late");
  EXPECT_EQ(Get("d/upload/files.bbs"), "list");

  // A create over it looks again: the name is removed and a new file made, as for a file that
  // was there all along, and a hard link of it elsewhere keeps the old bytes.
  ASSERT_EQ(::link(Host("d/upload/FILES.BAK").c_str(), Host("d/other").c_str()), 0);
  WriteThrough(disk, "D:\\UPLOAD\\FILES.BAK", "new");
  EXPECT_EQ(Get("d/upload/FILES.BAK"), "new");
  EXPECT_EQ(Get("d/other"), "late");
  EXPECT_EQ(Entries("d/upload"), (std::vector<std::string>{"FILES.BAK", "FILES.OLD", "files.bbs"}));
  EXPECT_TRUE(disk.Exists("D:\\UPLOAD\\FILES.OLD"));
}

TEST_F(PosixDosFilesTest, DirectoryIsNoFile) {
  fs::create_directories(Host("d/upload/FILES.BBS"));
  PosixDosFiles disk = Disk();
  EXPECT_EQ(disk.OpenRead("D:\\UPLOAD\\FILES.BBS").error, kAccessDenied);
  EXPECT_EQ(disk.OpenRead("D:\\UPLOAD").error, kAccessDenied);
  EXPECT_EQ(disk.Create("D:\\UPLOAD\\FILES.BBS").error, kAccessDenied);
  EXPECT_EQ(disk.Erase("D:\\UPLOAD\\FILES.BBS").error, kAccessDenied);
  EXPECT_TRUE(disk.Exists("D:\\UPLOAD\\FILES.BBS"));  // directories count as entries
  EXPECT_TRUE(fs::is_directory(Host("d/upload/FILES.BBS")));
}

TEST_F(PosixDosFilesTest, CreateReplacesSymbolicLinkNotItsTarget) {
  struct Case {
    const char* name;
    std::function<void(PosixDosFilesTest&)> make_target;
    std::function<void(PosixDosFilesTest&)> check_target;
  };
  const Case cases[] = {
      {"LinkToFile", [](PosixDosFilesTest& t) { t.Put("target", "secret"); },
       [](PosixDosFilesTest& t) { EXPECT_EQ(t.Get("target"), "secret"); }},
      {"LinkToReadOnlyFile", [](PosixDosFilesTest& t) { t.Put("target", "secret", 0444); },
       [](PosixDosFilesTest& t) { EXPECT_EQ(t.Get("target"), "secret"); }},
      {"DanglingLink", [](PosixDosFilesTest&) {},
       [](PosixDosFilesTest& t) { EXPECT_FALSE(fs::exists(t.Host("target"))); }},
      {"LinkToDirectory", [](PosixDosFilesTest& t) { fs::create_directories(t.Host("target")); },
       [](PosixDosFilesTest& t) { EXPECT_TRUE(fs::is_empty(t.Host("target"))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Host("target"));
    fs::remove(Host("d/upload/FILES.BAK"));
    c.make_target(*this);
    fs::create_symlink(Host("target"), Host("d/upload/FILES.BAK"));
    PosixDosFiles disk = Disk();
    WriteThrough(disk, "D:\\UPLOAD\\FILES.BAK", "new");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Host("d/upload/FILES.BAK"))));
    EXPECT_EQ(Get("d/upload/FILES.BAK"), "new");
    c.check_target(*this);
  }
}

// A hard link is a file with two names: creating over one of them must leave the other's bytes.
TEST_F(PosixDosFilesTest, CreateReplacesHardLinkNotItsOtherName) {
  struct Case {
    const char* name;
    const char* other;  // the other name of FILES.BAK's file
  };
  const Case cases[] = {
      {"LinkToFileOutsideTheBoard", "target"},
      {"LinkToTheList", "d/upload/FILES.BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Host("d/upload/FILES.BAK"));
    Put(c.other, "precious");
    fs::create_hard_link(Host(c.other), Host("d/upload/FILES.BAK"));
    PosixDosFiles disk = Disk();
    WriteThrough(disk, "D:\\UPLOAD\\FILES.BAK", "new");
    EXPECT_EQ(Get("d/upload/FILES.BAK"), "new");
    EXPECT_EQ(Get(c.other), "precious");
  }
}

// The old list is read as it was when it was opened: what was appended later is not read, and a
// list cut under the reader is a read error, never a short list.
TEST_F(PosixDosFilesTest, ReadSeesTheFileAsItWasWhenOpened) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> change;
    std::string rest;  // read after the change
    int error;         // of the read after the rest
  };
  const Case cases[] = {
      {"appended to", [](const std::string& path) { std::ofstream(path, std::ios::app) << "ABC"; },
       "456789", kOk},
      {"cut short", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 6), 0); },
       "45", kReadError},
      {"emptied", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }, "",
       kReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("d/upload/FILES.BBS", "0123456789");
    PosixDosFiles disk = Disk();
    DosResult<FileHandle> file = disk.OpenRead("D:\\UPLOAD\\FILES.BBS");
    ASSERT_TRUE(file.ok());
    char buffer[64];
    DosResult<std::size_t> got = disk.Read(file.value, buffer, 4);
    ASSERT_EQ(std::string(buffer, got.value), "0123");
    c.change(Host("d/upload/FILES.BBS"));
    std::string rest;
    for (;;) {
      got = disk.Read(file.value, buffer, sizeof buffer);
      if (!got.ok() || got.value == 0) break;
      rest.append(buffer, got.value);
    }
    EXPECT_EQ(rest, c.rest);
    EXPECT_EQ(got.error, c.error);
    EXPECT_EQ(disk.Close(file.value).error, kOk);
  }
}

TEST_F(PosixDosFilesTest, DirectoryLockKeepsOtherRunsOut) {
  Put("d/upload/FILES.BBS", "list");
  PosixDosFiles first = Disk();
  PosixDosFiles second = Disk();
  DosResult<FileHandle> held = first.LockDirectoryOf("D:\\UPLOAD\\FILES.BBS", false);
  ASSERT_TRUE(held.ok()) << held.error;
  // Another spelling of the same directory is the same directory.
  EXPECT_EQ(second.LockDirectoryOf("d:\\Upload\\files.bak", false).error, kLockViolation);
  EXPECT_EQ(second.LockDirectoryOf("D:\\NONE\\FILES.BBS", false).error, kPathNotFound);
  // A wait comes back to its caller now and then, so that a stop asked for just before it began
  // is not missed for as long as the other run holds the lock.
  EXPECT_EQ(second.LockDirectoryOf("D:\\UPLOAD\\FILES.BBS", true).error, kLockViolation);
  first.UnlockDirectory(held.value);
  DosResult<FileHandle> next = second.LockDirectoryOf("D:\\UPLOAD\\FILES.BBS", true);
  ASSERT_TRUE(next.ok()) << next.error;
  second.UnlockDirectory(next.value);
  // The lock is the directory's own: no file appears beside the list.
  EXPECT_EQ(Entries("d/upload"), (std::vector<std::string>{"FILES.BBS"}));
}

// The id of a process that has ended.
unsigned long EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return static_cast<unsigned long>(child);
}

TEST_F(PosixDosFilesTest, LockRemovesWhatKilledRunsLeftAndNothingElse) {
  const std::string gone = std::to_string(EndedProcess());
  const std::string running = std::to_string(::getppid());
  const std::string tag = "-0123456789abcdef";
  const std::vector<std::string> leftovers = {".FILES.BBS.tik-" + gone + tag,
                                              ".files.bbs.tik-" + gone + tag,
                                              ".FILES.BAK.tik-" + gone + tag};
  // A user's files that merely look alike, the old form among them; a list a running process is
  // writing; a temporary of a file no list is (a bulletin, swept only by the program writing it);
  // what is no plain file of one name.
  std::vector<std::string> kept = {
      "FILES.BBS",
      ".FILES.BBS.tik-4242",
      ".notes.tik-2024",
      ".FILES.BBS.tik-" + gone + "-0123456789ABCDEF",
      ".FILES.BBS.tik-" + gone + tag + ".old",
      ".FILES.BBS.tik-" + running + tag,
      ".BULLETIN.BBS.tik-" + gone + tag,
      ".FILES.BAK.tik-" + gone + "-1111111111111111",  // a directory
      ".FILES.BBS.tik-" + gone + "-2222222222222222",  // a link
      ".FILES.BBS.tik-" + gone + "-3333333333333333",  // a second name of a user's file
      "user.txt"};
  for (const std::string& name : leftovers) Put("d/upload/" + name, "cut list");
  Put("d/upload/user.txt", "a user's");
  for (const std::string& name : kept) {
    if (name == "user.txt") continue;
    if (name.find("-1111") != std::string::npos) {
      fs::create_directory(Host("d/upload/" + name));
    } else if (name.find("-2222") != std::string::npos) {
      fs::create_symlink(Host("d/upload/FILES.BBS"), Host("d/upload/" + name));
    } else if (name.find("-3333") != std::string::npos) {
      fs::create_hard_link(Host("d/upload/user.txt"), Host("d/upload/" + name));
    } else {
      Put("d/upload/" + name, "kept");
    }
  }
  CapturedDiagnostics told;
  PosixDosFiles disk = Disk(told);
  DosResult<FileHandle> lock = disk.LockDirectoryOf("D:\\UPLOAD\\FILES.BBS", false);
  ASSERT_TRUE(lock.ok());
  disk.UnlockDirectory(lock.value);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Entries("d/upload"), kept);
  // One line for each removal, naming it.
  ASSERT_EQ(told.lines().size(), leftovers.size());
  for (const std::string& name : leftovers) {
    EXPECT_EQ(std::count_if(told.lines().begin(), told.lines().end(),
                            [&](const std::string& line) {
                              return line.find("/" + name + ",") != std::string::npos;
                            }),
              1)
        << name;
  }
}

// A bulletin's leftover is swept by the program that writes that bulletin, before its first new
// one; a list's never is there.
TEST_F(PosixDosFilesTest, NewTemporaryRemovesItsOwnFilesLeftovers) {
  const std::string gone = std::to_string(EndedProcess());
  const std::string tag = "-0123456789abcdef";
  Put("d/upload/.BULLETIN.BBS.tik-" + gone + tag, "cut bulletin");
  Put("d/upload/.OTHER.BBS.tik-" + gone + tag, "another's");
  Put("d/upload/.FILES.BBS.tik-" + gone + tag, "a list's");
  PosixDosFiles disk = Disk();
  DosResult<TemporaryFile> made = disk.CreateTemporaryFor("D:\\UPLOAD\\BULLETIN.BBS");
  ASSERT_TRUE(made.ok());
  disk.Close(made.value.file);
  disk.Remove(made.value.name);
  EXPECT_EQ(Entries("d/upload"), (std::vector<std::string>{".FILES.BBS.tik-" + gone + tag,
                                                           ".OTHER.BBS.tik-" + gone + tag}));
}

TEST_F(PosixDosFilesTest, NewTemporaryTagsDoNotRepeat) {
  // Tags come from the kernel a batch at a time: every batch is a fresh draw.
  std::vector<std::uint64_t> tags;
  for (int i = 0; i < 200; ++i) tags.push_back(NewTemporaryTag());
  std::sort(tags.begin(), tags.end());
  EXPECT_EQ(std::adjacent_find(tags.begin(), tags.end()), tags.end());
}

TEST_F(PosixDosFilesTest, JournalKeptOpenFollowsItsName) {
  // The host's state disk keeps a journal open from one record to the next: a journal removed
  // (or another one written between two records) must be made again, never written unseen.
  StateDisk& disk = HostStateDisk();
  const std::string journal = root_ + "/d/journal";
  const std::string other = root_ + "/d/other";
  ASSERT_TRUE(disk.Append(journal, "a\n").ok());
  ASSERT_TRUE(disk.Append(journal, "b\n").ok());
  EXPECT_EQ(Get("d/journal"), "a\nb\n");
  ASSERT_TRUE(disk.Append(other, "x\n").ok());
  ASSERT_TRUE(disk.Append(journal, "c\n").ok());
  EXPECT_EQ(Get("d/journal"), "a\nb\nc\n");
  ASSERT_TRUE(disk.Remove(journal).ok());
  ASSERT_TRUE(disk.Append(journal, "d\n").ok());
  EXPECT_EQ(Get("d/journal"), "d\n");
  ASSERT_TRUE(disk.Replace(journal, "state\n", nullptr).ok());
  ASSERT_TRUE(disk.Append(journal, "e\n").ok());
  EXPECT_EQ(Get("d/journal"), "state\ne\n");
  EXPECT_EQ(Get("d/other"), "x\n");
  // A run lets its journal go with the state's lock: a journal removed behind the disk's back
  // after that (by the next run, or a test's new board at the same place) is made again.
  std::string reason;
  const DosResult<FileHandle> state = disk.OpenState(root_ + "/d/state", true, reason);
  ASSERT_TRUE(state.ok()) << reason;
  ASSERT_EQ(disk.LockState(state.value, false), kOk);
  disk.CloseState(state.value);
  fs::remove(Host("d/journal"));
  ASSERT_TRUE(disk.Append(journal, "f\n").ok());
  EXPECT_EQ(Get("d/journal"), "f\n");
  ASSERT_TRUE(disk.Remove(journal).ok());
  ASSERT_TRUE(disk.Remove(other).ok());
}

TEST_F(PosixDosFilesTest, NewListTakesTheOldOnesNameInOneStep) {
  Put("d/upload/files.bbs", "old");
  fs::create_directories(Host("d/upload/FILES.DIR"));
  PosixDosFiles disk = Disk();
  DosResult<TemporaryFile> made = disk.CreateTemporaryFor("D:\\UPLOAD\\FILES.BBS");
  ASSERT_TRUE(made.ok()) << made.error;
  const std::string leaf = fs::path(made.value.name).filename().string();
  EXPECT_EQ(leaf.rfind(".FILES.BBS.tik-" + std::to_string(::getpid()) + "-", 0), 0u) << leaf;
  EXPECT_TRUE(IsTemporaryName(leaf)) << leaf;
  // Private until it is the list: another user reads nothing of it while it is written.
  struct stat made_st {};
  ASSERT_EQ(::fstat(made.value.file, &made_st), 0);
  EXPECT_EQ(made_st.st_mode & 07777, 0600u);
  EXPECT_EQ(fs::path(made.value.name).parent_path(), fs::path(Host("d/upload")));
  EXPECT_EQ(disk.Write(made.value.file, "new", 3).error, kOk);
  EXPECT_EQ(disk.Close(made.value.file).error, kOk);
  EXPECT_EQ(disk.ReplaceWith(made.value.name, "D:\\UPLOAD\\FILES.DIR").error, kAccessDenied);
  ASSERT_EQ(disk.ReplaceWith(made.value.name, "D:\\UPLOAD\\FILES.BBS").error, kOk);
  // The list keeps its host spelling, and nothing is left beside it.
  EXPECT_EQ(Entries("d/upload"), (std::vector<std::string>{"FILES.DIR", "files.bbs"}));
  EXPECT_EQ(Get("d/upload/files.bbs"), "new");

  // A new list that is not to be used goes, read-only or not.
  made = disk.CreateTemporaryFor("D:\\UPLOAD\\FILES.BBS");
  ASSERT_TRUE(made.ok());
  ASSERT_EQ(::fchmod(made.value.file, 0444), 0);
  EXPECT_EQ(disk.Close(made.value.file).error, kOk);
  EXPECT_EQ(disk.Remove(made.value.name).error, kOk);
  EXPECT_EQ(Entries("d/upload"), (std::vector<std::string>{"FILES.DIR", "files.bbs"}));
}

TEST_F(PosixDosFilesTest, LinkGivesTheOldListASecondName) {
  Put("d/upload/files.bbs", "old", 0444);
  PosixDosFiles disk = Disk();
  ASSERT_EQ(disk.Link("D:\\UPLOAD\\FILES.BBS", "D:\\UPLOAD\\FILES.BAK").error, kOk);
  EXPECT_EQ(fs::hard_link_count(Host("d/upload/FILES.BAK")), 2u);
  EXPECT_EQ(Get("d/upload/FILES.BAK"), "old");
  // Never over an existing name.
  EXPECT_EQ(disk.Link("D:\\UPLOAD\\FILES.BBS", "D:\\UPLOAD\\files.bak").error, kAccessDenied);
  EXPECT_EQ(disk.Link("D:\\UPLOAD\\NONE.BBS", "D:\\UPLOAD\\NONE.BAK").error, kFileNotFound);
  // Taken back whatever its attributes; the list keeps its bytes.
  EXPECT_EQ(disk.Remove("D:\\UPLOAD\\FILES.BAK").error, kOk);
  EXPECT_EQ(disk.Remove("D:\\UPLOAD\\FILES.BAK").error, kFileNotFound);
  EXPECT_EQ(Entries("d/upload"), (std::vector<std::string>{"files.bbs"}));
  EXPECT_EQ(Get("d/upload/files.bbs"), "old");
}

TEST_F(PosixDosFilesTest, ReadOnlyFileCannotBeCreatedOverOrErased) {
  // Whoever runs the program, root included: no write bit means read-only, as on DOS.
  struct Case {
    mode_t mode;
    bool read_only;
  };
  const Case cases[] = {{0444, true},  {0400, true},  {0555, true}, {0000, true},
                        {0644, false}, {0200, false}, {0620, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.mode);
    Put("d/upload/FILES.BAK", "backup", c.mode);
    PosixDosFiles disk = Disk();
    DosResult<FileHandle> created = disk.Create("D:\\UPLOAD\\FILES.BAK");
    if (created.ok()) disk.Close(created.value);
    EXPECT_EQ(created.error, c.read_only ? kAccessDenied : kOk);
    EXPECT_EQ(disk.Erase("D:\\UPLOAD\\FILES.BAK").error, c.read_only ? kAccessDenied : kOk);
    ASSERT_EQ(fs::exists(Host("d/upload/FILES.BAK")), c.read_only);
    if (c.read_only) {
      ::chmod(Host("d/upload/FILES.BAK").c_str(), 0644);
      EXPECT_EQ(Get("d/upload/FILES.BAK"), "backup");
    }
  }
}

// A named pipe under a list's name, as any local user can make in an upload directory, must
// neither hang the nightly run nor receive the list. A child process ends itself if it blocks.
using PosixDosFilesDeathTest = PosixDosFilesTest;

TEST_F(PosixDosFilesDeathTest, NamedPipeIsNoFile) {
  ASSERT_EQ(::mkfifo(Host("d/upload/FILES.BBS").c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo(Host("d/upload/FILES.BAK").c_str(), 0666), 0);
  EXPECT_EXIT(
      {
        ::alarm(5);
        PosixDosFiles disk = Disk();
        int opened = disk.OpenRead("D:\\UPLOAD\\FILES.BBS").error;
        int created = disk.Create("D:\\UPLOAD\\FILES.BAK").error;
        std::exit(opened == kAccessDenied && created == kAccessDenied ? 7 : 1);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST_F(PosixDosFilesTest, ReadOnlyListCanBeReplaced) {
  Put("d/upload/FILES.BBS", "list", 0444);
  PosixDosFiles disk = Disk();
  DosResult<TemporaryFile> made = disk.CreateTemporaryFor("D:\\UPLOAD\\FILES.BBS");
  ASSERT_TRUE(made.ok()) << made.error;
  EXPECT_EQ(disk.Close(made.value.file).error, kOk);
  ASSERT_EQ(disk.ReplaceWith(made.value.name, "D:\\UPLOAD\\FILES.BBS").error, kOk);
  EXPECT_EQ(Entries("d/upload"), (std::vector<std::string>{"FILES.BBS"}));
  EXPECT_EQ(Get("d/upload/FILES.BBS"), "");
}

TEST_F(PosixDosFilesTest, ANameFoundBeforeHasItsLastPartLookedUpAgain) {
  // A name's directory, once found, is kept for the run; what stands under its last part is
  // looked at every time.
  fs::create_directories(Host("d/later"));
  Put("d/later/files.bbs", "list");
  PosixDosFiles disk = Disk();
  DosResult<FileHandle> opened = disk.OpenRead("D:\\LATER\\FILES.BBS");
  ASSERT_TRUE(opened.ok()) << opened.error;
  disk.Close(opened.value);
  fs::remove(Host("d/later/files.bbs"));
  EXPECT_EQ(disk.OpenRead("D:\\LATER\\FILES.BBS").error, kFileNotFound);
  EXPECT_FALSE(disk.Exists("D:\\LATER\\FILES.BBS"));
  EXPECT_TRUE(disk.Exists("D:\\LATER"));
}

TEST_F(PosixDosFilesTest, MissingDirectoryAndMissingFileHaveTheirCodes) {
  Put("d/upload/FILES.BBS", "list");
  PosixDosFiles disk = Disk();
  struct Case {
    const char* what;
    std::function<int()> op;
    int want;
  };
  const Case cases[] = {
      {"open missing file", [&] { return disk.OpenRead("D:\\UPLOAD\\NONE.ZIP").error; },
       kFileNotFound},
      {"open in missing directory", [&] { return disk.OpenRead("D:\\NONE\\FILES.BBS").error; },
       kPathNotFound},
      {"open below a file", [&] { return disk.OpenRead("D:\\UPLOAD\\FILES.BBS\\X").error; },
       kPathNotFound},
      {"open missing drive root", [&] { return disk.OpenRead("E:\\FILES.BBS").error; },
       kPathNotFound},
      {"create in missing directory", [&] { return disk.Create("D:\\NONE\\FILES.BAK").error; },
       kPathNotFound},
      {"erase missing file", [&] { return disk.Erase("D:\\UPLOAD\\FILES.BAK").error; },
       kFileNotFound},
      {"erase in missing directory", [&] { return disk.Erase("D:\\NONE\\FILES.BAK").error; },
       kPathNotFound},
      {"link missing file",
       [&] { return disk.Link("D:\\UPLOAD\\NONE.BBS", "D:\\UPLOAD\\NONE.BAK").error; },
       kFileNotFound},
      {"link in missing directory",
       [&] { return disk.Link("D:\\NONE\\FILES.BBS", "D:\\NONE\\FILES.BAK").error; },
       kPathNotFound},
      {"link into missing directory",
       [&] { return disk.Link("D:\\UPLOAD\\FILES.BBS", "D:\\NONE\\FILES.BAK").error; },
       kPathNotFound},
      {"sync missing directory", [&] { return disk.SyncDirectoryOf("D:\\NONE\\FILES.BBS").error; },
       kPathNotFound},
      {"sync existing directory",
       [&] { return disk.SyncDirectoryOf("D:\\UPLOAD\\FILES.BBS").error; }, kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.op(), c.want);
  }
  EXPECT_FALSE(disk.Exists("D:\\NONE\\FILES.BBS"));
  EXPECT_FALSE(disk.Exists("D:\\UPLOAD\\FILES.BBS\\X"));
  EXPECT_EQ(Get("d/upload/FILES.BBS"), "list");
}

// What failed travels with the failure's code. A bulletin whose replacement fails has its new
// file removed before the error stop: that removal failing too, with the same code, must not
// take the place of the replacement in the sysop's line; nor may a failure told by its code
// alone borrow the details of an earlier one.
TEST_F(PosixDosFilesTest, ErrorStopNamesTheFailureItWasGiven) {
  PosixDosFiles disk = Disk();
  const DosStatus replaced = disk.ReplaceWith(Host("d/upload/.TOPDL.BBS.tik-1"), "D:\\TOPDL.BBS");
  const DosStatus removed = disk.Remove("D:\\UPLOAD\\TOPDL.BBS");
  ASSERT_EQ(replaced.error, kFileNotFound);
  ASSERT_EQ(removed.error, kFileNotFound);
  const DosStatus told_by_code(kFileNotFound);
  struct Case {
    const char* what;
    const DosStatus& status;
    std::string want;
  };
  const Case cases[] = {
      {"the replacement", replaced,
       "runtime error 002 (file not found): could not replace D:\\TOPDL.BBS (" + Host("d") +
           "/TOPDL.BBS): no new list made for it"},
      {"the removal", removed,
       "runtime error 002 (file not found): could not remove D:\\UPLOAD\\TOPDL.BBS (" +
           Host("d/upload") + "/TOPDL.BBS): No such file or directory"},
      {"a code alone", told_by_code, "runtime error 002 (file not found) at 0003:00A1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      CheckIo(c.status, CodeAddress{0x0003, 0x00A1});
      ADD_FAILURE() << "no error stop";
    } catch (const IoErrorStop& stop) {
      EXPECT_EQ(stop.code, kFileNotFound);
      EXPECT_EQ(RuntimeErrorDiagnostic(stop), c.want);
    }
  }
}

// A host path names each directory once, with one "/" between: a name typed as a host absolute
// path, a drive root given with a "/" at its end, and the root "/" as a drive.
TEST_F(PosixDosFilesTest, HostPathsHaveNoDoubledSlash) {
  struct Case {
    const char* what;
    std::string drive_root;  // of drive D
    std::string name;
    bool typed;
    std::string want;      // the host path the failure names
    bool directory_found;  // a look at the name then tells the host path too
  };
  const Case cases[] = {
      {"a typed host path", Host("d"), Host("d/upload/NONE.LOG"), true, Host("d/upload/NONE.LOG"),
       true},
      {"a drive root ending in /", Host("d/"), "D:\\UPLOAD\\NONE.BBS", false,
       Host("d/upload/NONE.BBS"), true},
      {"the root / as a drive", "/", "D:\\TIK-NO-SUCH-DIRECTORY\\FILES.BBS", false,
       "/TIK-NO-SUCH-DIRECTORY/FILES.BBS", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PosixDosFiles disk([&](char letter) { return letter == 'D' ? c.drive_root : ""; });
    const DosResult<FileHandle> opened = c.typed ? disk.OpenTyped(c.name) : disk.OpenRead(c.name);
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(opened.failure.host_path, c.want);
    if (c.directory_found) {
      EXPECT_EQ(disk.Look(c.name).host_path, c.want);
    }
  }
}

TEST(DosCodeFromErrnoTest, MapsHostErrorsToDosCodes) {
  struct Case {
    int err;
    const char* name;
    int want;
  };
  const Case cases[] = {
      {ENOENT, "ENOENT", kFileNotFound},     {ENOTDIR, "ENOTDIR", kPathNotFound},
      {EMFILE, "EMFILE", kTooManyOpenFiles}, {ENFILE, "ENFILE", kTooManyOpenFiles},
      {EACCES, "EACCES", kAccessDenied},     {EPERM, "EPERM", kAccessDenied},
      {EROFS, "EROFS", kAccessDenied},       {EISDIR, "EISDIR", kAccessDenied},
      {EEXIST, "EEXIST", kAccessDenied},     {ENOSPC, "ENOSPC", kWriteError},
      {EDQUOT, "EDQUOT", kWriteError},       {EFBIG, "EFBIG", kWriteError},
      {EBADF, "EBADF", kFileNotOpen},        {EIO, "EIO (fallback)", kReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DosCodeFromErrno(c.err, kReadError), c.want);
  }
  EXPECT_EQ(DosCodeFromErrno(EIO, kWriteError), kWriteError);
}

TEST_F(PosixDosFilesTest, LargeDirectoryIsListedAtMostOnce) {
  // An upload directory of 20,000 files whose list is spelled in lower case: every download
  // looks for the missing FILES.BAK, creates and erases it, and rewrites the list.
  for (int i = 0; i < 20'000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d/upload/f%05d.zip", i);
    ::close(::open(Host(name).c_str(), O_WRONLY | O_CREAT, 0644));
  }
  Put("d/upload/files.bbs", "list");
  PosixDosFiles disk = Disk();
  for (int download = 0; download < 50; ++download) {
    SCOPED_TRACE(download);
    ASSERT_FALSE(disk.Exists("D:\\UPLOAD\\FILES.BAK"));
    WriteThrough(disk, "D:\\UPLOAD\\FILES.BAK", "");
    ASSERT_EQ(disk.Erase("D:\\UPLOAD\\FILES.BAK").error, kOk);
    ASSERT_EQ(ReadThrough(disk, "D:\\UPLOAD\\FILES.BBS"), "list");
    DosResult<TemporaryFile> made = disk.CreateTemporaryFor("D:\\UPLOAD\\FILES.BBS");
    ASSERT_TRUE(made.ok()) << made.error;
    ASSERT_EQ(disk.Write(made.value.file, "list", 4).error, kOk);
    ASSERT_EQ(disk.Close(made.value.file).error, kOk);
    ASSERT_EQ(disk.Link("D:\\UPLOAD\\FILES.BBS", "D:\\UPLOAD\\FILES.BAK").error, kOk);
    ASSERT_EQ(disk.ReplaceWith(made.value.name, "D:\\UPLOAD\\FILES.BBS").error, kOk);
    ASSERT_EQ(disk.Erase("D:\\UPLOAD\\FILES.BAK").error, kOk);
    ASSERT_FALSE(disk.Exists("D:\\UPLOAD\\F99999.ZIP"));
    ASSERT_TRUE(disk.Exists("D:\\UPLOAD\\F00042.ZIP"));
  }
  EXPECT_LE(disk.listings_read(), 1);
  EXPECT_TRUE(fs::exists(Host("d/upload/files.bbs")));
  EXPECT_FALSE(fs::exists(Host("d/upload/FILES.BBS")));
  EXPECT_EQ(Entries("d/upload").size(), 20'001u);
}

// A new list given the attributes of the list `from` (a host file in the upload directory),
// then written; returns the new list's status.
struct stat PosixDosFilesTest::NewListAfterCopy(const std::string& from) {
  PosixDosFiles disk = Disk();
  DosResult<FileHandle> old_list = disk.OpenRead("D:\\UPLOAD\\" + from);
  DosResult<FileHandle> new_list = disk.Create("D:\\UPLOAD\\FILES.NEW");
  EXPECT_TRUE(old_list.ok() && new_list.ok());
  // Owner first, then the data, then the mode, as a rewrite does.
  disk.CopyOwner(old_list.value, new_list.value);
  EXPECT_EQ(disk.Write(new_list.value, "data", 4).error, kOk);
  disk.CopyMode(old_list.value, new_list.value);
  disk.Close(old_list.value);
  disk.Close(new_list.value);
  EXPECT_EQ(Get("d/upload/FILES.NEW"), "data");
  struct stat st {};
  EXPECT_EQ(::stat(Host("d/upload/FILES.NEW").c_str(), &st), 0);
  return st;
}

TEST_F(PosixDosFilesTest, NewListKeepsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  for (mode_t mode : {mode_t{0664}, mode_t{0444}, mode_t{0600}, mode_t{02664}}) {
    SCOPED_TRACE(::testing::Message() << std::oct << mode);
    fs::remove(Host("d/upload/FILES.NEW"));
    Put("d/upload/files.bbs", "list");
    ASSERT_EQ(::chown(Host("d/upload/files.bbs").c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chmod(Host("d/upload/files.bbs").c_str(), mode), 0);
    struct stat st = NewListAfterCopy("files.bbs");
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 12345u);
    // A list is no program: set-id bits never come along.
    EXPECT_EQ(st.st_mode & 07777, mode & 01777);
  }
}

TEST_F(PosixDosFilesTest, NewListKeepsModeOfOwnList) {
  // Any user may set the mode of the files it owns; a read-only list stays read-only.
  for (mode_t mode : {mode_t{0664}, mode_t{0444}, mode_t{0640}}) {
    SCOPED_TRACE(::testing::Message() << std::oct << mode);
    fs::remove(Host("d/upload/FILES.NEW"));
    Put("d/upload/files.bbs", "list", mode);
    struct stat st = NewListAfterCopy("files.bbs");
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

}  // namespace
}  // namespace tik
