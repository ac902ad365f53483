// The DOS file services the programs use, behind one small interface so that a dry run can lay
// an overlay over the disk and tests can replace it with a fake that fails any chosen operation.
// Every method is one a program's run calls. A failed operation returns the DOS code of its
// failure together with what failed (`DosStatus`, `DosResult` in dos_error.h).
//
// Names are DOS names as the programs build them ("D:\UPLOAD\FILES.BBS", "\MAX\FILES.BBS",
// "FILES.BBS") or names a sysop typed on the command line ("/var/bbs/log/max.log"). How they map
// onto the host is the implementation's business (see dos_files_posix.h).
//
// Beyond what DOS offered, a list is replaced the way no instant, crash or second run can leave
// it lost or cut: under the lock of its directory, the new list is written under a temporary
// name beside it, put on the disk, and renamed over the old one (see list_rewrite.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/dos/dos_error.h"

namespace tik {

using FileHandle = int;

// What stands under a name, told without changing anything: what an overlay of the disk (a dry
// run) needs to answer every operation as the disk would.
struct DiskEntry {
  enum Kind { kNone, kFile, kDirectory, kLink, kOther };
  // The code of a name that reaches no directory (3), and why.
  int error = kOk;
  std::string reason;
  // One for all names of an entry: its directory and upper-cased name.
  std::string key;
  // Where the name leads on the host.
  std::string host_path;
  // What stands there; kNone when nothing does.
  Kind kind = kNone;
  // A file without write permission: not created over, not erased.
  bool read_only = false;
  // The entry's own device and inode, when the disk tells them (else 0): one file under two
  // names, hard links among them, has one pair.
  unsigned long long device = 0;
  unsigned long long inode = 0;
  // How many names the entry has, when the disk tells (else 0): with one, no other name leads
  // to it.
  unsigned long long links = 0;
  // Entries may be made and removed in its directory.
  bool directory_writable = true;
};

// A new file under a name that no board program lists, in the directory of the file it is to
// replace. `name` is for `ReplaceWith` and `Remove` only; it is no DOS name a sysop would see.
struct TemporaryFile {
  FileHandle file = -1;
  std::string name;
};

// How a wait for the other writers of a file ended (`DosFiles::WaitForWriters`).
enum class HoldEnd {
  kFree,       // nobody else holds it open for writing (or nobody can be seen doing so)
  kStillHeld,  // someone still did when the wait's bound passed (told on standard error)
  kStopped,    // a stop was asked for during the wait
};

inline constexpr int kDefaultHoldWaitSeconds = 5;

class DosFiles {
 public:
  virtual ~DosFiles() = default;

  // Opens an existing regular file for reading. Fails with 2 (no such file), 3 (no such
  // directory), 5 (a directory or otherwise not readable) or 4.
  virtual DosResult<FileHandle> OpenRead(const std::string& name) = 0;

  // Creates `name` as a new empty file. An existing file or symbolic link of that name is
  // replaced, never written through: its name is removed and a new file made in its place, so a
  // file that also has another name (a hard link, a link's target) keeps its bytes. A read-only
  // file (no write permission bit set) cannot be created over: 5, even for root, as on DOS; nor
  // can a directory or a device.
  virtual DosResult<FileHandle> Create(const std::string& name) = 0;

  // Reads up to `size` bytes; 0 at the end of the file. A file opened with `OpenRead` is read no
  // further than the size it had when it was opened; one that ends before that size has shrunk
  // under the reader: 100. Fails with 100 and the like.
  virtual DosResult<std::size_t> Read(FileHandle file, char* buffer, std::size_t size) = 0;

  // Writes all `size` bytes or fails (101 for a full disk, a quota or a size limit).
  virtual DosStatus Write(FileHandle file, const char* data, std::size_t size) = 0;

  // Puts what was written to `file` on the disk: a DOS close did; a host close does not.
  virtual DosStatus Sync(FileHandle file) = 0;

  virtual DosStatus Close(FileHandle file) = 0;

  // Removes a file. A read-only file or a directory cannot be erased: 5.
  virtual DosStatus Erase(const std::string& name) = 0;

  // Whether any directory entry matches `name`: files of every kind and directories count.
  virtual bool Exists(const std::string& name) = 0;

  // Puts the directory entry changes of the directory holding `name` on the disk.
  virtual DosStatus SyncDirectoryOf(const std::string& name) = 0;

  // Gives `to` the owner and group of `from`, as far as the process may; never fails (a list
  // keeps what it can of its attributes, and the rewrite goes on).
  virtual void CopyOwner(FileHandle from, FileHandle to) = 0;

  // Gives `to` the permission bits of `from` (and with them the read-only attribute), without
  // the set-user-id and set-group-id bits, and its access control list and extended attributes,
  // as far as the process may; never fails (what does not come along is told). Called after the
  // data and before `ReplaceWith`. `to` stays writable through its open handle.
  virtual void CopyMode(FileHandle from, FileHandle to) = 0;

  // Gives the new file `to`, which replaces no file, the mode a new bulletin has (0644): a
  // temporary file is owner-only until then. By default nothing.
  virtual void GiveNewFileMode(FileHandle /*to*/) {}

  // Opens for reading a name the sysop typed on the command line, where relative and "/" names
  // are the host's own (see `NameOrigin`). By default, as `OpenRead`.
  virtual DosResult<FileHandle> OpenTyped(const std::string& name) { return OpenRead(name); }

  // From now on, every operation on `name` takes it as typed on the command line, as
  // `OpenTyped` does: for a file a program writes whose name the sysop gave (tiktop's
  // bulletin). By default nothing changes.
  virtual void TakeAsTyped(const std::string& /*name*/) {}

  // What stands under `name`, changing nothing.
  virtual DiskEntry Look(const std::string& name) = 0;

  // `Look(name).key` alone (empty when the name reaches no directory), for a caller that needs
  // nothing else of the entry.
  virtual std::string KeyOf(const std::string& name) {
    const DiskEntry entry = Look(name);
    return entry.error != kOk ? std::string() : entry.key;
  }

  // ---- Beyond DOS: what keeps runs apart and replacements whole -------------------------------

  // Takes the exclusive lock of the directory holding `name`, which keeps every other run of
  // either program out of that directory until `UnlockDirectory`. The lock is on the directory
  // itself: no file appears in it. Fails with 3 when the directory does not exist, and with 33
  // when another run holds the lock: at once without `wait`; with `wait` only after a short
  // while (a tenth of a second at most) or when a signal arrived during it, so that the caller
  // sees a stop asked for at any moment of the wait, even just before it began. Where the file
  // system keeps no locks, the lock is granted and keeps nobody out.
  //
  // The first time a run holds a directory's lock, the temporary lists (see
  // `CreateTemporaryFor`) that a run killed in the middle of a rewrite left there are removed,
  // one diagnostic line each; nothing else is.
  virtual DosResult<FileHandle> LockDirectoryOf(const std::string& name, bool wait) = 0;

  // Lets go of a lock taken with `LockDirectoryOf`.
  virtual void UnlockDirectory(FileHandle lock) = 0;

  // Creates a new empty file open for writing, readable and writable by its owner alone, under a
  // temporary name (temporary_name.h) in the directory of `name`, for the file that is to
  // replace `name`. Fails as `Create` does.
  virtual DosResult<TemporaryFile> CreateTemporaryFor(const std::string& name) = 0;

  // Renames the closed temporary file `temporary` over `name` in one step: at every instant,
  // crash or not, `name` is either the old file or the new one. `name` keeps its host spelling.
  // Fails with 3 when the directory of `name` is missing, with 5 when `name` is a directory, and
  // with 2 when `temporary` is no new file of this run.
  virtual DosStatus ReplaceWith(const std::string& temporary, const std::string& name) = 0;

  // Removes the file `name` whatever its attributes: a temporary file of this run, or a backup
  // name this run made and takes back. Fails with 2 when there is no such file, with 5 for a
  // directory.
  virtual DosStatus Remove(const std::string& name) = 0;

  // Gives the file `from` a second name `to` in the same directory (a hard link), so that the
  // old list stands under `to` whatever happens to `from`. Fails with 5 when `to` exists (it is
  // never replaced), and with 1 where the file system keeps no hard links (a FAT partition shared
  // with a DOS machine) or does not allow this one.
  virtual DosStatus Link(const std::string& from, const std::string& to) = 0;

  // ---- Beyond DOS: a board that appends to a list while a run rewrites it --------------------
  //
  // The board opens FILES.BBS, appends a line and closes it, taking no lock. What it appends to
  // the old list while the new one is written is carried over into the new list (list_rewrite.h)
  // with these.

  // Whether appends are looked for at all. The services below are needed only where they are;
  // by default they are not (a dry run leaves the board's appends to the real run).
  virtual bool CarriesAppends() const { return false; }

  // How far `Read` reads the file `file` opened with `OpenRead`: the size it had then.
  virtual unsigned long long ReadBound(FileHandle /*file*/) { return 0; }

  // The size the open `file` has now, grown since it was opened or not.
  virtual DosResult<unsigned long long> SizeNow(FileHandle /*file*/) {
    return {0, kInvalidFunction};
  }

  // Reads up to `size` bytes of the open `file` from byte `offset` on, past the size it had when
  // it was opened; 0 at its end.
  virtual DosResult<std::size_t> ReadAt(FileHandle /*file*/, unsigned long long /*offset*/,
                                        char* /*buffer*/, std::size_t /*size*/) {
    return {0, kInvalidFunction};
  }

  // Writes all `size` bytes at the end `file` has at that moment, after whatever another process
  // appended to it since (and so does every later write to `file`). Fails as `Write` does.
  virtual DosStatus Append(FileHandle file, const char* data, std::size_t size) {
    return Write(file, data, size);
  }

  // Opens the existing file `name` for appending with `Append`. Fails as `OpenRead` does.
  virtual DosResult<FileHandle> OpenAppend(const std::string& /*name*/) {
    return {-1, kInvalidFunction};
  }

  // Waits until no other process holds the open `file` (the list `name`) open for writing or
  // mapped shared and writable, at most the hold wait (`SetHoldWait`); a reader is no reason to
  // wait. A stop asked for ends the wait. When the bound passes, standard error names the
  // writers still holding it. A process the run cannot see is not waited for.
  virtual HoldEnd WaitForWriters(FileHandle /*file*/, const std::string& /*name*/) {
    return HoldEnd::kFree;
  }

  // How long `WaitForWriters` waits at most, in seconds; 0 not at all (it only looks).
  virtual void SetHoldWait(int /*seconds*/) {}

  // Notes on the open old list `old_list` (FILES.BAK once the new list has the list's name) that
  // a rewrite took and holds its first `bytes`, so that a later run can carry over what a board
  // appended beyond them if this run ends between the rename and the end of its carry-over; a
  // note made again replaces the last. Made before the new list's sync, which puts it on the disk
  // with the rest before the rename (an extended attribute of the old list: no file appears).
  // Where no note can be made, the rewrite goes on without one.
  virtual DosStatus NoteRead(FileHandle /*old_list*/, unsigned long long /*bytes*/) {
    return kInvalidFunction;
  }

  // Removes the note from the open file `file`.
  virtual void DropNote(FileHandle /*file*/) {}

  // The note a rewrite cut short left on the file `name` (FILES.BAK), if any.
  virtual std::optional<unsigned long long> NoteOf(const std::string& /*name*/) {
    return std::nullopt;
  }
};

}  // namespace tik
