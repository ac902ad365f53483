/*
 * Keeps each file as a string in files_ by exact name, and handles_ maps each open handle to its
 * file name and read position. Handle numbers count up from next_handle_ and are not reused.
 * reads_ counts reads on open handles and drives both the size limits and the failing read.
 */
#include "fuzz/memory_disk.h"

#include <algorithm>
#include <cstring>

namespace tik::fuzzing {

DosResult<FileHandle> MemoryDisk::OpenRead(const std::string& name) {
  ++opens_;
  if (files_.count(name) == 0) {
    if (!open_any_) return {-1, kFileNotFound};
    // With open_any_ the missing name is created empty here, so afterwards Exists reports it and
    // files() counts it.
    files_[name];
  }
  handles_[next_handle_] = Handle{name, 0};
  return {next_handle_++, kOk};
}

DosResult<FileHandle> MemoryDisk::Create(const std::string& name) {
  files_[name].clear();
  handles_[next_handle_] = Handle{name, 0};
  return {next_handle_++, kOk};
}

DosResult<std::size_t> MemoryDisk::Read(FileHandle file, char* buffer, std::size_t size) {
  auto handle = handles_.find(file);
  if (handle == handles_.end()) return {0, kFileNotOpen};
  // Counted before the failure check, so the failing read is the nth on any open handle and leaves
  // the position unmoved.
  ++reads_;
  if (reads_ == fail_read_) return {0, fail_code_};
  if (!read_sizes_.empty()) {
    // Read 1 uses sizes[0]; a limit of 0 becomes 1 so each read still advances: sizes {3,0} give
    // 3, 1, 3, 1.
    std::size_t limit = read_sizes_[static_cast<std::size_t>(reads_ - 1) % read_sizes_.size()];
    size = std::min(size, std::max<std::size_t>(limit, 1));
  }
  const std::string& content = files_[handle->second.name];
  std::size_t n = std::min(size, content.size() - handle->second.pos);
  std::memcpy(buffer, content.data() + handle->second.pos, n);
  handle->second.pos += n;
  return {n, kOk};
}

int MemoryDisk::Write(FileHandle file, const char* data, std::size_t size) {
  auto handle = handles_.find(file);
  if (handle == handles_.end()) return kFileNotOpen;
  files_[handle->second.name].append(data, size);
  return kOk;
}

int MemoryDisk::Close(FileHandle file) {
  return handles_.erase(file) > 0 ? kOk : kFileNotOpen;
}

int MemoryDisk::Erase(const std::string& name) {
  return files_.erase(name) > 0 ? kOk : kFileNotFound;
}

int MemoryDisk::Rename(const std::string& from, const std::string& to) {
  if (files_.count(to) > 0) return kAccessDenied;
  auto found = files_.find(from);
  if (found == files_.end()) return kFileNotFound;
  files_[to] = std::move(found->second);
  files_.erase(found);
  return kOk;
}

DosResult<TemporaryFile> MemoryDisk::CreateTemporaryFor(const std::string& name) {
  // The temporary name is fixed per name, so a second call truncates the first call's file.
  const std::string temporary = "." + name + ".tik-1";
  DosResult<FileHandle> made = Create(temporary);
  return {{made.value, temporary}, made.error};
}

int MemoryDisk::ReplaceWith(const std::string& temporary, const std::string& name) {
  auto found = files_.find(temporary);
  if (found == files_.end()) return kFileNotFound;
  // Unlike Rename, this overwrites an existing file at name.
  files_[name] = std::move(found->second);
  files_.erase(temporary);
  return kOk;
}

// A copy: the fuzz targets never change a file that has two names.
int MemoryDisk::Link(const std::string& from, const std::string& to) {
  if (files_.count(to) > 0) return kAccessDenied;
  auto found = files_.find(from);
  if (found == files_.end()) return kFileNotFound;
  files_[to] = found->second;
  return kOk;
}

}  // namespace tik::fuzzing
