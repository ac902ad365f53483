// A dry run's disk: an in-memory overlay over the real file services. Everything a run would
// change (new lists, replacements, erasures) happens in memory; the disk is only read, and answers
// for every name the run has not touched. Each operation fails as the disk would, with the same
// code, so a dry run prints the console of a real run.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"

namespace tik {

class DryRunFiles final : public DosFiles {
 public:
  // `disk` is read (and looked at with `Look`), never changed.
  explicit DryRunFiles(DosFiles& disk) : disk_(disk) {}

  DosResult<FileHandle> OpenRead(const std::string& name) override;
  DosResult<FileHandle> Create(const std::string& name) override;
  DosResult<std::size_t> Read(FileHandle file, char* buffer, std::size_t size) override;
  DosStatus Write(FileHandle file, const char* data, std::size_t size) override;
  DosStatus Sync(FileHandle file) override;
  DosStatus Close(FileHandle file) override;
  DosStatus Erase(const std::string& name) override;
  bool Exists(const std::string& name) override;
  DosStatus SyncDirectoryOf(const std::string& name) override;
  // Owners are the disk's business: nothing to keep in memory.
  void CopyOwner(FileHandle from, FileHandle to) override;
  void CopyMode(FileHandle from, FileHandle to) override;
  // No lock is taken: the disk is only read, and what killed runs left on it stays there.
  DosResult<FileHandle> LockDirectoryOf(const std::string& name, bool wait) override;
  void UnlockDirectory(FileHandle lock) override;
  DosResult<TemporaryFile> CreateTemporaryFor(const std::string& name) override;
  DosStatus ReplaceWith(const std::string& temporary, const std::string& name) override;
  DosStatus Remove(const std::string& name) override;
  DosStatus Link(const std::string& from, const std::string& to) override;
  // The sysop's own input (the log, AREAS.CTL) is read from the disk as it stands.
  DosResult<FileHandle> OpenTyped(const std::string& name) override;
  DiskEntry Look(const std::string& name) override;
  // What the board appends meanwhile is the real run's to carry over: a dry run waits for no
  // writer, takes no lease, carries nothing and leaves no note (the disk's defaults).

  // Tells `diagnostics`, for every file the run would leave otherwise than it found it, what
  // would become of it: for a FILES.BBS, each changed line, old and new, with its number (lines
  // as the programs read them, see text_file.h); for any other file, whether it would be made,
  // replaced or erased. Nothing when nothing changes.
  void Report(Diagnostics& diagnostics);

 private:
  // What the run has made of one directory entry.
  struct Node {
    enum State { kGone, kFile, kDirectory, kOther } state = kGone;
    // The file's content when it was written in this run; null while it is a disk file (or a
    // named pipe and the like), read from the disk under `disk_name`.
    std::shared_ptr<std::string> content;
    std::string disk_name;
    bool read_only = false;
  };
  // How the entry stood on the disk before the run touched it, for the report.
  struct Origin {
    std::string dos_name;  // the first name the run reached it by
    std::string host_path;
    bool was_file = false;  // a file (or a link to one) stood there
  };
  struct Handle {
    FileHandle disk = -1;  // a disk file being read, or -1 for a file in memory
    std::shared_ptr<std::string> content;
    std::size_t pos = 0;
    bool reading = false;  // opened for reading: read no further than `size_at_open`
    std::size_t size_at_open = 0;
    bool read_only = false;  // of the file read
    std::string key;         // of the file written
  };

  // The node for `entry`, made from what the disk holds when the run has not touched it yet.
  Node& Touch(const std::string& name, const DiskEntry& entry);
  DosStatus Fail(const char* operation, const std::string& name, const DiskEntry& entry, int code,
                 const char* reason);
  // The whole content of the disk file `name`; false when it cannot be read.
  bool ReadDisk(const std::string& name, std::string& content);
  // The lines of `content`, read with the programs' own reader.
  std::vector<std::string> Lines(std::string content);

  DosFiles& disk_;
  std::map<std::string, Node> nodes_;
  std::map<std::string, Origin> origins_;
  std::vector<std::string> order_;  // keys in the order the run first touched them
  int temporaries_ = 0;             // new lists made under temporary names so far
  std::map<FileHandle, Handle> handles_;
  FileHandle next_handle_ = 1 << 20;  // far from the disk's own numbers
};

}  // namespace tik
