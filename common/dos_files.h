// The DOS file services the programs use, behind one small interface so that tests can replace
// the disk with a fake that fails any chosen operation.
//
// Names are DOS names as the programs build them ("D:\UPLOAD\FILES.BBS", "\MAX\FILES.BBS",
// "FILES.BBS") or names a sysop typed on the command line ("/var/bbs/log/max.log"). How they map
// onto the host is the implementation's business (see dos_files_posix.h).
#pragma once

#include <cstddef>
#include <string>

#include "common/dos_error.h"

namespace tik {

using FileHandle = int;

// A value or the DOS code of the failure that prevented it.
template <class T>
struct DosResult {
  T value{};
  int error = kOk;
  bool ok() const { return error == kOk; }
};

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
  // Entries may be made and removed in its directory.
  bool directory_writable = true;
};

// Every operation a fake can count and fail, in the order used by the fault switch.
enum class DosOp {
  kOpenRead,
  kCreate,
  kRead,
  kWrite,
  kSync,
  kClose,
  kErase,
  kRename,
  kExists,
  kSyncDirectory,
};
const char* DosOpName(DosOp op);

class DosFiles {
 public:
  virtual ~DosFiles() = default;

  // Opens an existing regular file for reading. Fails with 2 (no such file), 3 (no such
  // directory), 5 (a directory or otherwise not readable) or 4.
  virtual DosResult<FileHandle> OpenRead(const std::string& name) = 0;

  // Creates `name` as a new empty file, or truncates the file of that name; never follows a
  // symbolic link at the last component (the link itself is replaced). A read-only file (no write
  // permission bit set) cannot be created over: 5, even for root, as on DOS.
  virtual DosResult<FileHandle> Create(const std::string& name) = 0;

  // Reads up to `size` bytes; 0 at the end of the file. Fails with 100 and the like.
  virtual DosResult<std::size_t> Read(FileHandle file, char* buffer, std::size_t size) = 0;

  // Writes all `size` bytes or fails (101 for a full disk, a quota or a size limit).
  virtual int Write(FileHandle file, const char* data, std::size_t size) = 0;

  // Puts what was written to `file` on the disk: a DOS close did; a host close does not.
  virtual int Sync(FileHandle file) = 0;

  virtual int Close(FileHandle file) = 0;

  // Removes a file. A read-only file or a directory cannot be erased: 5.
  virtual int Erase(const std::string& name) = 0;

  // Gives a file a new name in the same directory. Fails with 5 when `to` exists: it is never
  // replaced. Works on read-only files, as on DOS.
  virtual int Rename(const std::string& from, const std::string& to) = 0;

  // Whether any directory entry matches `name`: files of every kind and directories count.
  virtual bool Exists(const std::string& name) = 0;

  // Puts the directory entry changes of the directory holding `name` on the disk.
  virtual int SyncDirectoryOf(const std::string& name) = 0;

  // Gives `to` the owner, group and permission bits of `from`, as far as the process may; never
  // fails (a list keeps what it can of its attributes, and the rewrite goes on).
  virtual void CopyAttributes(FileHandle from, FileHandle to) = 0;

  // Opens for reading a name the sysop typed on the command line, where relative and "/" names
  // are the host's own (see `NameOrigin`). By default, as `OpenRead`.
  virtual DosResult<FileHandle> OpenTyped(const std::string& name) { return OpenRead(name); }

  // What stands under `name`. By default told by `Exists` alone, keyed by the name as given.
  virtual DiskEntry Look(const std::string& name);
};

}  // namespace tik
