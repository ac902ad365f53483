// The few file services the log's state needs beyond the DOS ones: a file's identity, the log's
// real place on the host, and the state file and its journal, which are replaced and appended the
// way no instant of a crash leaves them cut. Names here are host names (or the test disk's).
#pragma once

#include <cstdint>
#include <string>

#include "common/dos/dos_files.h"

namespace tik {

// Which file a name stands for on the host.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// What a failed state operation was: the code a run stops with, and why in the system's words.
struct StateResult {
  int error = kOk;
  std::string reason;
  bool ok() const { return error == kOk; }
};

class StateDisk {
 public:
  virtual ~StateDisk() = default;

  // The identity of `file`, open through the DOS file services.
  virtual DosResult<FileId> IdentityOf(FileHandle file) = 0;

  // The size of `file` as it is now.
  virtual DosResult<std::uint64_t> SizeOf(FileHandle file) = 0;

  // The identity of what stands under `name` itself (a link is not followed); `error` 2 when
  // nothing does.
  virtual DosResult<FileId> IdentityOfName(const std::string& name) = 0;

  // The name of the file `file` is, after every link on the way: its directory and its own
  // spelling there.
  virtual DosResult<std::string> RealNameOf(FileHandle file) = 0;

  // Opens the state file `name` for reading and locking without following a link; creates it
  // (mode 0600) when it is missing and `create`. `error` 2 when it is missing otherwise.
  virtual DosResult<FileHandle> OpenState(const std::string& name, bool create,
                                          std::string& reason) = 0;

  // Takes the exclusive lock of the open state `file`: at once, or kLockViolation (33) when
  // another run holds it; with `wait`, only after a short while (a tenth of a second at most) or
  // a signal.
  virtual int LockState(FileHandle file, bool wait) = 0;

  // Reads the whole open `file`.
  virtual DosResult<std::string> ReadWhole(FileHandle file) = 0;

  // Lets go of the lock and closes.
  virtual void CloseState(FileHandle file) = 0;

  // Reads the whole file `name`; `error` 2 when there is none.
  virtual DosResult<std::string> ReadFile(const std::string& name) = 0;

  // Replaces `name` with `content` in one step (0600, written beside it, put on the disk,
  // renamed over it, the directory put on the disk). When `held` is an open, locked state, the
  // new file is locked before it takes the name, so that no instant leaves the state unlocked,
  // and `held` becomes it.
  virtual StateResult Replace(const std::string& name, const std::string& content,
                              FileHandle* held) = 0;

  // Appends `record` to `name` (made 0600 when missing) and puts it on the disk before it
  // returns.
  virtual StateResult Append(const std::string& name, const std::string& record) = 0;

  // Removes `name` when it is there, and puts that on the disk.
  virtual StateResult Remove(const std::string& name) = 0;

  // A regular file in `directory` with identity `id`; empty when there is none.
  virtual std::string FindInDirectory(const std::string& directory, const FileId& id) = 0;

  // The directory part of `name` and its own spelling, as this disk writes names.
  virtual std::string DirectoryOf(const std::string& name) = 0;
  virtual std::string Join(const std::string& directory, const std::string& leaf) = 0;
};

// The host's: POSIX calls on host paths; `FileHandle`s of the DOS services are descriptors.
StateDisk& HostStateDisk();

}  // namespace tik
