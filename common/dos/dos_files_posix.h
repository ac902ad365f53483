// The DOS file services on a POSIX host.
//
// Names are mapped with `MapDosName` (names typed on the command line with `OpenTyped` alone),
// then each component is found case-insensitively (ASCII)
// among the existing entries, an exact-case match first, so a board whose lists are spelled
// "files.bbs" on the host is served when the programs ask for "FILES.BBS". A new file takes the
// spelling given; a list replaced with `ReplaceWith` keeps its host spelling: the board's other
// programs may read the list by that spelling.
//
// Directory listings are read only when the exact spelling and its upper- and lower-case forms
// are all missing, and are kept (and kept up to date with this run's own changes) for the rest of
// the run, so a download into an upload directory of 20,000 files does not list it each time.
//
// A directory is locked with flock(2) on the directory itself. The first time a run holds a
// directory's lock it lists the directory once, removing the temporary lists killed runs left
// there (temporary_name.h: exactly that name for FILES.BBS or FILES.BAK, a regular file with one
// link, its process gone) and keeping the rest as its listing. A temporary of any other file (a
// bulletin) is swept the same way, for that file alone, before the first new one is made.
//
// A temporary file is created owner-only (0600) and gets the old file's owner and group before
// its data, and its extended attributes (ACLs among them) and permission bits, without the
// set-id bits, after its data and before it takes the file's name.
//
// A rewrite's note of how much of the old list it read is the extended attribute
// "user.tik-read" of the old list (decimal bytes); it never comes along to a new list.
//
// The lookup, the listings and what the run learned of them are kept by `HostNames`
// (host_names.h); this class does the operations.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "common/dos/dos_names.h"

namespace tik {

class HostNames;
struct Resolved;

// The extended attribute that notes how much of an old list a rewrite took (see `NoteRead`).
inline constexpr char kNoteAttribute[] = "user.tik-read";

// The DOS code for `err` (an errno value); `fallback` for values without a closer DOS meaning.
int DosCodeFromErrno(int err, int fallback);

class PosixDosFiles : public DosFiles {
 public:
  // `roots` is the drive table; by default the environment's `TIK_DRIVE_X` variables. A mistake
  // in the setup (a drive letter with no root, a root that is no directory, a "\" name while
  // the current directory lies on no drive) is told to `diagnostics` once; every failure
  // carries what failed: the operation, the name, the host path and the system's reason.
  explicit PosixDosFiles(DriveRoots roots = DriveRootFromEnvironment,
                         Diagnostics& diagnostics = NoDiagnostics());
  ~PosixDosFiles() override;

  DosResult<FileHandle> OpenRead(const std::string& name) override;
  DosResult<FileHandle> Create(const std::string& name) override;
  DosResult<std::size_t> Read(FileHandle file, char* buffer, std::size_t size) override;
  DosStatus Write(FileHandle file, const char* data, std::size_t size) override;
  DosStatus Sync(FileHandle file) override;
  DosStatus Close(FileHandle file) override;
  DosStatus Erase(const std::string& name) override;
  bool Exists(const std::string& name) override;
  DosStatus SyncDirectoryOf(const std::string& name) override;
  void CopyOwner(FileHandle from, FileHandle to) override;
  void CopyMode(FileHandle from, FileHandle to) override;
  void GiveNewFileMode(FileHandle to) override;
  DosResult<FileHandle> LockDirectoryOf(const std::string& name, bool wait) override;
  void UnlockDirectory(FileHandle lock) override;
  DosResult<TemporaryFile> CreateTemporaryFor(const std::string& name) override;
  DosStatus ReplaceWith(const std::string& temporary, const std::string& name) override;
  DosStatus Remove(const std::string& name) override;
  DosStatus Link(const std::string& from, const std::string& to) override;
  DosResult<FileHandle> OpenTyped(const std::string& name) override;
  void TakeAsTyped(const std::string& name) override;
  DiskEntry Look(const std::string& name) override;
  std::string KeyOf(const std::string& name) override;
  bool CarriesAppends() const override { return true; }
  unsigned long long ReadBound(FileHandle file) override;
  DosResult<unsigned long long> SizeNow(FileHandle file) override;
  DosResult<std::size_t> ReadAt(FileHandle file, unsigned long long offset, char* buffer,
                                std::size_t size) override;
  DosStatus Append(FileHandle file, const char* data, std::size_t size) override;
  DosResult<FileHandle> OpenAppend(const std::string& name) override;
  HoldEnd WaitForWriters(FileHandle file, const std::string& name) override;
  void SetHoldWait(int seconds) override { hold_wait_seconds_ = seconds; }
  DosStatus NoteRead(FileHandle old_list, unsigned long long bytes) override;
  void DropNote(FileHandle file) override;
  std::optional<unsigned long long> NoteOf(const std::string& name) override;

  // How many directory listings this run has read; for benchmarks and tests of the lookup.
  int listings_read() const;

 private:
  DosResult<FileHandle> Open(const std::string& name, NameOrigin origin);
  // Copies every extended attribute (ACLs, user attributes, labels) of `from` onto `to`, telling
  // each that does not come along.
  void CopyAttributes(FileHandle from, FileHandle to);
  // The failure `code` of `operation` on `name`, which led to `r`.
  static DosStatus Failed(const char* operation, const std::string& name, const Resolved& r,
                          int code, std::string reason);
  // The failure `code` of `operation` on the open `file`.
  DosStatus FailedOn(const char* operation, FileHandle file, int code, int err,
                     const char* reason = nullptr);

  std::string KeyOf(const Resolved& r);

  std::unique_ptr<HostNames> names_;  // where names lead on the host
  Diagnostics& diagnostics_;
  struct OpenFile {
    std::string dos_name;
    std::string host_path;
    // A file opened for reading is read no further than the size it had then.
    bool bounded = false;
    unsigned long long size = 0;
    unsigned long long done = 0;
    // What the file's last status call said (at its open, its creation, or the last
    // `SizeNow`): owner and mode come from it, not from another call a moment later.
    bool status_known = false;
    struct stat status {};
  };
  // The status of the open `file`: the one kept from its last status call, else asked now.
  bool StatusOf(FileHandle file, struct stat& st);
  // After a change of the open `file`'s owner or mode: its kept status no longer says so.
  void ForgetStatus(FileHandle file);
  // For naming the file of a failed read or write, and bounding the reads.
  std::unordered_map<FileHandle, OpenFile> open_;
  std::unordered_set<std::string> temporaries_;  // host paths of this run's temporary files
  int hold_wait_seconds_ = kDefaultHoldWaitSeconds;
};

}  // namespace tik
