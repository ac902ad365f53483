#include "common/dos/dos_files_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "common/dos/host_names.h"
#include "common/dos/temporary_name.h"
#include "common/text/toolkit.h"

namespace tik {

int DosCodeFromErrno(int err, int fallback) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case ETXTBSY:
    case EBUSY:
    case ELOOP:
    case EXDEV:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kWriteError;
    case EBADF:
      return kFileNotOpen;
    default:
      return fallback;
  }
}

namespace {

// A regular file without any write permission bit: the host form of the DOS read-only attribute.
bool ReadOnly(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

// The failure `code` of `operation` from `name` (which led to `source`) to `target_name` (which
// led to `target`, once looked up).
DosStatus FailedBetween(const char* operation, const std::string& name, const Resolved& source,
                        const std::string& target_name, const Resolved& target, int code,
                        std::string reason) {
  IoFailure failure{operation, name};
  if (!source.dir.empty()) failure.host_path = source.path();
  failure.dos_target = target_name;
  if (!target.dir.empty()) failure.host_target = target.path();
  failure.reason = std::move(reason);
  return {code, std::move(failure)};
}

// Takes the lock on the open directory `fd`; false while another run holds it. With `wait`, it
// tries for a tenth of a second first. A blocking flock would miss a stop signal that came just
// before the call (the wait would then last as long as the other run's), so the wait is taken in
// short slices, the caller looking for a stop between them.
bool TakeLock(int fd, bool wait) {
  constexpr auto kSlice = std::chrono::milliseconds(20);
  constexpr int kSlices = 5;
  for (int slice = 0;; ++slice) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    // Any failure but a lock held is a file system that keeps no locks (some network ones): the
    // run goes on without one.
    if (errno != EWOULDBLOCK && errno != EINTR) return true;
    if (!wait || slice == kSlices) return false;
    // A signal cuts the slice short; the stop it asks for is then seen at once.
    const timespec pause{0, std::chrono::nanoseconds(kSlice).count()};
    if (::nanosleep(&pause, nullptr) != 0) return false;
  }
}

// The names of the extended attributes of the open file `fd`, each ended by a NUL.
std::vector<char> AttributeNames(int fd) {
  std::vector<char> names;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size <= 0) return {};
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return names;
    }
    if (errno != ERANGE) return {};
  }
  return {};
}

// The value of the attribute `name` of `fd`; false when it cannot be read.
bool AttributeValue(int fd, const char* name, std::vector<char>& value) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

}  // namespace

PosixDosFiles::PosixDosFiles(DriveRoots roots, Diagnostics& diagnostics)
    : names_(std::make_unique<HostNames>(std::move(roots), diagnostics)),
      diagnostics_(diagnostics) {}

PosixDosFiles::~PosixDosFiles() = default;

int PosixDosFiles::listings_read() const {
  return names_->listings_read();
}

DosStatus PosixDosFiles::Failed(const char* operation, const std::string& name, const Resolved& r,
                                int code, std::string reason) {
  IoFailure failure{operation, name};
  if (!r.dir.empty()) failure.host_path = r.path();
  failure.reason = std::move(reason);
  return {code, std::move(failure)};
}

DosStatus PosixDosFiles::FailedOn(const char* operation, FileHandle file, int code, int err,
                                  const char* reason) {
  IoFailure failure{operation};
  auto found = open_.find(file);
  if (found != open_.end()) {
    failure.dos_name = found->second.dos_name;
    failure.host_path = found->second.host_path;
  } else {
    failure.dos_name = "file handle " + std::to_string(file);
  }
  failure.reason = reason != nullptr ? reason
                   : err != 0        ? std::strerror(err)
                                     : DosCodeMeaning(code);
  return {code, std::move(failure)};
}

DosResult<FileHandle> PosixDosFiles::OpenRead(const std::string& name) {
  return Open(name, NameOrigin::kBoard);
}

DosResult<FileHandle> PosixDosFiles::OpenTyped(const std::string& name) {
  return Open(name, NameOrigin::kCommandLine);
}

void PosixDosFiles::TakeAsTyped(const std::string& name) {
  names_->TakeAsTyped(name);
}

DosResult<FileHandle> PosixDosFiles::Open(const std::string& name, NameOrigin origin) {
  // Not blocking: a named pipe under the name must not hang the run (it is refused below).
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  Resolved r = names_->Resolve(name, HostNames::Leaf::kLookUp, origin);
  if (r.error != kOk) return {-1, Failed("open", name, r, r.error, r.reason)};
  if (!r.exists) return {-1, Failed("open", name, r, kFileNotFound, std::strerror(ENOENT))};
  const int fd = ::open(r.path().c_str(), flags);
  if (fd < 0) {
    const int err = errno;
    return {-1, Failed("open", name, r, DosCodeFromErrno(err, kAccessDenied), std::strerror(err))};
  }
  struct stat st;
  // DOS opens no directory as a file; the host would.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool directory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return {-1, Failed("open", name, r, kAccessDenied,
                       directory ? "a directory, not a file" : "not a regular file")};
  }
  OpenFile opened{name, r.path()};
  opened.bounded = true;
  opened.size = static_cast<unsigned long long>(st.st_size);
  opened.status_known = true;
  opened.status = st;
  open_[fd] = std::move(opened);
  return {fd, kOk};
}

DosResult<FileHandle> PosixDosFiles::Create(const std::string& name) {
  // Not blocking: a named pipe under the name must neither hang the run nor get the list. Always
  // a new file: whatever had the name before keeps its bytes.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  // A name the listing shows free is made at once; one that arrived since the listing was made
  // stops the exclusive open, and the lookup is made again, once.
  for (int attempt = 0;; ++attempt) {
    Resolved r = names_->Resolve(name);
    if (r.error != kOk) return {-1, Failed("create", name, r, r.error, r.reason)};
    if (r.leaf.empty()) return {-1, Failed("create", name, r, kAccessDenied, "a directory")};
    const std::string path = r.path();
    if (r.exists) {
      // A file or a link is replaced by removing its name: a hard link's other name, or a
      // link's target (outside the board, say), is never written through. A directory, a pipe
      // or a device stays, and refuses.
      if (ReadOnly(r.st))
        return {-1, Failed("create", name, r, kAccessDenied, "a read-only file is in the way")};
      if (S_ISDIR(r.st.st_mode))
        return {-1, Failed("create", name, r, kAccessDenied, "a directory")};
      if (!S_ISREG(r.st.st_mode) && !S_ISLNK(r.st.st_mode))
        return {-1, Failed("create", name, r, kAccessDenied, "not a regular file")};
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        const int err = errno;
        return {-1, Failed("create", name, r, DosCodeFromErrno(err, kAccessDenied),
                           std::strerror(err))};
      }
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0 && errno == EEXIST && attempt == 0) {
      names_->Forget(r.dir);
      continue;
    }
    if (fd < 0) {
      const int err = errno;
      return {-1,
              Failed("create", name, r, DosCodeFromErrno(err, kAccessDenied), std::strerror(err))};
    }
    if (!r.exists) names_->NoteAdded(r);
    open_[fd] = OpenFile{name, path};
    return {fd, kOk};
  }
}

DosResult<std::size_t> PosixDosFiles::Read(FileHandle file, char* buffer, std::size_t size) {
  auto opened = open_.find(file);
  const bool bounded = opened != open_.end() && opened->second.bounded;
  if (bounded) {
    // What was appended since the open is not the run's to copy: the replaced list drops it.
    const unsigned long long left = opened->second.size - opened->second.done;
    if (left == 0) return {0, kOk};
    size = static_cast<std::size_t>(std::min<unsigned long long>(size, left));
  }
  for (;;) {
    ssize_t n = ::read(file, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {0, FailedOn("read", file, DosCodeFromErrno(errno, kReadError), errno)};
    if (bounded) {
      // A list cut under the reader (by a program that is not ours) must not pass for whole.
      if (n == 0) {
        return {0, FailedOn("read", file, kReadError, 0,
                            "the file is shorter than when it was opened")};
      }
      opened->second.done += static_cast<unsigned long long>(n);
    }
    return {static_cast<std::size_t>(n), kOk};
  }
}

DosStatus PosixDosFiles::Write(FileHandle file, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(file, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return FailedOn("write", file, kWriteError, 0);
    if (n < 0) return FailedOn("write", file, DosCodeFromErrno(errno, kWriteError), errno);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return kOk;
}

DosStatus PosixDosFiles::Sync(FileHandle file) {
  if (::fsync(file) == 0) return kOk;
  return FailedOn("sync", file, DosCodeFromErrno(errno, kWriteError), errno);
}

DosStatus PosixDosFiles::Close(FileHandle file) {
  // Linux releases the descriptor even when close reports an error, so it is never retried.
  DosStatus closed = ::close(file) == 0 || errno == EINTR
                         ? DosStatus()
                         : FailedOn("close", file, DosCodeFromErrno(errno, kWriteError), errno);
  open_.erase(file);
  return closed;
}

DosStatus PosixDosFiles::Erase(const std::string& name) {
  Resolved r = names_->Resolve(name);
  if (r.error != kOk) return Failed("erase", name, r, r.error, r.reason);
  if (!r.exists) return Failed("erase", name, r, kFileNotFound, std::strerror(ENOENT));
  if (r.leaf.empty() || S_ISDIR(r.st.st_mode))
    return Failed("erase", name, r, kAccessDenied, "a directory, not a file");
  if (ReadOnly(r.st)) return Failed("erase", name, r, kAccessDenied, "a read-only file");
  if (::unlink(r.path().c_str()) != 0) {
    const int err = errno;
    return Failed("erase", name, r, DosCodeFromErrno(err, kAccessDenied), std::strerror(err));
  }
  names_->NoteRemoved(r);
  return kOk;
}

bool PosixDosFiles::Exists(const std::string& name) {
  Resolved r = names_->Resolve(name);
  return r.error == kOk && r.exists;
}

DosStatus PosixDosFiles::SyncDirectoryOf(const std::string& name) {
  Resolved r = names_->Resolve(name, HostNames::Leaf::kAsSpelled);
  if (r.error != kOk) return Failed("sync the directory of", name, r, r.error, r.reason);
  int fd = ::open(r.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    return Failed("sync the directory of", name, r, DosCodeFromErrno(err, kWriteError),
                  std::strerror(err));
  }
  // Some file systems cannot sync a directory at all; there is nothing more to do there.
  DosStatus synced;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int err = errno;
    synced = Failed("sync the directory of", name, r, DosCodeFromErrno(err, kWriteError),
                    std::strerror(err));
  }
  ::close(fd);
  return synced;
}

std::string PosixDosFiles::KeyOf(const Resolved& r) {
  // One key for every name of the entry: its directory with links resolved, and its DOS name.
  // The directory is known by its device and inode, which one status call gives (resolving its
  // path instead costs a call for every directory on the way), learnt once a run, as the
  // spellings of the directories on the way are.
  const std::string& dir = names_->IdentityOf(r.dir);
  return r.leaf.empty() ? dir : HostPath(dir, UPPER(r.leaf));
}

std::string PosixDosFiles::KeyOf(const std::string& name) {
  // The key holds the upper-cased name, the same for every spelling a lookup could find: only
  // the directory is looked for.
  Resolved r = names_->Resolve(name, HostNames::Leaf::kAsSpelled);
  return r.error != kOk ? std::string() : KeyOf(r);
}

DiskEntry PosixDosFiles::Look(const std::string& name) {
  DiskEntry entry;
  Resolved r = names_->Resolve(name);
  entry.error = r.error;
  entry.reason = r.reason;
  if (r.error != kOk) return entry;
  entry.host_path = r.path();
  entry.key = KeyOf(r);
  if (r.exists) {
    entry.kind = S_ISREG(r.st.st_mode)   ? DiskEntry::kFile
                 : S_ISDIR(r.st.st_mode) ? DiskEntry::kDirectory
                 : S_ISLNK(r.st.st_mode) ? DiskEntry::kLink
                                         : DiskEntry::kOther;
    entry.read_only = ReadOnly(r.st);
    entry.device = static_cast<unsigned long long>(r.st.st_dev);
    entry.inode = static_cast<unsigned long long>(r.st.st_ino);
    entry.links = static_cast<unsigned long long>(r.st.st_nlink);
  }
  entry.directory_writable = ::access(r.dir.c_str(), W_OK | X_OK) == 0;
  return entry;
}

bool PosixDosFiles::StatusOf(FileHandle file, struct stat& st) {
  auto found = open_.find(file);
  if (found != open_.end() && found->second.status_known) {
    st = found->second.status;
    return true;
  }
  return ::fstat(file, &st) == 0;
}

void PosixDosFiles::ForgetStatus(FileHandle file) {
  auto found = open_.find(file);
  if (found != open_.end()) found->second.status_known = false;
}

void PosixDosFiles::CopyOwner(FileHandle from, FileHandle to) {
  struct stat st;
  struct stat now;
  if (!StatusOf(from, st) || !StatusOf(to, now)) return;
  // Most lists already have what a new file gets: changing nothing spares the disk an inode
  // update on every download.
  if (now.st_uid == st.st_uid && now.st_gid == st.st_gid) return;
  // Where the process may not give the file away, it may still be able to set the group.
  if (::fchown(to, st.st_uid, st.st_gid) != 0)
    (void)::fchown(to, static_cast<uid_t>(-1), st.st_gid);
  ForgetStatus(to);
}

void PosixDosFiles::CopyAttributes(FileHandle from, FileHandle to) {
  const std::vector<char> names = AttributeNames(from);
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    at += std::strlen(name) + 1;
    // A rewrite's note belongs to the old list alone.
    if (std::strcmp(name, kNoteAttribute) == 0) continue;
    if (!AttributeValue(from, name, value)) continue;
    if (::fsetxattr(to, name, value.data(), value.size(), 0) == 0) continue;
    const int err = errno;
    // A security label the system will not set on a new file is its business; an ACL or a user
    // attribute that does not come along is the sysop's to know.
    auto found = open_.find(to);
    const std::string what = found != open_.end() ? found->second.dos_name : "the new file";
    diagnostics_.Line(what + ": extended attribute " + name + " not kept (" + std::strerror(err) +
                      ")" + (std::strncmp(name, "security.", 9) == 0 ? "; skipped" : ""));
  }
}

void PosixDosFiles::CopyMode(FileHandle from, FileHandle to) {
  struct stat st;
  if (!StatusOf(from, st)) return;
  // After the data and before the rename: until then only the owner can open the new file. The
  // ACL first, as its mask entry and the group bits are one; set-user-id and set-group-id never
  // come along, as a rewritten list is no program.
  CopyAttributes(from, to);
  (void)::fchmod(to, st.st_mode & 01777);
  ForgetStatus(to);
}

void PosixDosFiles::GiveNewFileMode(FileHandle to) {
  (void)::fchmod(to, 0644);
  ForgetStatus(to);
}

DosResult<FileHandle> PosixDosFiles::LockDirectoryOf(const std::string& name, bool wait) {
  Resolved r = names_->Resolve(name, HostNames::Leaf::kAsSpelled);
  if (r.error != kOk) return {-1, Failed("lock the directory of", name, r, r.error, r.reason)};
  const int fd = ::open(r.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    const int code =
        err == ENOENT || err == ENOTDIR ? kPathNotFound : DosCodeFromErrno(err, kAccessDenied);
    return {-1, Failed("lock the directory of", name, r, code, std::strerror(err))};
  }
  if (!TakeLock(fd, wait)) {
    ::close(fd);
    return {-1, kLockViolation};
  }
  // Nobody else can be writing in the directory now: a temporary list in it is a killed run's.
  names_->SweepOnce(r.dir);
  return {fd, kOk};
}

void PosixDosFiles::UnlockDirectory(FileHandle lock) {
  open_.erase(lock);
  ::close(lock);
}

DosResult<TemporaryFile> PosixDosFiles::CreateTemporaryFor(const std::string& name) {
  Resolved r = names_->Resolve(name, HostNames::Leaf::kAsSpelled);
  if (r.error != kOk) return {{}, Failed("create the new list for", name, r, r.error, r.reason)};
  if (r.leaf.empty())
    return {{}, Failed("create the new list for", name, r, kAccessDenied, "a directory")};
  names_->SweepLeftoversOf(r.dir, r.leaf);
  Resolved at = r;
  std::string path;
  int fd = -1;
  // Owner-only until its data is in: another user never reads a private list through it, nor
  // writes into it under a umask of 000. A name in the way is never removed: a new one is drawn.
  for (int attempt = 0; attempt < 4; ++attempt) {
    at.leaf = TemporaryName(r.leaf, ThisRun(), NewTemporaryTag());
    path = at.path();
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) break;
  }
  // A umask that takes the owner's bits leaves it less: it is set as it must be. What the
  // status says serves `CopyOwner` too.
  struct stat made {};
  const bool status_known = fd >= 0 && ::fstat(fd, &made) == 0;
  if (fd >= 0 && (!status_known || (made.st_mode & 07777) != 0600)) {
    (void)::fchmod(fd, 0600);
    made.st_mode = (made.st_mode & ~07777u) | 0600;
  }
  if (fd < 0) {
    const int err = errno;
    return {{},
            Failed("create the new list for", name, at, DosCodeFromErrno(err, kAccessDenied),
                   std::strerror(err))};
  }
  temporaries_.insert(path);
  OpenFile opened{"the new " + name, path};
  opened.status_known = status_known;
  opened.status = made;
  open_[fd] = std::move(opened);
  return {{fd, path}, kOk};
}

DosStatus PosixDosFiles::ReplaceWith(const std::string& temporary, const std::string& name) {
  Resolved target = names_->Resolve(name);
  if (target.error != kOk) return Failed("replace", name, target, target.error, target.reason);
  if (temporaries_.count(temporary) == 0)
    return Failed("replace", name, target, kFileNotFound, "no new list made for it");
  if (target.leaf.empty() || (target.exists && S_ISDIR(target.st.st_mode)))
    return Failed("replace", name, target, kAccessDenied, "a directory, not a file");
  if (::rename(temporary.c_str(), target.path().c_str()) != 0) {
    const int err = errno;
    return Failed("replace", name, target, DosCodeFromErrno(err, kAccessDenied),
                  std::strerror(err));
  }
  temporaries_.erase(temporary);
  if (!target.exists) names_->NoteAdded(target);
  return kOk;
}

DosStatus PosixDosFiles::Remove(const std::string& name) {
  if (temporaries_.count(name) > 0) {
    if (::unlink(name.c_str()) != 0) {
      const int err = errno;
      return {DosCodeFromErrno(err, kAccessDenied),
              IoFailure{"remove", name, name, "", "", std::strerror(err)}};
    }
    temporaries_.erase(name);
    return kOk;
  }
  Resolved r = names_->Resolve(name);
  if (r.error != kOk) return Failed("remove", name, r, r.error, r.reason);
  if (!r.exists) return Failed("remove", name, r, kFileNotFound, std::strerror(ENOENT));
  if (r.leaf.empty() || S_ISDIR(r.st.st_mode))
    return Failed("remove", name, r, kAccessDenied, "a directory, not a file");
  if (::unlink(r.path().c_str()) != 0) {
    const int err = errno;
    return Failed("remove", name, r, DosCodeFromErrno(err, kAccessDenied), std::strerror(err));
  }
  names_->NoteRemoved(r);
  return kOk;
}

DosStatus PosixDosFiles::Link(const std::string& from, const std::string& to) {
  Resolved source = names_->Resolve(from);
  Resolved target;
  auto failed = [&](int code, std::string reason) {
    return FailedBetween("link", from, source, to, target, code, std::move(reason));
  };
  if (source.error != kOk) return failed(source.error, source.reason);
  if (!source.exists || source.leaf.empty()) return failed(kFileNotFound, std::strerror(ENOENT));
  if (S_ISDIR(source.st.st_mode)) return failed(kAccessDenied, "a directory, not a file");
  target = names_->Resolve(to);
  if (target.error != kOk) return failed(target.error, target.reason);
  if (target.exists || target.leaf.empty()) return failed(kAccessDenied, "the new name is taken");
  if (::link(source.path().c_str(), target.path().c_str()) != 0) {
    const int err = errno;
    switch (err) {
      // Arrived since the listing was made.
      case EEXIST:
        return failed(kAccessDenied, "the new name is taken");
      // FAT keeps no hard links; a protected system allows none to another user's file. The
      // caller copies instead.
      case EPERM:
      case EMLINK:
      case EOPNOTSUPP:
      case EXDEV:
        return kInvalidFunction;
      default:
        return failed(DosCodeFromErrno(err, kAccessDenied), std::strerror(err));
    }
  }
  names_->NoteAdded(target);
  return kOk;
}

}  // namespace tik