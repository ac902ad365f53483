#include "tests/fake_dos_files.h"

#include <algorithm>
#include <cstring>

#include "common/toolkit.h"

namespace tik::testing {

std::string FakeDosFiles::Normal(const std::string& name) {
  std::string normal = UPPER(name);
  std::replace(normal.begin(), normal.end(), '/', '\\');
  while (normal.size() > 1 && normal.back() == '\\' && normal[normal.size() - 2] != ':')
    normal.pop_back();
  return normal;
}

std::string FakeDosFiles::DirectoryOf(const std::string& normal) {
  std::size_t cut = normal.find_last_of("\\:");
  if (cut == std::string::npos) return "";
  // "D:\FILE" lies in the root "D:\"; "D:FILE" in "D:".
  if (cut == 0 || normal[cut] == ':' || (cut > 0 && normal[cut - 1] == ':')) {
    return normal.substr(0, cut + 1);
  }
  return normal.substr(0, cut);
}

bool FakeDosFiles::DirectoryExists(const std::string& dir) const {
  if (dir.empty() || dir == "\\") return true;
  if (dir.size() <= 3 && dir[1] == ':') return true;
  return directories_.count(dir) > 0;
}

void FakeDosFiles::AddDirectory(const std::string& name) { directories_.insert(Normal(name)); }

void FakeDosFiles::AddFile(const std::string& name, const std::string& content, bool read_only) {
  files_[Normal(name)] = std::make_shared<File>(File{content, read_only});
}

bool FakeDosFiles::HasFile(const std::string& name) const { return files_.count(Normal(name)) > 0; }

bool FakeDosFiles::HasDirectory(const std::string& name) const {
  return directories_.count(Normal(name)) > 0;
}

std::optional<std::string> FakeDosFiles::Content(const std::string& name) const {
  auto found = files_.find(Normal(name));
  if (found == files_.end()) return std::nullopt;
  return found->second->content;
}

std::map<std::string, std::string> FakeDosFiles::Snapshot() const {
  std::map<std::string, std::string> all;
  for (const auto& [name, file] : files_) all[name] = file->content;
  return all;
}

void FakeDosFiles::FailCall(DosOp op, int nth, int code) {
  fail_op_ = op;
  fail_nth_ = nth;
  fail_code_ = code;
}

void FakeDosFiles::FailOperation(int nth, int code) {
  fail_op_.reset();
  fail_nth_ = nth;
  fail_code_ = code;
}

int FakeDosFiles::Enter(DosOp op, const std::string& what) {
  calls_.push_back(std::string(DosOpName(op)) + " " + what);
  ops_.push_back(op);
  int nth = fail_op_ ? ++op_counts_[op] : operation_count();
  if (fail_nth_ > 0 && nth == fail_nth_ && (!fail_op_ || *fail_op_ == op)) return fail_code_;
  return kOk;
}

DosResult<FileHandle> FakeDosFiles::OpenRead(const std::string& name) {
  const std::string normal = Normal(name);
  if (int code = Enter(DosOp::kOpenRead, normal)) return {-1, code};
  auto found = files_.find(normal);
  if (found == files_.end()) {
    if (directories_.count(normal)) return {-1, kAccessDenied};
    return {-1, DirectoryExists(DirectoryOf(normal)) ? kFileNotFound : kPathNotFound};
  }
  handles_[next_handle_] = Handle{found->second, 0};
  return {next_handle_++, kOk};
}

DosResult<FileHandle> FakeDosFiles::Create(const std::string& name) {
  const std::string normal = Normal(name);
  if (int code = Enter(DosOp::kCreate, normal)) return {-1, code};
  if (!DirectoryExists(DirectoryOf(normal))) return {-1, kPathNotFound};
  if (directories_.count(normal)) return {-1, kAccessDenied};
  auto& file = files_[normal];
  if (file && file->read_only) return {-1, kAccessDenied};
  file = std::make_shared<File>();
  handles_[next_handle_] = Handle{file, 0};
  return {next_handle_++, kOk};
}

DosResult<std::size_t> FakeDosFiles::Read(FileHandle h, char* buffer, std::size_t size) {
  if (int code = Enter(DosOp::kRead, std::to_string(h))) return {0, code};
  auto found = handles_.find(h);
  if (found == handles_.end()) return {0, kFileNotOpen};
  Handle& handle = found->second;
  std::size_t n = std::min(size, handle.file->content.size() - handle.pos);
  std::memcpy(buffer, handle.file->content.data() + handle.pos, n);
  handle.pos += n;
  return {n, kOk};
}

int FakeDosFiles::Write(FileHandle h, const char* data, std::size_t size) {
  if (int code = Enter(DosOp::kWrite, std::to_string(h))) return code;
  auto found = handles_.find(h);
  if (found == handles_.end()) return kFileNotOpen;
  found->second.file->content.append(data, size);
  return kOk;
}

int FakeDosFiles::Sync(FileHandle h) {
  if (int code = Enter(DosOp::kSync, std::to_string(h))) return code;
  return handles_.count(h) ? kOk : kFileNotOpen;
}

int FakeDosFiles::Close(FileHandle h) {
  int code = Enter(DosOp::kClose, std::to_string(h));
  // A failed close still releases the handle, as the host's does.
  bool was_open = handles_.erase(h) > 0;
  if (code) return code;
  return was_open ? kOk : kFileNotOpen;
}

int FakeDosFiles::Erase(const std::string& name) {
  const std::string normal = Normal(name);
  if (int code = Enter(DosOp::kErase, normal)) return code;
  if (directories_.count(normal)) return kAccessDenied;
  auto found = files_.find(normal);
  if (found == files_.end())
    return DirectoryExists(DirectoryOf(normal)) ? kFileNotFound : kPathNotFound;
  if (found->second->read_only) return kAccessDenied;
  files_.erase(found);
  return kOk;
}

int FakeDosFiles::Rename(const std::string& from, const std::string& to) {
  const std::string source = Normal(from);
  const std::string target = Normal(to);
  if (int code = Enter(DosOp::kRename, source + " " + target)) return code;
  auto found = files_.find(source);
  if (found == files_.end()) return directories_.count(source) ? kAccessDenied : kFileNotFound;
  if (files_.count(target) || directories_.count(target)) return kAccessDenied;
  if (!DirectoryExists(DirectoryOf(target))) return kPathNotFound;
  files_[target] = found->second;
  files_.erase(source);
  return kOk;
}

bool FakeDosFiles::Exists(const std::string& name) {
  const std::string normal = Normal(name);
  if (Enter(DosOp::kExists, normal)) return false;
  return files_.count(normal) > 0 || directories_.count(normal) > 0;
}

int FakeDosFiles::SyncDirectoryOf(const std::string& name) {
  return Enter(DosOp::kSyncDirectory, Normal(name));
}

void FakeDosFiles::CopyAttributes(FileHandle from, FileHandle to) {
  auto source = handles_.find(from);
  auto target = handles_.find(to);
  if (source != handles_.end() && target != handles_.end())
    target->second.file->read_only = source->second.file->read_only;
}

DiskEntry FakeDosFiles::Look(const std::string& name) {
  const std::string normal = Normal(name);
  DiskEntry entry;
  entry.key = normal;
  entry.host_path = normal;
  if (!DirectoryExists(DirectoryOf(normal))) {
    entry.error = kPathNotFound;
    entry.reason = "no such directory";
    return entry;
  }
  auto found = files_.find(normal);
  if (found != files_.end()) {
    entry.kind = DiskEntry::kFile;
    entry.read_only = found->second->read_only;
  } else if (directories_.count(normal)) {
    entry.kind = DiskEntry::kDirectory;
  }
  return entry;
}

}  // namespace tik::testing
