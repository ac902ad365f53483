/*
 * The POSIX form of the state disk, working on host paths and on descriptors that the DOS services
 * opened. `Replace` writes the new content to a fresh temporary beside the target and flushes it.
 * It locks the temporary when a held state is passed, renames it over the target, swaps the held
 * descriptor and then flushes the directory. `Append` keeps the journal's descriptor open between
 * calls. `Replace` or `Remove` of that same name, and `CloseState`, close it first.
 * `HostStateDisk` hands out one process-wide instance, so every caller shares that open journal.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "common/dos/dos_files_posix.h"
#include "common/dos/state_disk.h"
#include "common/dos/temporary_name.h"

namespace tik {

namespace {

// Pairs the DOS code for `err` with the system's message, as in "cannot make X: " followed by the
// strerror text.
StateResult Failed(int err, const std::string& what) {
  return {DosCodeFromErrno(err, kAccessDenied), what + ": " + std::strerror(err)};
}

// Returns 0 or the errno of the failing step. An EINVAL from fsync counts as done, since it means
// this file system cannot flush a directory.
int SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return result;
}

// Loops over short writes and retries after EINTR. A failed or zero-length write gives false.
bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class PosixStateDisk final : public StateDisk {
 public:
  DosResult<FileId> IdentityOf(FileHandle file) override {
    struct stat st {};
    if (::fstat(file, &st) != 0) return {{}, DosCodeFromErrno(errno, kReadError)};
    return {Id(st), kOk};
  }

  DosResult<std::uint64_t> SizeOf(FileHandle file) override {
    struct stat st {};
    if (::fstat(file, &st) != 0) return {0, DosCodeFromErrno(errno, kReadError)};
    return {static_cast<std::uint64_t>(st.st_size), kOk};
  }

  // Uses lstat, so a symbolic link yields its own identity and not its target's.
  DosResult<FileId> IdentityOfName(const std::string& name) override {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return {{}, DosCodeFromErrno(errno, kFileNotFound)};
    return {Id(st), kOk};
  }

  // Reads the /proc/self/fd link. A reply that is not an absolute path, such as a socket's, counts
  // as no name.
  DosResult<std::string> RealNameOf(FileHandle file) override {
    // The descriptor knows the file it reached, links followed.
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(file);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0 || path[0] != '/') return {{}, kPathNotFound};
    return {std::string(path, static_cast<std::size_t>(n)), kOk};
  }

  DosResult<FileHandle> OpenState(const std::string& name, bool create,
                                  std::string& reason) override {
    // Only a creating open asks for write access. O_NOFOLLOW makes a link at `name` fail with
    // ELOOP, which the reason below reports.
    const int flags = (create ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    const int fd = ::open(name.c_str(), flags, 0600);
    if (fd < 0) {
      const int err = errno;
      reason = err == ELOOP ? "a symbolic link stands under its name: it is not followed"
                            : std::strerror(err);
      return {-1, err == ENOENT ? kFileNotFound : DosCodeFromErrno(err, kAccessDenied)};
    }
    struct stat st {};
    // A directory or FIFO can open fine, so the type is checked on the descriptor and the
    // descriptor is closed on refusal.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      reason = "it is not a regular file";
      return {-1, kAccessDenied};
    }
    return {fd, kOk};
  }

  int LockState(FileHandle file, bool wait) override {
    // Only EWOULDBLOCK means another holder. Any other flock failure lets the run go on unlocked.
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) return kOk;
    if (errno != EWOULDBLOCK) return kOk;  // a file system without locks keeps nobody out
    if (!wait) return kLockViolation;
    // A tenth of a second at most, so that a stop asked for meanwhile is seen.
    struct timespec pause {
      0, 100 * 1000 * 1000
    };
    ::nanosleep(&pause, nullptr);
    return ::flock(file, LOCK_EX | LOCK_NB) == 0 ? kOk : kLockViolation;
  }

  DosResult<std::string> ReadWhole(FileHandle file) override {
    std::string content;
    char block[8192];
    // pread reads from offset 0 whatever the descriptor's position is, and it retries after EINTR.
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(file, block, sizeof block, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return {{}, kReadError};
      if (n == 0) break;
      content.append(block, static_cast<std::size_t>(n));
      at += n;
    }
    return {std::move(content), kOk};
  }

  // The journal kept open under the state's lock is let go with it: a later run (a test runs
  // many in one process) opens the journal its own lock covers.
  void CloseState(FileHandle file) override {
    ForgetJournal();
    ::close(file);
  }

  DosResult<std::string> ReadFile(const std::string& name) override {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {{}, errno == ENOENT ? kFileNotFound : DosCodeFromErrno(errno, kReadError)};
    DosResult<std::string> read = ReadWhole(fd);
    ::close(fd);
    return read;
  }

  StateResult Replace(const std::string& name, const std::string& content,
                      FileHandle* held) override {
    const std::string dir = DirectoryOf(name);
    // The kept journal descriptor would otherwise keep writing to the file this rename replaces.
    if (name == journal_name_) ForgetJournal();
    // The one form of our temporaries, beside the state: a name in the way is never removed
    // (it may be a user's), a new one is drawn.
    const std::size_t cut = name.rfind('/');
    const std::string leaf = cut == std::string::npos ? name : name.substr(cut + 1);
    const std::string prefix = cut == std::string::npos ? "" : name.substr(0, cut + 1);
    std::string temporary;
    int fd = -1;
    // Four tries, each with a new tag. Only EEXIST leads to another try; any other error stops at
    // once.
    for (int attempt = 0; attempt < 4; ++attempt) {
      temporary = prefix + TemporaryName(leaf, ThisRun(), NewTemporaryTag());
      fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0 || errno != EEXIST) break;
    }
    // When all four names were taken, errno is still EEXIST here.
    if (fd < 0) return Failed(errno, "cannot make " + temporary);
    if (!WriteAll(fd, content) || ::fsync(fd) != 0) {
      const int err = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return Failed(err, "cannot write " + temporary);
    }
    const bool locking = held != nullptr && *held >= 0;
    // The lock is taken before the rename, so the name never points at an unlocked state. The
    // flock result is not checked.
    if (locking) ::flock(fd, LOCK_EX | LOCK_NB);
    if (::rename(temporary.c_str(), name.c_str()) != 0) {
      const int err = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return Failed(err, "cannot rename " + temporary + " to " + name);
    }
    // Closing the old descriptor releases its lock on the inode that the rename just unlinked from
    // the name.
    if (locking) {
      ::close(*held);
      *held = fd;
    } else {
      ::close(fd);
    }
    // Without this flush the rename itself might not survive a crash. A failure here comes after
    // the name and `held` have already changed.
    if (const int err = SyncDirectory(dir)) return Failed(err, "cannot sync " + dir);
    return {};
  }

  StateResult Append(const std::string& name, const std::string& record) override {
    // The journal takes a record before every list replacement of the run: it stays open from
    // its first record to its removal, under the state's lock, which keeps every other run away.
    bool made = false;
    // Opens again on the first record or when the name differs. `made` is true when lstat found
    // nothing before the open, meaning the file is new.
    if (journal_fd_ < 0 || journal_name_ != name) {
      ForgetJournal();
      struct stat st {};
      made = ::lstat(name.c_str(), &st) != 0;
      const int fd =
          ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) return Failed(errno, "cannot open " + name);
      journal_fd_ = fd;
      journal_name_ = name;
    }
    // fdatasync covers the appended bytes and the new size. On a failure the journal is closed, so
    // the next record opens it afresh.
    if (!WriteAll(journal_fd_, record) || ::fdatasync(journal_fd_) != 0) {
      const int err = errno;
      ForgetJournal();
      return Failed(err, "cannot write " + name);
    }
    // A new file's directory entry is flushed once, at its creation.
    if (made) {
      if (const int err = SyncDirectory(DirectoryOf(name)))
        return Failed(err, "cannot sync the directory of " + name);
    }
    return {};
  }

  StateResult Remove(const std::string& name) override {
    if (name == journal_name_) ForgetJournal();
    if (::unlink(name.c_str()) != 0) {
      // An already missing file counts as removed, and no directory flush follows.
      if (errno == ENOENT) return {};
      return Failed(errno, "cannot remove " + name);
    }
    if (const int err = SyncDirectory(DirectoryOf(name)))
      return Failed(err, "cannot sync the directory of " + name);
    return {};
  }

  std::string FindInDirectory(const std::string& directory, const FileId& id) override {
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return "";
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
      // d_ino is a cheap first filter. The lstat then confirms the device and that the entry is a
      // regular file. The first match wins, and an unreadable directory gives "".
      if (entry->d_ino != id.inode) continue;
      const std::string path = Join(directory, entry->d_name);
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && Id(st) == id) {
        found = path;
        break;
      }
    }
    ::closedir(dir);
    return found;
  }

  std::string DirectoryOf(const std::string& name) override {
    const std::size_t cut = name.rfind('/');
    // For example, "a/b" gives "a", "/x" gives "/", and "x" gives ".".
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : name.substr(0, cut);
  }

  std::string Join(const std::string& directory, const std::string& leaf) override {
    // Avoids a doubled slash: Join("/", "x") is "/x" and Join("a", "x") is "a/x".
    return directory == "/" ? "/" + leaf : directory + "/" + leaf;
  }

 private:
  // Closes the journal kept open by `Append`: the next record opens it again.
  void ForgetJournal() {
    if (journal_fd_ >= 0) ::close(journal_fd_);
    journal_fd_ = -1;
    journal_name_.clear();
  }

  int journal_fd_ = -1;
  std::string journal_name_;

  static FileId Id(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  }
};

}  // namespace

StateDisk& HostStateDisk() {
  // Built on the first call and shared for the life of the process, together with its open
  // journal.
  static PosixStateDisk disk;
  return disk;
}

}  // namespace tik
