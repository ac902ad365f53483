// An in-memory disk with DOS semantics and one general fault switch, for tests that must see
// exactly which files a run leaves behind when any single operation fails.
//
// Names are compared case-insensitively with "/" and "\" alike; a file's directory is the part
// of its name before the last "\" (or ":"), and must exist for a file to be made there. The
// names "" (the current directory) and "X:" / "X:\" (drive roots) always exist.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/dos_files.h"

namespace tik::testing {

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

  // Makes call `nth` (1-based) of `op` fail with `code`, without any effect.
  void FailCall(DosOp op, int nth, int code);
  // Makes the `nth` operation of any kind fail with `code`.
  void FailOperation(int nth, int code);
  // What was called, in order ("create D:\UPLOAD\FILES.BAK", ...), and how many calls.
  const std::vector<std::string>& calls() const { return calls_; }
  int operation_count() const { return static_cast<int>(calls_.size()); }
  // The kind of operation number `n` (1-based).
  DosOp operation(int n) const { return ops_[static_cast<std::size_t>(n - 1)]; }
  // How many files are open now.
  int open_count() const { return static_cast<int>(handles_.size()); }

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
  // Not an operation a run makes on the disk: neither counted nor failed.
  DiskEntry Look(const std::string& name) override;

  static std::string Normal(const std::string& name);

 private:
  struct File {
    std::string content;
    bool read_only = false;
  };
  struct Handle {
    std::shared_ptr<File> file;
    std::size_t pos = 0;
  };

  // Records the call; returns the injected failure code for it, or kOk.
  int Enter(DosOp op, const std::string& what);
  bool DirectoryExists(const std::string& normal_dir) const;
  static std::string DirectoryOf(const std::string& normal);

  std::map<std::string, std::shared_ptr<File>> files_;
  std::set<std::string> directories_;
  std::map<FileHandle, Handle> handles_;
  FileHandle next_handle_ = 5;
  std::vector<std::string> calls_;
  std::vector<DosOp> ops_;
  std::map<DosOp, int> op_counts_;
  std::optional<DosOp> fail_op_;
  int fail_nth_ = 0;
  int fail_code_ = kOk;
};

}  // namespace tik::testing
