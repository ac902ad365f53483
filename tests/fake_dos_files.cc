/*
 * An in-memory DOS disk for tests, with injected failures, simulated power cuts and hooks for a
 * second run. Every counted operation first passes through Enter, which runs the before-operation
 * hook, takes the power-cut pictures at the chosen moment, records the call and returns any
 * injected failure; each such caller returns before any effect when it gets one. Names are
 * normalised before any lookup. Directory entries live twice: files_ is what the run sees and
 * on_disk_ is what survives a power cut. SetEntry changes files_ at once and queues the change in
 * pending_, which SyncDirectoryOf moves onto on_disk_ one directory at a time. File bytes follow
 * the same split: content is live, and on_disk is copied from it by Sync.
 */
#include "tests/fake_dos_files.h"

#include <algorithm>
#include <new>

#include "common/dos/held_file.h"
#include "common/dos/temporary_name.h"
#include "common/text/toolkit.h"

namespace tik::testing {

const char* DosOpName(DosOp op) {
  switch (op) {
    case DosOp::kOpenRead:
      return "open";
    case DosOp::kCreate:
      return "create";
    case DosOp::kRead:
      return "read";
    case DosOp::kWrite:
      return "write";
    case DosOp::kSync:
      return "sync";
    case DosOp::kClose:
      return "close";
    case DosOp::kErase:
      return "erase";
    case DosOp::kExists:
      return "exists";
    case DosOp::kSyncDirectory:
      return "syncdir";
    case DosOp::kLock:
      return "lock";
    case DosOp::kUnlock:
      return "unlock";
    case DosOp::kCreateTemporary:
      return "temporary";
    case DosOp::kReplace:
      return "replace";
    case DosOp::kRemove:
      return "remove";
    case DosOp::kLink:
      return "link";
  }
  // Reached only for a value outside the enumeration, such as one cast from an int.
  return "?";
}

std::string FakeDosFiles::Normal(const std::string& name) {
  std::string normal = UPPER(name);
  std::replace(normal.begin(), normal.end(), '/', '\\');
  // Trailing backslashes go unless they follow a drive colon: "d:/upload/" becomes "D:\UPLOAD",
  // "d:/" stays "D:\", and a lone "\" stays because of the size check.
  while (normal.size() > 1 && normal.back() == '\\' && normal[normal.size() - 2] != ':')
    normal.pop_back();
  return normal;
}

std::string FakeDosFiles::DirectoryOf(const std::string& normal) {
  std::size_t cut = normal.find_last_of("\\:");
  // A bare name such as "FILE" lies in the current directory "", which DirectoryExists always
  // accepts.
  if (cut == std::string::npos) return "";
  // "D:\FILE" lies in the root "D:\"; "D:FILE" in "D:".
  if (cut == 0 || normal[cut] == ':' || (cut > 0 && normal[cut - 1] == ':')) {
    return normal.substr(0, cut + 1);
  }
  // "D:\UPLOAD\FILES.BAK" gives "D:\UPLOAD" with no trailing backslash, the same form Normal gives
  // directories_, so the two compare equal.
  return normal.substr(0, cut);
}

// Only the leaf is tested, so a directory whose name carries the mark does not make the files in
// it temporary.
bool FakeDosFiles::IsTemporary(const std::string& name) {
  const std::size_t cut = name.find_last_of("\\:");
  // Names here are upper-cased: the mark is looked for in any case.
  return IsTemporaryName(cut == std::string::npos ? name : name.substr(cut + 1),
                         MarkCase::kAnyCase);
}

bool FakeDosFiles::DirectoryExists(const std::string& dir) const {
  if (dir.empty() || dir == "\\") return true;
  // "X:" and "X:\" are drive roots and always present; any deeper directory must have been added.
  if (dir.size() <= 3 && dir[1] == ':') return true;
  return directories_.count(dir) > 0;
}

void FakeDosFiles::AddDirectory(const std::string& name) {
  directories_.insert(Normal(name));
}

void FakeDosFiles::AddFile(const std::string& name, const std::string& content, bool read_only) {
  auto file = NewFile();
  file->content = content;
  file->on_disk = content;
  file->read_only = read_only;
  // No change is queued, so the file and its bytes are on the disk at once and survive any power
  // cut.
  files_[Normal(name)] = file;
  on_disk_[Normal(name)] = file;
}

bool FakeDosFiles::HasFile(const std::string& name) const {
  return files_.count(Normal(name)) > 0;
}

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
  // Takes the live content, not the synced bytes, so it shows what the run sees.
  for (const auto& [name, file] : files_) all[name] = file->content;
  return all;
}

bool FakeDosFiles::ReadOnly(const std::string& name) const {
  auto found = files_.find(Normal(name));
  return found != files_.end() && found->second->read_only;
}

// With a kind chosen, `nth` counts only calls of that kind (op_counts_ in Enter).
void FakeDosFiles::FailCall(DosOp op, int nth, int code) {
  fail_op_ = op;
  fail_nth_ = nth;
  fail_code_ = code;
}

void FakeDosFiles::FailOperation(int nth, int code) {
  // Without a kind, Enter numbers calls by the count of all operations.
  fail_op_.reset();
  fail_nth_ = nth;
  fail_code_ = code;
}

int FakeDosFiles::Enter(DosOp op, const std::string& what) {
  if (before_operation_) before_operation_();
  // operation_count() + 1 is the number this call is about to get, so CutPowerBefore(3) takes the
  // pictures when the third call enters, before it is recorded or has any effect.
  if (cut_before_ > 0 && operation_count() + 1 == cut_before_) TakePictures();
  calls_.push_back(std::string(DosOpName(op)) + " " + what);
  ops_.push_back(op);
  // op_counts_ grows only while a kind is chosen, so per-kind numbers count the calls made while
  // one is.
  int nth = fail_op_ ? ++op_counts_[op] : operation_count();
  // The failing call is still in calls_ and ops_, so a test can see which call failed.
  if (fail_nth_ > 0 && nth == fail_nth_ && (!fail_op_ || *fail_op_ == op)) {
    if (fail_code_ == kHeapOverflow) throw std::bad_alloc();
    return fail_code_;
  }
  return kOk;
}

void FakeDosFiles::SetEntry(const std::string& name, std::shared_ptr<File> file) {
  if (file) {
    files_[name] = file;
  } else {
    files_.erase(name);
  }
  // Queued in the order made: TakePictures replays this order, and SyncDirectoryOf keeps it for
  // the changes it leaves.
  pending_.push_back({name, std::move(file)});
}

// Builds pending_.size() + 1 images: image 0 holds on_disk_ alone, and image k adds the first k
// queued changes. With two changes queued there are three images. Each file in an image shows its
// last synced bytes, so a file created and never synced appears empty.
void FakeDosFiles::TakePictures() {
  images_.clear();
  // A copy, so replaying the changes leaves on_disk_ untouched for the run that goes on.
  std::map<std::string, std::shared_ptr<File>> entries = on_disk_;
  for (std::size_t kept = 0;; ++kept) {
    Image image;
    image.directories = directories_;
    for (const auto& [name, file] : entries) {
      image.files[name] = file->on_disk;
      if (file->read_only) image.read_only.insert(name);
      image.inodes[name] = file->inode;
      if (file->note) image.notes[name] = *file->note;
    }
    images_.push_back(std::move(image));
    // Stops after the image holding every queued change.
    if (kept == pending_.size()) break;
    const EntryChange& change = pending_[kept];
    if (change.file) {
      entries[change.name] = change.file;
    } else {
      entries.erase(change.name);
    }
  }
}

void FakeDosFiles::Load(const Image& image) {
  files_.clear();
  on_disk_.clear();
  pending_.clear();
  handles_.clear();
  locks_.clear();
  holders_.clear();
  directories_ = image.directories;
  for (const auto& [name, content] : image.files) {
    // AddFile puts each file on the disk at once, with its bytes both live and synced; the inode
    // it draws is overwritten just below.
    AddFile(name, content, image.read_only.count(name));
    auto inode = image.inodes.find(name);
    if (inode != image.inodes.end()) files_[name]->inode = inode->second;
    auto note = image.notes.find(name);
    if (note != image.notes.end()) files_[name]->note = note->second;
  }
  // Files made from here on get inode numbers none of the image's has.
  for (const auto& [name, inode] : image.inodes) next_inode_ = std::max(next_inode_, inode + 1);
}

std::shared_ptr<FakeDosFiles::File> FakeDosFiles::NewFile() {
  auto file = std::make_shared<File>();
  // next_inode_ only grows, so two files get the same number only through SetInode or Load.
  file->inode = next_inode_++;
  return file;
}

std::uint64_t FakeDosFiles::InodeOf(FileHandle file) const {
  auto found = handles_.find(file);
  return found == handles_.end() ? 0 : found->second.file->inode;
}

std::uint64_t FakeDosFiles::InodeOfName(const std::string& name) const {
  auto found = files_.find(Normal(name));
  return found == files_.end() ? 0 : found->second->inode;
}

std::uint64_t FakeDosFiles::SizeOf(FileHandle file) const {
  auto found = handles_.find(file);
  return found == handles_.end() ? 0 : found->second.file->content.size();
}

std::string FakeDosFiles::NameOf(FileHandle file) const {
  auto found = handles_.find(file);
  if (found == handles_.end()) return "";
  // Matches by File identity, so a file linked under several names gives the first in map order.
  // It gives "" once the file lost every name.
  for (const auto& [name, entry] : files_)
    if (entry == found->second.file) return name;
  return "";
}

void FakeDosFiles::SetInode(const std::string& name, std::uint64_t inode) {
  files_.at(Normal(name))->inode = inode;
}

void FakeDosFiles::MoveFile(const std::string& from, const std::string& to) {
  // at() throws std::out_of_range when `from` is absent; any file already named `to` is replaced,
  // and no change is queued.
  auto file = files_.at(Normal(from));
  files_.erase(Normal(from));
  on_disk_.erase(Normal(from));
  files_[Normal(to)] = file;
  on_disk_[Normal(to)] = file;
}

void FakeDosFiles::AppendToFile(const std::string& name, const std::string& bytes) {
  auto& file = files_.at(Normal(name));
  file->content += bytes;
  // Any unsynced bytes the run wrote become synced as well, since on_disk takes the whole live
  // content.
  file->on_disk = file->content;
}

DosResult<FileHandle> FakeDosFiles::OpenRead(const std::string& name) {
  const std::string normal = Normal(name);
  if (int code = Enter(DosOp::kOpenRead, normal)) return {-1, code};
  auto found = files_.find(normal);
  if (found == files_.end() && open_any_) {
    // A fresh empty file that no name reaches, so the run reads nothing and leaves nothing behind.
    handles_[next_handle_] = Handle{NewFile(), 0, 0, true};
    return {next_handle_++, kOk};
  }
  if (found == files_.end()) {
    // Opening a directory as a file is refused; a missing file gives kFileNotFound when its
    // directory exists and kPathNotFound otherwise.
    if (directories_.count(normal)) return {-1, kAccessDenied};
    return {-1, DirectoryExists(DirectoryOf(normal)) ? kFileNotFound : kPathNotFound};
  }
  // size_at_open fixes the read bound: bytes appended after the open are not returned by Read on
  // this handle.
  handles_[next_handle_] = Handle{found->second, 0, found->second->content.size(), true};
  return {next_handle_++, kOk};
}

DosResult<FileHandle> FakeDosFiles::Create(const std::string& name) {
  const std::string normal = Normal(name);
  if (int code = Enter(DosOp::kCreate, normal)) return {-1, code};
  if (!DirectoryExists(DirectoryOf(normal))) return {-1, kPathNotFound};
  if (directories_.count(normal)) return {-1, kAccessDenied};
  auto found = files_.find(normal);
  if (found != files_.end() && found->second->read_only) return {-1, kAccessDenied};
  // A new file under the name: one that had it, under other names too, keeps its bytes.
  auto file = NewFile();
  SetEntry(normal, file);
  // Not a reading handle, so Read on it is bounded by the live size instead.
  handles_[next_handle_] = Handle{file, 0, 0, false};
  return {next_handle_++, kOk};
}

DosResult<std::size_t> FakeDosFiles::Read(FileHandle h, char* buffer, std::size_t size) {
  if (int code = Enter(DosOp::kRead, std::to_string(h))) return {0, code};
  auto found = handles_.find(h);
  if (found == handles_.end()) return {0, kFileNotOpen};
  if (!read_sizes_.empty())
    size = std::min(size, std::max<std::size_t>(1, read_sizes_[reads_++ % read_sizes_.size()]));
  Handle& handle = found->second;
  const std::string& content = handle.file->content;
  // ReadHeld is given the content, the bound (size at open for reading handles), the handle's
  // position and the capped size.
  return ReadHeld(content, handle.reading ? handle.size_at_open : content.size(), handle.pos,
                  buffer, size);
}

DosStatus FakeDosFiles::Write(FileHandle h, const char* data, std::size_t size) {
  if (int code = Enter(DosOp::kWrite, std::to_string(h))) return code;
  auto found = handles_.find(h);
  if (found == handles_.end()) return kFileNotOpen;
  // Always appends at the end of the live content; the bytes reach the disk only at the next Sync.
  found->second.file->content.append(data, size);
  return kOk;
}

DosStatus FakeDosFiles::Sync(FileHandle h) {
  if (int code = Enter(DosOp::kSync, std::to_string(h))) return code;
  auto found = handles_.find(h);
  if (found == handles_.end()) return kFileNotOpen;
  // Only the bytes become durable; a new or removed entry still waits for SyncDirectoryOf.
  found->second.file->on_disk = found->second.file->content;
  return kOk;
}

DosStatus FakeDosFiles::Close(FileHandle h) {
  // A failed close still releases the handle, as the host's does.
  bool was_open = handles_.erase(h) > 0;
  if (int code = Enter(DosOp::kClose, std::to_string(h))) return code;
  return was_open ? kOk : kFileNotOpen;
}

DosStatus FakeDosFiles::Erase(const std::string& name) {
  const std::string normal = Normal(name);
  if (int code = Enter(DosOp::kErase, normal)) return code;
  if (directories_.count(normal)) return kAccessDenied;
  auto found = files_.find(normal);
  if (found == files_.end())
    return DirectoryExists(DirectoryOf(normal)) ? kFileNotFound : kPathNotFound;
  if (found->second->read_only) return kAccessDenied;
  // Open handles hold the File through shared_ptr, so they keep reading and writing it after the
  // name is gone.
  SetEntry(normal, nullptr);
  return kOk;
}

bool FakeDosFiles::Exists(const std::string& name) {
  const std::string normal = Normal(name);
  // An injected failure reads as "not there".
  if (Enter(DosOp::kExists, normal)) return false;
  return files_.count(normal) > 0 || directories_.count(normal) > 0;
}

DosStatus FakeDosFiles::SyncDirectoryOf(const std::string& name) {
  const std::string normal = Normal(name);
  if (int code = Enter(DosOp::kSyncDirectory, normal)) return code;
  const std::string dir = DirectoryOf(normal);
  std::vector<EntryChange> later;
  // Changes outside the directory stay queued in their order. With [create D:\A\X, erase D:\B\Y]
  // queued, syncing the directory of D:\A\Z puts X on the disk and leaves Y's erase queued.
  for (EntryChange& change : pending_) {
    if (DirectoryOf(change.name) != dir) {
      later.push_back(std::move(change));
    } else if (change.file) {
      on_disk_[change.name] = change.file;
    } else {
      on_disk_.erase(change.name);
    }
  }
  pending_ = std::move(later);
  return kOk;
}

// Does nothing: the fake keeps no owner.
void FakeDosFiles::CopyOwner(FileHandle, FileHandle) {}

void FakeDosFiles::CopyMode(FileHandle from, FileHandle to) {
  auto source = handles_.find(from);
  auto target = handles_.find(to);
  // Handles that are not open are passed over without a result or a count.
  if (source != handles_.end() && target != handles_.end())
    target->second.file->read_only = source->second.file->read_only;
}

DosResult<FileHandle> FakeDosFiles::LockDirectoryOf(const std::string& name, bool wait) {
  const std::string normal = Normal(name);
  if (int code = Enter(DosOp::kLock, normal)) return {-1, code};
  const std::string dir = DirectoryOf(normal);
  if (!DirectoryExists(dir)) return {-1, kPathNotFound};
  if (locks_.count(dir) > 0) {
    if (!wait) return {-1, kLockViolation};
    if (!on_wait_) {
      ReportStuckWait("a run waits for the lock of " + dir + ", and no other run can go on");
      return {-1, kPathNotFound};
    }
    on_wait_();
    // Still held: the wait was cut short, as a signal does.
    if (locks_.count(dir) > 0) return {-1, kLockViolation};
  }
  // Drawn from the file handle counter, so a lock never shares a number with an open file.
  const FileHandle lock = next_handle_++;
  locks_[dir] = lock;
  // What a killed run left in the directory goes now.
  std::vector<std::string> leftovers;
  // Names are collected first because SetEntry erases from files_, which would break this loop.
  for (const auto& [file_name, file] : files_)
    if (DirectoryOf(file_name) == dir && IsTemporary(file_name)) leftovers.push_back(file_name);
  // Queued like any erase: the leftovers leave the disk only at the next SyncDirectoryOf there.
  for (const std::string& leftover : leftovers) SetEntry(leftover, nullptr);
  return {lock, kOk};
}

void FakeDosFiles::UnlockDirectory(FileHandle lock) {
  // The lock is freed before Enter, so an injected failure still lets it go, as Close does with
  // handles; the result of Enter is dropped.
  for (auto it = locks_.begin(); it != locks_.end(); ++it) {
    if (it->second == lock) {
      locks_.erase(it);
      break;
    }
  }
  Enter(DosOp::kUnlock, std::to_string(lock));
}

DosResult<TemporaryFile> FakeDosFiles::CreateTemporaryFor(const std::string& name) {
  const std::string normal = Normal(name);
  if (int code = Enter(DosOp::kCreateTemporary, normal)) return {{}, code};
  if (!DirectoryExists(DirectoryOf(normal))) return {{}, kPathNotFound};
  const std::size_t cut = normal.find_last_of("\\:");
  const std::string leaf = cut == std::string::npos ? normal : normal.substr(cut + 1);
  const std::string prefix = cut == std::string::npos ? "" : normal.substr(0, cut + 1);
  // The prefix keeps its trailing "\" or ":", so the temporary sits in the target's directory.
  // next_temporary_ advances once per call that gets this far.
  const std::string temporary = prefix + Normal(TemporaryName(leaf, next_temporary_++));
  auto file = NewFile();
  SetEntry(temporary, file);
  handles_[next_handle_] = Handle{file, 0, 0, false};
  return {{next_handle_++, temporary}, kOk};
}

DosStatus FakeDosFiles::ReplaceWith(const std::string& temporary, const std::string& name) {
  const std::string target = Normal(name);
  if (int code = Enter(DosOp::kReplace, temporary + " " + target)) return code;
  // The temporary name is looked up as given, so it must be the normal name CreateTemporaryFor
  // handed out.
  auto found = files_.find(temporary);
  if (found == files_.end()) return kFileNotFound;
  if (directories_.count(target)) return kAccessDenied;
  if (!DirectoryExists(DirectoryOf(target))) return kPathNotFound;
  std::shared_ptr<File> file = found->second;
  // Two changes, target first: the power-cut image holding only the first has the file under both
  // names, and no image has it under neither.
  SetEntry(target, file);
  SetEntry(temporary, nullptr);
  return kOk;
}

DosStatus FakeDosFiles::Remove(const std::string& name) {
  const std::string normal = Normal(name);
  if (int code = Enter(DosOp::kRemove, normal)) return code;
  if (directories_.count(normal)) return kAccessDenied;
  // Unlike Erase, read-only files are removed too, and a missing name gives kFileNotFound whatever
  // its directory.
  if (files_.count(normal) == 0) return kFileNotFound;
  SetEntry(normal, nullptr);
  return kOk;
}

DosStatus FakeDosFiles::Link(const std::string& from, const std::string& to) {
  const std::string source = Normal(from);
  const std::string target = Normal(to);
  if (int code = Enter(DosOp::kLink, source + " " + target)) return code;
  if (!links_) return kInvalidFunction;
  auto found = files_.find(source);
  if (found == files_.end()) return directories_.count(source) ? kAccessDenied : kFileNotFound;
  if (files_.count(target) || directories_.count(target)) return kAccessDenied;
  std::shared_ptr<File> file = found->second;
  // Both names share one File, with its bytes, inode and note; the new name is queued like any
  // entry change.
  SetEntry(target, file);
  return kOk;
}

DiskEntry FakeDosFiles::Look(const std::string& name) {
  const std::string normal = Normal(name);
  DiskEntry entry;
  // As on the host: a name that reaches no directory has no key and leads nowhere.
  if (!DirectoryExists(DirectoryOf(normal))) {
    entry.error = kPathNotFound;
    entry.reason = "no such directory";
    return entry;
  }
  entry.key = normal;
  entry.host_path = normal;
  auto found = files_.find(normal);
  if (found != files_.end()) {
    entry.kind = DiskEntry::kFile;
    entry.read_only = found->second->read_only;
    // Every file reports device 1 and its own inode; a name that is neither file nor directory
    // keeps the entry's default kind.
    entry.device = 1;
    entry.inode = found->second->inode;
  } else if (directories_.count(normal)) {
    entry.kind = DiskEntry::kDirectory;
  }
  return entry;
}

void FakeDosFiles::HoldForWriting(const std::string& name, int looks, std::function<void()> writes,
                                  long pid) {
  // at() throws std::out_of_range for a missing file. The holder is tied to the File, so it
  // follows a rename or link.
  holders_.push_back({files_.at(Normal(name)), looks, std::move(writes), pid});
}

std::vector<std::string> FakeDosFiles::Notes() const {
  std::vector<std::string> notes;
  for (const auto& [name, file] : files_)
    if (file->note) notes.push_back(name);
  return notes;
}

unsigned long long FakeDosFiles::ReadBound(FileHandle file) {
  auto found = handles_.find(file);
  // 0 for an unknown handle and for handles opened to write or append.
  return found == handles_.end() ? 0 : found->second.size_at_open;
}

DosResult<unsigned long long> FakeDosFiles::SizeNow(FileHandle file) {
  if (on_step_) on_step_("size");
  auto found = handles_.find(file);
  if (found == handles_.end()) return {0, kFileNotOpen};
  // The live size, unsynced bytes included.
  return {found->second.file->content.size(), kOk};
}

DosResult<std::size_t> FakeDosFiles::ReadAt(FileHandle file, unsigned long long offset,
                                            char* buffer, std::size_t size) {
  if (on_step_) on_step_("read at");
  auto found = handles_.find(file);
  if (found == handles_.end()) return {0, kFileNotOpen};
  const std::string& content = found->second.file->content;
  if (offset >= content.size()) return {0, kOk};
  // Not bounded by the size at open: with 10 bytes, offset 8 and size 5 it copies 2; at or past
  // the end it returns 0 with kOk.
  const std::size_t n = std::min<std::size_t>(size, content.size() - offset);
  content.copy(buffer, n, offset);
  return {n, kOk};
}

DosStatus FakeDosFiles::Append(FileHandle file, const char* data, std::size_t size) {
  if (on_step_) on_step_("append");
  auto found = handles_.find(file);
  if (found == handles_.end()) return kFileNotOpen;
  found->second.file->content.append(data, size);
  return kOk;
}

DosResult<FileHandle> FakeDosFiles::OpenAppend(const std::string& name) {
  if (on_step_) on_step_("open to append");
  auto found = files_.find(Normal(name));
  // No directory check: a missing file gives kFileNotFound wherever it would lie.
  if (found == files_.end()) return {-1, kFileNotFound};
  handles_[next_handle_] = Handle{found->second, 0, 0, false};
  return {next_handle_++, kOk};
}

HoldEnd FakeDosFiles::WaitForWriters(FileHandle file, const std::string&) {
  if (on_step_) on_step_("holders");
  ++holder_looks_;
  auto found = handles_.find(file);
  if (found == handles_.end()) return HoldEnd::kFree;
  for (;;) {
    // Holders with `looks` 0 are spent and passed over; the first live one for this file is used.
    auto holder = std::find_if(holders_.begin(), holders_.end(), [&](const Holder& h) {
      return h.file == found->second.file && h.looks != 0;
    });
    if (holder == holders_.end()) return HoldEnd::kFree;
    ++hold_waits_;
    // The holder writes while the run waits; one held for good outlasts the bound.
    if (holder->writes) holder->writes();
    if (holder->looks < 0 || hold_wait_seconds_ == 0) return HoldEnd::kStillHeld;
    // A holder with `looks` 2 writes twice and then lets go: two waits counted, then kFree.
    --holder->looks;
  }
}

DosStatus FakeDosFiles::NoteRead(FileHandle old_list, unsigned long long bytes) {
  if (on_step_) on_step_("note");
  auto found = handles_.find(old_list);
  if (found == handles_.end()) return kFileNotOpen;
  // Kept on the File, not behind Sync or SyncDirectoryOf, so it is on the disk at once and goes
  // into power-cut images.
  found->second.file->note = bytes;
  return kOk;
}

void FakeDosFiles::DropNote(FileHandle file) {
  auto found = handles_.find(file);
  if (found != handles_.end()) found->second.file->note.reset();
}

std::optional<unsigned long long> FakeDosFiles::NoteOf(const std::string& name) {
  auto found = files_.find(Normal(name));
  if (found == files_.end()) return std::nullopt;
  return found->second->note;
}

}  // namespace tik::testing
