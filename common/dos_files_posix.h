// The DOS file services on a POSIX host.
//
// Names are mapped with `MapDosName` (names typed on the command line with `OpenTyped` alone),
// then each component is found case-insensitively (ASCII)
// among the existing entries, an exact-case match first, so a board whose lists are spelled
// "files.bbs" on the host is served when the programs ask for "FILES.BBS". A new file takes the
// spelling given, except that a file this run renamed away and creates again keeps its host
// spelling: the board's other programs may read the list by that spelling.
//
// Directory listings are read only when the exact spelling and its upper- and lower-case forms
// are all missing, and are kept (and kept up to date with this run's own changes) for the rest of
// the run, so a download into an upload directory of 20,000 files does not list it each time.
//
// A directory is locked with flock(2) on the directory itself. The first time a run holds a
// directory's lock it lists the directory once, removing what killed runs left there (regular
// files named "." + a name + ".tik-" + a process id) and keeping the rest as its listing.
#pragma once

#include <sys/stat.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/diagnostics.h"
#include "common/dos_files.h"
#include "common/dos_names.h"

namespace tik {

// The DOS code for `err` (an errno value); `fallback` for values without a closer DOS meaning.
int DosCodeFromErrno(int err, int fallback);

class PosixDosFiles : public DosFiles {
 public:
  // `roots` is the drive table; by default the environment's `TIK_DRIVE_X` variables. A mistake
  // in the setup (a drive letter with no root, a root that is no directory, a "\" name while
  // the current directory lies on no drive) is told to `diagnostics` once; every failure is
  // noted with `NoteIoFailure`.
  explicit PosixDosFiles(DriveRoots roots = DriveRootFromEnvironment,
                         Diagnostics& diagnostics = NoDiagnostics());

  DosResult<FileHandle> OpenRead(const std::string& name) override;
  DosResult<FileHandle> Create(const std::string& name) override;
  DosResult<std::size_t> Read(FileHandle file, char* buffer, std::size_t size) override;
  int Write(FileHandle file, const char* data, std::size_t size) override;
  int Sync(FileHandle file) override;
  int Close(FileHandle file) override;
  int Erase(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  bool Exists(const std::string& name) override;
  int SyncDirectoryOf(const std::string& name) override;
  void CopyOwner(FileHandle from, FileHandle to) override;
  void CopyMode(FileHandle from, FileHandle to) override;
  DosResult<FileHandle> LockDirectoryOf(const std::string& name, bool wait) override;
  void UnlockDirectory(FileHandle lock) override;
  DosResult<TemporaryFile> CreateTemporaryFor(const std::string& name) override;
  int ReplaceWith(const std::string& temporary, const std::string& name) override;
  int Remove(const std::string& name) override;
  int Link(const std::string& from, const std::string& to) override;
  DosResult<FileHandle> OpenTyped(const std::string& name) override;
  DiskEntry Look(const std::string& name) override;

  // The host path `name` maps to: the existing entry's, or where a new file would be made.
  // Empty when a directory on the way does not exist.
  std::string HostPath(const std::string& name);

  // How many directory listings this run has read; for benchmarks and tests of the lookup.
  int listings_read() const { return listings_read_; }

 private:
  struct Resolved {
    int error = kOk;     // kPathNotFound when a directory on the way is missing
    std::string reason;  // why, when `error` is set
    std::string dir;     // host directory holding the entry (on failure: as far as found)
    std::string leaf;    // host spelling of the entry; empty when the name is `dir` itself
    bool exists = false;
    struct stat st {};  // of the entry itself (not of what a link points to), when it exists
    std::string path() const { return leaf.empty() ? dir : dir + "/" + leaf; }
  };

  // How `Resolve` treats the last part of a name: looked up among the entries (`exists` and `st`
  // then tell about it), or taken as spelled (or as this run renamed it away), not looked at.
  enum class Leaf { kLookUp, kAsSpelled };
  Resolved Resolve(const std::string& name, Leaf leaf = Leaf::kLookUp,
                   NameOrigin origin = NameOrigin::kBoard);
  DosResult<FileHandle> Open(const std::string& name, NameOrigin origin);
  // Notes the failure of `operation` on `name` (which led to `r`) and returns `code`.
  int Failed(const char* operation, const std::string& name, const Resolved& r, int code,
             std::string reason);
  // The same for an operation on an open file.
  int FailedOn(const char* operation, FileHandle file, int code, int err,
               const char* reason = nullptr);
  // Whether the root of `drive` is a directory; tells the sysop once when it is not.
  bool DriveRootUsable(char drive);
  // Tells the sysop once about a name the drive table cannot place.
  void TellFault(const std::string& name, const HostName& host);
  const DriveTable& Drives();
  // Whether this run's listing of `dir` shows no spelling at all of `leaf`: a file made under
  // that exact spelling then stands alone, and needs no lookup first.
  bool KnownAbsent(const std::string& dir, const std::string& leaf) const;
  // The host spelling of `part` in `dir`, or "" when no entry matches; `st` gets the entry's own
  // status when one does.
  std::string FindEntry(const std::string& dir, const std::string& part, struct stat* st);
  // Upper-cased name -> host spelling, for `dir`; read once per run.
  const std::map<std::string, std::string>& Listing(const std::string& dir);
  // Reads `dir` afresh as this run's listing of it, removing what killed runs left there first
  // when `sweep` is set.
  void ReadListing(const std::string& dir, bool sweep);
  void Learned(const std::string& dir, const std::string& leaf, bool added);

  DriveRoots roots_;
  Diagnostics& diagnostics_;
  std::optional<DriveTable> drives_;  // made at the first name, so the current directory counts
  std::array<signed char, 26> root_usable_{};  // per drive: 0 not yet looked at, 1 yes, -1 no
  std::array<bool, 26> unmapped_told_{};
  bool no_current_drive_told_ = false;
  bool not_dos_told_ = false;
  struct OpenFile {
    std::string dos_name;
    std::string host_path;
    // A file opened for reading is read no further than the size it had then.
    bool bounded = false;
    unsigned long long size = 0;
    unsigned long long done = 0;
  };
  // For naming the file of a failed read or write, and bounding the reads.
  std::unordered_map<FileHandle, OpenFile> open_;
  std::unordered_map<std::string, std::map<std::string, std::string>> listings_;
  std::unordered_map<std::string, std::string> directories_;   // dir + "/" + UPPER -> spelling
  std::unordered_map<std::string, std::string> renamed_away_;  // dir + "/" + UPPER -> spelling
  std::unordered_set<std::string> swept_;        // directories cleared of leftovers in this run
  std::unordered_set<std::string> temporaries_;  // host paths of this run's temporary files
  int listings_read_ = 0;
};

}  // namespace tik
