// The log's state on the in-memory disk: the state and its journal are files of the fake, made,
// written, put on the disk and renamed through its operations, so that a power cut at any of
// them leaves what a real disk would. Identities are the fake's inode numbers, on one device.
#pragma once

#include <string>

#include "common/dos/state_disk.h"
#include "tests/fake_dos_files.h"

namespace tik::testing {

class FakeStateDisk final : public StateDisk {
 public:
  explicit FakeStateDisk(FakeDosFiles& files) : files_(files) {}

  DosResult<FileId> IdentityOf(FileHandle file) override {
    const std::uint64_t inode = files_.InodeOf(file);
    if (inode == 0) return {{}, kFileNotOpen};
    return {{1, inode}, kOk};
  }
  DosResult<std::uint64_t> SizeOf(FileHandle file) override { return {files_.SizeOf(file), kOk}; }
  DosResult<FileId> IdentityOfName(const std::string& name) override {
    const std::uint64_t inode = files_.InodeOfName(name);
    if (inode == 0) return {{}, kFileNotFound};
    return {{1, inode}, kOk};
  }
  DosResult<std::string> RealNameOf(FileHandle file) override {
    std::string name = files_.NameOf(file);
    if (name.empty()) return {{}, kFileNotFound};
    return {name, kOk};
  }
  DosResult<FileHandle> OpenState(const std::string& name, bool create,
                                  std::string& reason) override {
    if (!files_.HasFile(name)) {
      if (!create) return {-1, kFileNotFound};
      DosResult<FileHandle> made = files_.Create(name);
      if (!made.ok()) {
        reason = "cannot be made";
        return made;
      }
      files_.Close(made.value);
      if (const DosStatus synced = files_.SyncDirectoryOf(name); !synced.ok()) return {-1, synced};
    }
    DosResult<FileHandle> opened = files_.OpenRead(name);
    if (!opened.ok()) reason = "cannot be opened";
    return opened;
  }
  int LockState(FileHandle, bool) override { return lock_answer_; }
  DosResult<std::string> ReadWhole(FileHandle file) override {
    std::string content;
    char block[4096];
    for (;;) {
      DosResult<std::size_t> got = files_.Read(file, block, sizeof block);
      if (!got.ok()) return {{}, got.error};
      if (got.value == 0) break;
      content.append(block, got.value);
    }
    return {content, kOk};
  }
  void CloseState(FileHandle file) override { files_.Close(file); }
  DosResult<std::string> ReadFile(const std::string& name) override {
    DosResult<FileHandle> opened = files_.OpenRead(name);
    if (!opened.ok()) return {{}, opened.error};
    DosResult<std::string> read = ReadWhole(opened.value);
    files_.Close(opened.value);
    return read;
  }
  StateResult Replace(const std::string& name, const std::string& content,
                      FileHandle* held) override {
    DosResult<TemporaryFile> made = files_.CreateTemporaryFor(name);
    if (!made.ok()) return {made.error, "cannot make its temporary"};
    int code = files_.Write(made.value.file, content.data(), content.size()).error;
    if (code == kOk) code = files_.Sync(made.value.file).error;
    const int closed = files_.Close(made.value.file).error;
    if (code == kOk) code = closed;
    if (code == kOk) code = files_.ReplaceWith(made.value.name, name).error;
    if (code != kOk) {
      files_.Remove(made.value.name);
      return {code, "cannot be written"};
    }
    if (held != nullptr && *held >= 0) {
      // The state stays open (and so locked) under its new file.
      files_.Close(*held);
      DosResult<FileHandle> again = files_.OpenRead(name);
      if (again.ok()) *held = again.value;
    }
    if (const int synced = files_.SyncDirectoryOf(name).error) return {synced, "cannot be synced"};
    return {};
  }
  StateResult Append(const std::string& name, const std::string& record) override {
    // The fake has no appending write: the journal is replaced whole, which a power cut leaves
    // as it was or with the record, as an append put on the disk does.
    const std::string before = files_.Content(name).value_or("");
    return Replace(name, before + record, nullptr);
  }
  StateResult Remove(const std::string& name) override {
    if (!files_.HasFile(name)) return {};
    if (const int code = files_.Remove(name).error) return {code, "cannot be removed"};
    if (const int code = files_.SyncDirectoryOf(name).error) return {code, "cannot be synced"};
    return {};
  }
  std::string FindInDirectory(const std::string& directory, const FileId& id) override {
    for (const auto& [name, content] : files_.Snapshot())
      if (FakeDosFiles::DirectoryOf(name) == FakeDosFiles::Normal(directory) &&
          files_.InodeOfName(name) == id.inode)
        return name;
    return "";
  }
  std::string DirectoryOf(const std::string& name) override {
    return FakeDosFiles::DirectoryOf(FakeDosFiles::Normal(name));
  }
  std::string Join(const std::string& directory, const std::string& leaf) override {
    return directory.empty() || directory.back() == '\\' || directory.back() == ':'
               ? directory + leaf
               : directory + "\\" + leaf;
  }

  // What `LockState` answers: kOk, or kLockViolation for a state another run holds.
  void set_lock_answer(int code) { lock_answer_ = code; }

 private:
  FakeDosFiles& files_;
  int lock_answer_ = kOk;
};

}  // namespace tik::testing
