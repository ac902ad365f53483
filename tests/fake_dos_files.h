// An in-memory disk with DOS semantics and one general fault switch, for tests that must see
// exactly which files a run leaves behind when any single operation fails, when the machine
// stops at any operation, or when two runs work on it at once.
// The fuzz targets run on it too, with reads handed out in the sizes they choose.
//
// Names are compared case-insensitively with "/" and "\" alike; a file's directory is the part
// of its name before the last "\" (or ":"), and must exist for a file to be made there. The
// names "" (the current directory) and "X:" / "X:\" (drive roots) always exist.
//
// Like a real disk after a power cut, the fake keeps apart what was put on the disk from what
// was not: a file's data is on the disk from its last `Sync`, a change of directory entries from
// the next `SyncDirectoryOf` in that directory. Files and directories a test adds are on the
// disk at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/dos/dos_files.h"

namespace tik::testing {

// Every operation the fake counts and can fail, in the order used by the fault switch.
enum class DosOp {
  kOpenRead,
  kCreate,
  kRead,
  kWrite,
  kSync,
  kClose,
  kErase,
  kExists,
  kSyncDirectory,
  kLock,
  kUnlock,
  kCreateTemporary,
  kReplace,
  kRemove,
  kLink,
};
// The operation as `FakeDosFiles::calls` names it ("open", "create"...).
const char* DosOpName(DosOp op);

// Told when a run waits for a directory lock that no other run can let go of. Each program that
// links the fake says what that is: a failure of the running test, a fuzz finding.
void ReportStuckWait(const std::string& what);

class FakeDosFiles : public DosFiles {
 public:
  void AddDirectory(const std::string& name);
  void AddFile(const std::string& name, const std::string& content, bool read_only = false);
  bool HasFile(const std::string& name) const;
  bool HasDirectory(const std::string& name) const;
  // The content of a file; nullopt when there is none.
  std::optional<std::string> Content(const std::string& name) const;
  // Every file, by normalised name, for comparing a whole disk before and after.
  std::map<std::string, std::string> Snapshot() const;
  // Whether `name` is read-only.
  bool ReadOnly(const std::string& name) const;

  // Makes call `nth` (1-based) of `op` fail with `code`, without any effect.
  void FailCall(DosOp op, int nth, int code);
  // Makes the `nth` operation of any kind fail with `code`, without any effect. The code
  // `kHeapOverflow` makes it throw `std::bad_alloc` instead, as an allocation inside it would.
  void FailOperation(int nth, int code);
  // What was called, in order ("create D:\UPLOAD\FILES.BAK", ...), and how many calls.
  const std::vector<std::string>& calls() const { return calls_; }
  int operation_count() const { return static_cast<int>(calls_.size()); }
  // The kind of operation number `n` (1-based).
  DosOp operation(int n) const { return ops_[static_cast<std::size_t>(n - 1)]; }
  // How many files are open now, and how many directory locks are held.
  int open_count() const { return static_cast<int>(handles_.size()); }
  int lock_count() const { return static_cast<int>(locks_.size()); }

  // ---- Identities, for the log's state ----

  // The inode number of the open `file`, or of the file `name` (0 when there is none); every
  // file made gets a new one.
  std::uint64_t InodeOf(FileHandle file) const;
  std::uint64_t InodeOfName(const std::string& name) const;
  // The size of the open `file` now; its normal name (empty when it has none any more).
  std::uint64_t SizeOf(FileHandle file) const;
  std::string NameOf(FileHandle file) const;
  // Gives the file `name` the inode number `inode` (an inode the file system hands out again).
  void SetInode(const std::string& name, std::uint64_t inode);
  // Renames `from` to `to` at once and on the disk, as a log rotation outside the run does.
  void MoveFile(const std::string& from, const std::string& to);
  // Appends `bytes` to the file `name` at once and on the disk, as the board writing its log.
  void AppendToFile(const std::string& name, const std::string& bytes);

  // A file system without hard links (FAT): `Link` fails with 1.
  void set_links(bool supported) { links_ = supported; }
  // Names that are not on the disk open for reading as empty files, wherever they lead: for
  // trying command lines, whose names could lead anywhere.
  void set_open_any_name(bool open_any) { open_any_ = open_any; }
  // How many calls of `op` were made.
  int calls_of(DosOp op) const {
    return static_cast<int>(std::count(ops_.begin(), ops_.end(), op));
  }
  // Reads hand out bytes as a pipe or a slow network mount may: read number k (0-based) at most
  // sizes[k % n] bytes, 0 counting as 1, so that a CR LF can arrive split across two reads.
  // Empty: as many as asked for.
  void SetReadSizes(std::vector<std::size_t> sizes) { read_sizes_ = std::move(sizes); }

  // ---- A board appending to a list during a run ----

  // Called at each of the steps below that the board could slip an append in front of, named
  // "size", "read at", "append", "open to append", "holders" and "note" (the
  // other operations have `set_before_operation`). Not counted among the operations.
  void set_on_step(std::function<void(const std::string& step)> hook) {
    on_step_ = std::move(hook);
  }
  // The file `name` is held open for writing by process `pid` (a board): for the next `looks`
  // waits for its writers, after each of which `writes` runs (the holder writing, then letting
  // go), or for good with `looks` < 0. A reader is not modelled: it is never waited for.
  void HoldForWriting(const std::string& name, int looks, std::function<void()> writes = {},
                      long pid = 4242);
  // How many waits for writers found the file held, and how many looks at holders were made.
  int hold_waits() const { return hold_waits_; }
  int holder_looks() const { return holder_looks_; }
  // The files that hold a rewrite's note now: their names.
  std::vector<std::string> Notes() const;
  // The run ends, as a killed one does, and the next begins on this disk: nothing is open or
  // locked.
  void NextRun() {
    handles_.clear();
    locks_.clear();
    holders_.clear();
  }

  // ---- Power cuts ----

  // What the disk holds after a power cut: directories, files with their bytes, and which
  // files are read-only.
  struct Image {
    std::set<std::string> directories;
    std::map<std::string, std::string> files;
    std::set<std::string> read_only;
    std::map<std::string, std::uint64_t> inodes;  // a file keeps its identity over a power cut
    std::map<std::string, std::uint64_t> notes;   // and its rewrite's note
  };
  // Takes the pictures of a power cut right before operation `nth` (1-based); the run goes on.
  void CutPowerBefore(int nth) { cut_before_ = nth; }
  // The disks a power cut at that moment can leave: the directory entry changes not yet on the
  // disk are lost, all of them, or all but the first one, two... in the order they were made; a
  // file holds the data of its last sync. Empty when the run never reached that operation.
  const std::vector<Image>& power_cut_images() const { return images_; }
  // Makes this disk the one of `image`, with nothing open or locked.
  void Load(const Image& image);

  // ---- Two runs at once ----

  // Called before every operation (to let another run go first), and whenever a run waits for
  // a directory lock another run holds (which must let that run go on). When the lock is still
  // held after `on_wait`, the wait ends as a signal ends it. Without `on_wait`, a wait is
  // reported (`ReportStuckWait`).
  void set_before_operation(std::function<void()> hook) { before_operation_ = std::move(hook); }
  void set_on_wait(std::function<void()> hook) { on_wait_ = std::move(hook); }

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
  DosResult<FileHandle> LockDirectoryOf(const std::string& name, bool wait) override;
  void UnlockDirectory(FileHandle lock) override;
  DosResult<TemporaryFile> CreateTemporaryFor(const std::string& name) override;
  DosStatus ReplaceWith(const std::string& temporary, const std::string& name) override;
  DosStatus Remove(const std::string& name) override;
  DosStatus Link(const std::string& from, const std::string& to) override;
  // Not an operation a run makes on the disk: neither counted nor failed.
  DiskEntry Look(const std::string& name) override;
  // Neither counted nor failed; each calls the step hook (`set_on_step`).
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

  static std::string Normal(const std::string& name);
  static std::string DirectoryOf(const std::string& normal);
  // Whether the normal name `name` is that of a temporary list (".NAME.TIK-n").
  static bool IsTemporary(const std::string& name);

 private:
  struct File {
    std::string content;
    std::string on_disk;  // the content as of the last sync
    bool read_only = false;
    std::uint64_t inode = 0;
    std::optional<std::uint64_t> note;  // a rewrite's note (on the disk at once)
  };
  struct Handle {
    std::shared_ptr<File> file;
    std::size_t pos = 0;
    std::size_t size_at_open = 0;
    bool reading = false;
  };
  // A change of one directory entry not yet on the disk: `name` now stands for `file`, or for
  // nothing when `file` is null.
  struct EntryChange {
    std::string name;
    std::shared_ptr<File> file;
  };

  // Records the call; returns the injected failure code for it, or kOk.
  int Enter(DosOp op, const std::string& what);
  bool DirectoryExists(const std::string& normal_dir) const;
  // Sets or removes (null `file`) the entry `name`, as a change not yet on the disk.
  void SetEntry(const std::string& name, std::shared_ptr<File> file);
  void TakePictures();
  std::shared_ptr<File> NewFile();

  std::map<std::string, std::shared_ptr<File>> files_;
  std::map<std::string, std::shared_ptr<File>> on_disk_;  // the entries as of the last syncs
  std::vector<EntryChange> pending_;
  std::set<std::string> directories_;
  std::map<FileHandle, Handle> handles_;
  std::map<std::string, FileHandle> locks_;  // directory -> the lock holding it
  FileHandle next_handle_ = 5;
  unsigned long next_temporary_ = 1;
  std::uint64_t next_inode_ = 1000;
  bool links_ = true;
  bool open_any_ = false;
  std::vector<std::size_t> read_sizes_;
  std::size_t reads_ = 0;
  std::vector<std::string> calls_;
  std::vector<DosOp> ops_;
  std::map<DosOp, int> op_counts_;
  std::optional<DosOp> fail_op_;
  int fail_nth_ = 0;
  int fail_code_ = kOk;
  int cut_before_ = 0;
  std::vector<Image> images_;
  std::function<void()> before_operation_;
  std::function<void()> on_wait_;
  std::function<void(const std::string&)> on_step_;
  struct Holder {
    std::shared_ptr<File> file;
    int looks = 0;
    std::function<void()> writes;
    long pid = 0;
  };
  std::vector<Holder> holders_;
  int hold_waits_ = 0;
  int holder_looks_ = 0;
  int hold_wait_seconds_ = kDefaultHoldWaitSeconds;
};

}  // namespace tik::testing
