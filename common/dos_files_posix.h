// The DOS file services on a POSIX host.
//
// Names are mapped with `MapDosName`, then each component is found case-insensitively (ASCII)
// among the existing entries, an exact-case match first, so a board whose lists are spelled
// "files.bbs" on the host is served when the programs ask for "FILES.BBS". A new file takes the
// spelling given, except that a file this run renamed away and creates again keeps its host
// spelling: the board's other programs may read the list by that spelling.
//
// Directory listings are read only when the exact spelling and its upper- and lower-case forms
// are all missing, and are kept (and kept up to date with this run's own changes) for the rest of
// the run, so a download into an upload directory of 20,000 files does not list it each time.
#pragma once

#include <sys/stat.h>

#include <map>
#include <string>
#include <unordered_map>

#include "common/dos_files.h"
#include "common/dos_names.h"

namespace tik {

// The DOS code for `err` (an errno value); `fallback` for values without a closer DOS meaning.
int DosCodeFromErrno(int err, int fallback);

class PosixDosFiles : public DosFiles {
 public:
  // `roots` is the drive table; by default the environment's `TIK_DRIVE_X` variables.
  explicit PosixDosFiles(DriveRoots roots = DriveRootFromEnvironment);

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
  void CopyAttributes(FileHandle from, FileHandle to) override;

  // The host path `name` maps to: the existing entry's, or where a new file would be made.
  // Empty when a directory on the way does not exist.
  std::string HostPath(const std::string& name);

  // How many directory listings this run has read; for benchmarks and tests of the lookup.
  int listings_read() const { return listings_read_; }

 private:
  struct Resolved {
    int error = kOk;   // kPathNotFound when a directory on the way is missing
    std::string dir;   // host directory holding the entry
    std::string leaf;  // host spelling of the entry; empty when the name is `dir` itself
    bool exists = false;
    struct stat st {};  // of the entry itself (not of what a link points to), when it exists
    std::string path() const { return leaf.empty() ? dir : dir + "/" + leaf; }
  };

  // How `Resolve` treats the last part of a name: looked up among the entries (`exists` and `st`
  // then tell about it), or taken as spelled (or as this run renamed it away), not looked at.
  enum class Leaf { kLookUp, kAsSpelled };
  Resolved Resolve(const std::string& name, Leaf leaf = Leaf::kLookUp);
  // Whether this run's listing of `dir` shows no spelling at all of `leaf`: a file made under
  // that exact spelling then stands alone, and needs no lookup first.
  bool KnownAbsent(const std::string& dir, const std::string& leaf) const;
  // The host spelling of `part` in `dir`, or "" when no entry matches; `st` gets the entry's own
  // status when one does.
  std::string FindEntry(const std::string& dir, const std::string& part, struct stat* st);
  // Upper-cased name -> host spelling, for `dir`; read once per run.
  const std::map<std::string, std::string>& Listing(const std::string& dir);
  void Learned(const std::string& dir, const std::string& leaf, bool added);

  DriveRoots roots_;
  std::unordered_map<std::string, std::map<std::string, std::string>> listings_;
  std::unordered_map<std::string, std::string> directories_;     // dir + "/" + UPPER -> spelling
  std::unordered_map<std::string, std::string> renamed_away_;    // dir + "/" + UPPER -> spelling
  int listings_read_ = 0;
};

}  // namespace tik
