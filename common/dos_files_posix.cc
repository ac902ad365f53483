#include "common/dos_files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "common/toolkit.h"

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

std::string Lower(std::string_view s) {
  std::string lower(s);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool Lstat(const std::string& path, struct stat* st) { return ::lstat(path.c_str(), st) == 0; }

// A regular file without any write permission bit: the host form of the DOS read-only attribute.
bool ReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

// The order in which a lookup without a listing tries the spellings of the name `upper`: all
// upper case, then all lower case, then any other.
int SpellingRank(const std::string& name, const std::string& upper) {
  return name == upper ? 0 : name == Lower(upper) ? 1 : 2;
}

std::string Key(const std::string& dir, const std::string& part) { return dir + "/" + UPPER(part); }

constexpr char kTemporaryMark[] = ".tik-";

// The name of a temporary list: "." + the name it replaces + ".tik-" + the process id.
std::string TemporaryName(const std::string& leaf) {
  return "." + leaf + kTemporaryMark + std::to_string(::getpid());
}

// Whether `name` has the form of a temporary list's name; what a killed run may have left.
bool IsLeftover(const std::string& name) {
  const std::size_t mark = name.rfind(kTemporaryMark);
  if (name.empty() || name[0] != '.' || mark == std::string::npos || mark < 2) return false;
  const std::size_t digits = mark + sizeof kTemporaryMark - 1;
  return digits < name.size() && std::all_of(name.begin() + static_cast<long>(digits), name.end(),
                                             [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

PosixDosFiles::PosixDosFiles(DriveRoots roots, Diagnostics& diagnostics)
    : roots_(std::move(roots)), diagnostics_(diagnostics) {}

const DriveTable& PosixDosFiles::Drives() {
  if (!drives_) drives_ = MakeDriveTable(roots_);
  return *drives_;
}

int PosixDosFiles::Failed(const char* operation, const std::string& name, const Resolved& r,
                          int code, std::string reason) {
  IoFailure failure{code, operation, name};
  if (!r.dir.empty()) failure.host_path = r.path();
  failure.reason = std::move(reason);
  NoteIoFailure(std::move(failure));
  return code;
}

int PosixDosFiles::FailedOn(const char* operation, FileHandle file, int code, int err,
                            const char* reason) {
  IoFailure failure{code, operation};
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
  NoteIoFailure(std::move(failure));
  return code;
}

bool PosixDosFiles::DriveRootUsable(char drive) {
  signed char& usable = root_usable_[static_cast<std::size_t>(drive - 'A')];
  if (usable == 0) {
    const std::string& root = Drives().Root(drive);
    struct stat st;
    const bool found = ::stat(root.c_str(), &st) == 0;
    const std::string why = found ? "not a directory" : std::strerror(errno);
    const bool ok = found && S_ISDIR(st.st_mode);
    usable = ok ? 1 : -1;
    if (!ok) {
      diagnostics_.Line(std::string("TIK_DRIVE_") + drive + "=" + root + " names no directory (" +
                        why + "): set it to the directory of drive " + drive + ":");
    }
  }
  return usable > 0;
}

void PosixDosFiles::TellFault(const std::string& name, const HostName& host) {
  switch (host.fault) {
    case NameFault::kNone:
      break;
    case NameFault::kUnmappedDrive: {
      bool& told = unmapped_told_[static_cast<std::size_t>(host.drive - 'A')];
      if (!told) {
        diagnostics_.Line(std::string("drive ") + host.drive + ": is not mapped: set TIK_DRIVE_" +
                          host.drive + " to its directory");
      }
      told = true;
      break;
    }
    case NameFault::kNoCurrentDrive:
      if (!no_current_drive_told_) {
        std::string cwd = "the current directory";
        if (char* here = ::getcwd(nullptr, 0)) {
          cwd += " " + std::string(here);
          std::free(here);
        }
        diagnostics_.Line(name + " is on the current drive, but " + cwd +
                          " lies on no mapped drive: start the run in the board's directory "
                          "(cd, or WorkingDirectory= in systemd)");
      }
      no_current_drive_told_ = true;
      break;
    case NameFault::kNotDos:
      if (!not_dos_told_) {
        diagnostics_.Line(name +
                          " is no DOS name (a \":\" that is no drive letter's): "
                          "passed over as a path that does not exist");
      }
      not_dos_told_ = true;
      break;
  }
}

const std::map<std::string, std::string>& PosixDosFiles::Listing(const std::string& dir) {
  auto found = listings_.find(dir);
  if (found != listings_.end()) return found->second;
  ReadListing(dir, false);
  return listings_[dir];
}

void PosixDosFiles::ReadListing(const std::string& dir, bool sweep) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(d)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(d);
  }
  ++listings_read_;
  std::map<std::string, std::string>& listing = listings_[dir];
  listing.clear();
  for (std::string& name : names) {
    if (sweep && IsLeftover(name)) {
      struct stat st;
      // Only a regular file of that name is a killed run's list; it goes, and nothing else.
      if (Lstat(dir + "/" + name, &st) && S_ISREG(st.st_mode) &&
          ::unlink((dir + "/" + name).c_str()) == 0)
        continue;
    }
    auto [at, fresh] = listing.emplace(UPPER(name), name);
    // Of several spellings of one name, the one a lookup before any listing finds wins, then
    // the smallest: the file a name stands for depends neither on the order of the directory
    // nor on whether it was listed yet.
    if (!fresh && std::make_pair(SpellingRank(name, at->first), name) <
                      std::make_pair(SpellingRank(at->second, at->first), at->second))
      at->second = std::move(name);
  }
}

void PosixDosFiles::Learned(const std::string& dir, const std::string& leaf, bool added) {
  auto found = listings_.find(dir);
  if (found == listings_.end()) return;
  if (added) {
    found->second.emplace(UPPER(leaf), leaf);
  } else {
    auto entry = found->second.find(UPPER(leaf));
    if (entry != found->second.end() && entry->second == leaf) found->second.erase(entry);
  }
}

std::string PosixDosFiles::FindEntry(const std::string& dir, const std::string& part,
                                     struct stat* st) {
  if (Lstat(dir + "/" + part, st)) return part;
  if (listings_.find(dir) == listings_.end()) {
    for (const std::string& variant : {UPPER(part), Lower(part)})
      if (variant != part && Lstat(dir + "/" + variant, st)) return variant;
  }
  const auto& listing = Listing(dir);
  auto found = listing.find(UPPER(part));
  // The listing may be older than the directory: trust it only for entries still there.
  if (found != listing.end() && Lstat(dir + "/" + found->second, st)) return found->second;
  return "";
}

bool PosixDosFiles::KnownAbsent(const std::string& dir, const std::string& leaf) const {
  auto listing = listings_.find(dir);
  return listing != listings_.end() && listing->second.count(UPPER(leaf)) == 0;
}

PosixDosFiles::Resolved PosixDosFiles::Resolve(const std::string& name, Leaf leaf,
                                               NameOrigin origin) {
  HostName host = MapDosName(name, origin, Drives());
  Resolved r;
  if (host.fault != NameFault::kNone) {
    TellFault(name, host);
    r.error = kPathNotFound;
    switch (host.fault) {
      case NameFault::kUnmappedDrive:
        r.reason = std::string("drive ") + host.drive + ": is not mapped";
        break;
      case NameFault::kNoCurrentDrive:
        r.reason = "the current directory lies on no mapped drive";
        break;
      default:
        r.reason = "no DOS name: a \":\" that is no drive letter's";
        break;
    }
    return r;
  }
  r.dir = host.base;
  if (host.drive != 0 && !DriveRootUsable(host.drive)) {
    r.error = kPathNotFound;
    r.reason = std::string("the root of drive ") + host.drive + ": is no directory";
    return r;
  }
  for (std::size_t i = 0; i + 1 < host.parts.size(); ++i) {
    std::string key = Key(r.dir, host.parts[i]);
    auto known = directories_.find(key);
    std::string spelling;
    if (known != directories_.end()) {
      spelling = known->second;
    } else {
      struct stat st;
      spelling = FindEntry(r.dir, host.parts[i], &st);
      if (spelling.empty() || ::stat((r.dir + "/" + spelling).c_str(), &st) != 0 ||
          !S_ISDIR(st.st_mode)) {
        r.error = kPathNotFound;
        r.reason = spelling.empty() ? "no directory " + host.parts[i] + " in " + r.dir
                                    : r.dir + "/" + spelling + " is no directory";
        for (std::size_t j = i; j < host.parts.size(); ++j)
          r.leaf += (j > i ? "/" : "") + host.parts[j];
        return r;
      }
      directories_.emplace(key, spelling);
    }
    r.dir += "/" + spelling;
  }
  if (host.parts.empty()) {
    r.exists = Lstat(r.dir, &r.st);
    return r;
  }
  const std::string& last = host.parts.back();
  // A name this run renamed away keeps its spelling: re-creating the list must neither change
  // it nor land on another spelling of the same name.
  auto away = renamed_away_.find(Key(r.dir, last));
  if (leaf == Leaf::kAsSpelled) {
    r.leaf = away != renamed_away_.end() ? away->second : last;
  } else if (away != renamed_away_.end()) {
    r.leaf = away->second;
    r.exists = Lstat(r.path(), &r.st);
  } else {
    // The lookup's own lstat tells whether the entry exists: every download resolves its names
    // several times, and each lstat walks the whole path.
    r.leaf = FindEntry(r.dir, last, &r.st);
    r.exists = !r.leaf.empty();
    if (!r.exists) r.leaf = last;
  }
  // A name right below a drive root was found by no directory lookup: a drive whose root is
  // missing (an unmounted disk) is a missing path, as on DOS, not a missing file.
  if (!r.exists && host.parts.size() == 1) {
    struct stat st;
    if (::stat(r.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      r.error = kPathNotFound;
      r.reason = "no directory " + r.dir;
    }
  }
  return r;
}

std::string PosixDosFiles::HostPath(const std::string& name) {
  Resolved r = Resolve(name);
  return r.error == kOk ? r.path() : std::string();
}

DosResult<FileHandle> PosixDosFiles::OpenRead(const std::string& name) {
  return Open(name, NameOrigin::kBoard);
}

DosResult<FileHandle> PosixDosFiles::OpenTyped(const std::string& name) {
  return Open(name, NameOrigin::kCommandLine);
}

DosResult<FileHandle> PosixDosFiles::Open(const std::string& name, NameOrigin origin) {
  // Not blocking: a named pipe under the name must not hang the run (it is refused below).
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  // The spelling asked for is opened straight away: a list found so costs no lookup.
  Resolved r = Resolve(name, Leaf::kAsSpelled, origin);
  if (r.error != kOk) return {-1, Failed("open", name, r, r.error, r.reason)};
  int fd = r.leaf.empty() ? -1 : ::open(r.path().c_str(), flags);
  if (fd < 0) {
    r = Resolve(name, Leaf::kLookUp, origin);
    if (r.error != kOk) return {-1, Failed("open", name, r, r.error, r.reason)};
    if (!r.exists) return {-1, Failed("open", name, r, kFileNotFound, std::strerror(ENOENT))};
    fd = ::open(r.path().c_str(), flags);
  }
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
  open_[fd] = std::move(opened);
  return {fd, kOk};
}

DosResult<FileHandle> PosixDosFiles::Create(const std::string& name) {
  // Not blocking: a named pipe under the name must neither hang the run nor get the list. Always
  // a new file: whatever had the name before keeps its bytes.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  {
    // A name this run knows to be free in any spelling (the test file) is made new in one step;
    // whatever stands in the way sends it the long way round.
    Resolved r = Resolve(name, Leaf::kAsSpelled);
    if (r.error == kOk && !r.leaf.empty() && KnownAbsent(r.dir, r.leaf)) {
      int fd = ::open(r.path().c_str(), flags, 0666);
      if (fd >= 0) {
        Learned(r.dir, r.leaf, true);
        open_[fd] = OpenFile{name, r.path()};
        return {fd, kOk};
      }
    }
  }
  Resolved r = Resolve(name);
  if (r.error != kOk) return {-1, Failed("create", name, r, r.error, r.reason)};
  if (r.leaf.empty()) return {-1, Failed("create", name, r, kAccessDenied, "a directory")};
  const std::string path = r.path();
  if (r.exists) {
    // A file or a link is replaced by removing its name: a hard link's other name, or a link's
    // target (outside the board, say), is never written through. A directory, a pipe or a
    // device stays, and refuses.
    if (ReadOnly(r.st))
      return {-1, Failed("create", name, r, kAccessDenied, "a read-only file is in the way")};
    if (S_ISDIR(r.st.st_mode)) return {-1, Failed("create", name, r, kAccessDenied, "a directory")};
    if (!S_ISREG(r.st.st_mode) && !S_ISLNK(r.st.st_mode))
      return {-1, Failed("create", name, r, kAccessDenied, "not a regular file")};
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      const int err = errno;
      return {-1,
              Failed("create", name, r, DosCodeFromErrno(err, kAccessDenied), std::strerror(err))};
    }
  }
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    const int err = errno;
    return {-1,
            Failed("create", name, r, DosCodeFromErrno(err, kAccessDenied), std::strerror(err))};
  }
  if (!r.exists) Learned(r.dir, r.leaf, true);
  open_[fd] = OpenFile{name, path};
  return {fd, kOk};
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

int PosixDosFiles::Write(FileHandle file, const char* data, std::size_t size) {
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

int PosixDosFiles::Sync(FileHandle file) {
  if (::fsync(file) == 0) return kOk;
  return FailedOn("sync", file, DosCodeFromErrno(errno, kWriteError), errno);
}

int PosixDosFiles::Close(FileHandle file) {
  // Linux releases the descriptor even when close reports an error, so it is never retried.
  const int code = ::close(file) == 0 || errno == EINTR
                       ? kOk
                       : FailedOn("close", file, DosCodeFromErrno(errno, kWriteError), errno);
  open_.erase(file);
  return code;
}

int PosixDosFiles::Erase(const std::string& name) {
  Resolved r = Resolve(name);
  if (r.error != kOk) return Failed("erase", name, r, r.error, r.reason);
  if (!r.exists) return Failed("erase", name, r, kFileNotFound, std::strerror(ENOENT));
  if (r.leaf.empty() || S_ISDIR(r.st.st_mode))
    return Failed("erase", name, r, kAccessDenied, "a directory, not a file");
  if (ReadOnly(r.st)) return Failed("erase", name, r, kAccessDenied, "a read-only file");
  if (::unlink(r.path().c_str()) != 0) {
    const int err = errno;
    return Failed("erase", name, r, DosCodeFromErrno(err, kAccessDenied), std::strerror(err));
  }
  Learned(r.dir, r.leaf, false);
  return kOk;
}

int PosixDosFiles::Rename(const std::string& from, const std::string& to) {
  {
    // The usual rename of a download, the list to a backup name this run knows to be free in
    // any spelling, is tried at once; whatever stands in the way sends it the long way round.
    Resolved source = Resolve(from, Leaf::kAsSpelled);
    Resolved target = Resolve(to, Leaf::kAsSpelled);
    if (source.error == kOk && target.error == kOk && !source.leaf.empty() &&
        !target.leaf.empty() && KnownAbsent(target.dir, target.leaf) &&
        ::renameat2(AT_FDCWD, source.path().c_str(), AT_FDCWD, target.path().c_str(),
                    RENAME_NOREPLACE) == 0) {
      Learned(source.dir, source.leaf, false);
      Learned(target.dir, target.leaf, true);
      renamed_away_[Key(source.dir, source.leaf)] = source.leaf;
      return kOk;
    }
  }
  Resolved source = Resolve(from);
  Resolved target;
  auto failed = [&](int code, std::string reason) {
    IoFailure failure{code, "rename", from};
    if (!source.dir.empty()) failure.host_path = source.path();
    failure.dos_target = to;
    if (!target.dir.empty()) failure.host_target = target.path();
    failure.reason = std::move(reason);
    NoteIoFailure(std::move(failure));
    return code;
  };
  if (source.error != kOk) return failed(source.error, source.reason);
  if (!source.exists || source.leaf.empty()) return failed(kFileNotFound, std::strerror(ENOENT));
  target = Resolve(to);
  if (target.error != kOk) return failed(target.error, target.reason);
  if (target.exists || target.leaf.empty()) return failed(kAccessDenied, "the new name is taken");
  // The host's rename would silently replace an existing target; DOS's fails, and so does this.
  if (::renameat2(AT_FDCWD, source.path().c_str(), AT_FDCWD, target.path().c_str(),
                  RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS)
      return failed(DosCodeFromErrno(errno, kAccessDenied), std::strerror(errno));
    // A file system without no-replace renames: the target was found missing just above.
    if (::rename(source.path().c_str(), target.path().c_str()) != 0)
      return failed(DosCodeFromErrno(errno, kAccessDenied), std::strerror(errno));
  }
  Learned(source.dir, source.leaf, false);
  Learned(target.dir, target.leaf, true);
  renamed_away_[Key(source.dir, source.leaf)] = source.leaf;
  return kOk;
}

bool PosixDosFiles::Exists(const std::string& name) {
  Resolved r = Resolve(name);
  return r.error == kOk && r.exists;
}

int PosixDosFiles::SyncDirectoryOf(const std::string& name) {
  Resolved r = Resolve(name, Leaf::kAsSpelled);
  if (r.error != kOk) return Failed("sync the directory of", name, r, r.error, r.reason);
  int fd = ::open(r.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    return Failed("sync the directory of", name, r, DosCodeFromErrno(err, kWriteError),
                  std::strerror(err));
  }
  // Some file systems cannot sync a directory at all; there is nothing more to do there.
  int code = kOk;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int err = errno;
    code = Failed("sync the directory of", name, r, DosCodeFromErrno(err, kWriteError),
                  std::strerror(err));
  }
  ::close(fd);
  return code;
}

DiskEntry PosixDosFiles::Look(const std::string& name) {
  DiskEntry entry;
  Resolved r = Resolve(name);
  entry.error = r.error;
  entry.reason = r.reason;
  if (r.error != kOk) return entry;
  entry.host_path = r.path();
  // One key for every name of the entry: its directory with links resolved, and its DOS name.
  std::string dir = r.dir;
  if (char* real = ::realpath(r.dir.c_str(), nullptr)) {
    dir = real;
    std::free(real);
  }
  entry.key = r.leaf.empty() ? dir : dir + "/" + UPPER(r.leaf);
  if (r.exists) {
    entry.kind = S_ISREG(r.st.st_mode)   ? DiskEntry::kFile
                 : S_ISDIR(r.st.st_mode) ? DiskEntry::kDirectory
                 : S_ISLNK(r.st.st_mode) ? DiskEntry::kLink
                                         : DiskEntry::kOther;
    entry.read_only = ReadOnly(r.st);
  }
  entry.directory_writable = ::access(r.dir.c_str(), W_OK | X_OK) == 0;
  return entry;
}

void PosixDosFiles::CopyOwner(FileHandle from, FileHandle to) {
  struct stat st;
  struct stat now;
  if (::fstat(from, &st) != 0 || ::fstat(to, &now) != 0) return;
  // Most lists already have what a new file gets: changing nothing spares the disk an inode
  // update on every download.
  if (now.st_uid == st.st_uid && now.st_gid == st.st_gid) return;
  // Where the process may not give the file away, it may still be able to set the group.
  if (::fchown(to, st.st_uid, st.st_gid) != 0)
    (void)::fchown(to, static_cast<uid_t>(-1), st.st_gid);
}

void PosixDosFiles::CopyMode(FileHandle from, FileHandle to) {
  struct stat st;
  struct stat now;
  if (::fstat(from, &st) != 0 || ::fstat(to, &now) != 0) return;
  // After the owner and the data: a change of owner, or a write, can clear set-id bits.
  if ((now.st_mode & 07777) != (st.st_mode & 07777)) (void)::fchmod(to, st.st_mode & 07777);
}

DosResult<FileHandle> PosixDosFiles::LockDirectoryOf(const std::string& name, bool wait) {
  Resolved r = Resolve(name, Leaf::kAsSpelled);
  if (r.error != kOk) return {-1, Failed("lock the directory of", name, r, r.error, r.reason)};
  const int fd = ::open(r.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    const int code =
        err == ENOENT || err == ENOTDIR ? kPathNotFound : DosCodeFromErrno(err, kAccessDenied);
    return {-1, Failed("lock the directory of", name, r, code, std::strerror(err))};
  }
  if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    // Held by another run, or a stop signal cut the wait short. Any other failure is a file
    // system that keeps no locks (some network ones): the run goes on without one.
    if (errno == EWOULDBLOCK || errno == EINTR) {
      ::close(fd);
      return {-1, kLockViolation};
    }
  }
  // Nobody else can be writing in the directory now: a temporary list in it is a killed run's.
  if (swept_.insert(r.dir).second) ReadListing(r.dir, true);
  return {fd, kOk};
}

void PosixDosFiles::UnlockDirectory(FileHandle lock) {
  open_.erase(lock);
  ::close(lock);
}

DosResult<TemporaryFile> PosixDosFiles::CreateTemporaryFor(const std::string& name) {
  Resolved r = Resolve(name, Leaf::kAsSpelled);
  if (r.error != kOk) return {{}, Failed("create the new list for", name, r, r.error, r.reason)};
  if (r.leaf.empty())
    return {{}, Failed("create the new list for", name, r, kAccessDenied, "a directory")};
  Resolved at = r;
  at.leaf = TemporaryName(r.leaf);
  const std::string path = at.path();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  // Only a killed run with this process id can have left the name, and it is done with it.
  if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0)
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    return {{},
            Failed("create the new list for", name, at, DosCodeFromErrno(err, kAccessDenied),
                   std::strerror(err))};
  }
  temporaries_.insert(path);
  open_[fd] = OpenFile{"the new " + name, path};
  return {{fd, path}, kOk};
}

int PosixDosFiles::ReplaceWith(const std::string& temporary, const std::string& name) {
  Resolved target = Resolve(name);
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
  if (!target.exists) Learned(target.dir, target.leaf, true);
  return kOk;
}

int PosixDosFiles::Remove(const std::string& name) {
  if (temporaries_.count(name) > 0) {
    if (::unlink(name.c_str()) != 0) {
      const int err = errno;
      NoteIoFailure(IoFailure{DosCodeFromErrno(err, kAccessDenied), "remove", name, name, "", "",
                              std::strerror(err)});
      return DosCodeFromErrno(err, kAccessDenied);
    }
    temporaries_.erase(name);
    return kOk;
  }
  Resolved r = Resolve(name);
  if (r.error != kOk) return Failed("remove", name, r, r.error, r.reason);
  if (!r.exists) return Failed("remove", name, r, kFileNotFound, std::strerror(ENOENT));
  if (r.leaf.empty() || S_ISDIR(r.st.st_mode))
    return Failed("remove", name, r, kAccessDenied, "a directory, not a file");
  if (::unlink(r.path().c_str()) != 0) {
    const int err = errno;
    return Failed("remove", name, r, DosCodeFromErrno(err, kAccessDenied), std::strerror(err));
  }
  Learned(r.dir, r.leaf, false);
  return kOk;
}

int PosixDosFiles::Link(const std::string& from, const std::string& to) {
  Resolved source = Resolve(from);
  Resolved target;
  auto failed = [&](int code, std::string reason) {
    IoFailure failure{code, "link", from};
    if (!source.dir.empty()) failure.host_path = source.path();
    failure.dos_target = to;
    if (!target.dir.empty()) failure.host_target = target.path();
    failure.reason = std::move(reason);
    NoteIoFailure(std::move(failure));
    return code;
  };
  if (source.error != kOk) return failed(source.error, source.reason);
  if (!source.exists || source.leaf.empty()) return failed(kFileNotFound, std::strerror(ENOENT));
  if (S_ISDIR(source.st.st_mode)) return failed(kAccessDenied, "a directory, not a file");
  target = Resolve(to);
  if (target.error != kOk) return failed(target.error, target.reason);
  if (target.exists || target.leaf.empty()) return failed(kAccessDenied, "the new name is taken");
  if (::link(source.path().c_str(), target.path().c_str()) != 0) {
    const int err = errno;
    switch (err) {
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
  Learned(target.dir, target.leaf, true);
  return kOk;
}

}  // namespace tik
