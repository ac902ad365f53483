// A small in-memory disk for the fuzz targets: files by exact name, reads handed out in sizes
// the fuzzer chooses, and one read that can be made to fail.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "common/dos_files.h"

namespace tik::fuzzing {

class MemoryDisk : public DosFiles {
 public:
  void Put(const std::string& name, std::string content) { files_[name] = std::move(content); }
  // The content of `name`; empty when there is no such file.
  const std::string& Content(const std::string& name) { return files_[name]; }

  // Read number k hands out at most `sizes[k % sizes.size()]` bytes (0 counts as 1), so line
  // ends, CR LF pairs and Ctrl-Z land on every boundary a real disk could give. Empty: no limit.
  void SetReadSizes(std::vector<std::size_t> sizes) { read_sizes_ = std::move(sizes); }
  // Makes read number `nth` (1-based) fail with `code`.
  void FailRead(int nth, int code) {
    fail_read_ = nth;
    fail_code_ = code;
  }
  // Names that are not on the disk open for reading as empty files.
  void OpenAnyName() { open_any_ = true; }

  int opens() const { return opens_; }
  std::size_t files() const { return files_.size(); }
  int reads() const { return reads_; }

  DosResult<FileHandle> OpenRead(const std::string& name) override;
  DosResult<FileHandle> Create(const std::string& name) override;
  DosResult<std::size_t> Read(FileHandle file, char* buffer, std::size_t size) override;
  int Write(FileHandle file, const char* data, std::size_t size) override;
  int Sync(FileHandle) override { return kOk; }
  int Close(FileHandle file) override;
  int Erase(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  bool Exists(const std::string& name) override { return files_.count(name) > 0; }
  int SyncDirectoryOf(const std::string&) override { return kOk; }
  void CopyOwner(FileHandle, FileHandle) override {}
  void CopyMode(FileHandle, FileHandle) override {}
  DosResult<FileHandle> LockDirectoryOf(const std::string&, bool) override { return {1, kOk}; }
  void UnlockDirectory(FileHandle) override {}
  DosResult<TemporaryFile> CreateTemporaryFor(const std::string& name) override;
  int ReplaceWith(const std::string& temporary, const std::string& name) override;
  int Remove(const std::string& name) override {
    return files_.erase(name) > 0 ? kOk : kFileNotFound;
  }
  int Link(const std::string& from, const std::string& to) override;

 private:
  struct Handle {
    std::string name;
    std::size_t pos = 0;
  };

  std::map<std::string, std::string> files_;
  std::map<FileHandle, Handle> handles_;
  FileHandle next_handle_ = 5;
  std::vector<std::size_t> read_sizes_;
  bool open_any_ = false;
  int opens_ = 0;
  int reads_ = 0;
  int fail_read_ = 0;
  int fail_code_ = kOk;
};

}  // namespace tik::fuzzing
