/*
 * Keeps a Node for each directory-entry key, recording what the run made of that entry, and
 * answers every call from those nodes first, falling back to the wrapped disk for keys never
 * touched. Touch makes a node on the first change and records the entry's starting state in
 * origins_ and order_. Create, Erase, Remove, Link and ReplaceWith then rewrite nodes, while
 * written content lives in strings that open handles share with their node. Handles numbered from
 * next_handle_ either wrap a disk handle or point into such a string. Report afterwards compares
 * each touched key's original disk content with its final node.
 */
#include "common/run/dry_run_files.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/dos/held_file.h"
#include "common/dos/owned_file.h"
#include "common/dos/text_file.h"
#include "common/text/toolkit.h"

namespace tik {

namespace {

// Reading a file held in memory cannot fail: no error stop is ever made here.
constexpr CodeAddress kReportRead{};

// True for any name whose last nine characters, after UPPER, are FILES.BBS, so MYFILES.BBS matches
// too; a name shorter than nine characters never does.
bool IsList(const std::string& dos_name) {
  const std::string upper = UPPER(dos_name);
  return upper.size() >= 9 && upper.compare(upper.size() - 9, 9, "FILES.BBS") == 0;
}

}  // namespace

// When the disk itself reported an error for the entry, the disk's reason replaces `reason`, which
// is why callers pass an empty reason in that case.
DosStatus DryRunFiles::Fail(const char* operation, const std::string& name, const DiskEntry& entry,
                            int code, const char* reason) {
  IoFailure failure{operation, name, entry.host_path};
  failure.reason = entry.error != kOk ? entry.reason : std::string(reason);
  return {code, std::move(failure)};
}

// Keyed by the disk's entry key, not by the name, so two names for one entry share one node. Only
// the first call for a key records its Origin and its place in order_; later calls, under any
// name, return the existing node unchanged. Files and links both become kFile, and disk_name keeps
// the name the untouched content is read from.
DryRunFiles::Node& DryRunFiles::Touch(const std::string& name, const DiskEntry& entry) {
  auto found = nodes_.find(entry.key);
  if (found != nodes_.end()) return found->second;
  Node node;
  switch (entry.kind) {
    case DiskEntry::kNone:
      node.state = Node::kGone;
      break;
    case DiskEntry::kDirectory:
      node.state = Node::kDirectory;
      break;
    case DiskEntry::kOther:
      node.state = Node::kOther;
      break;
    case DiskEntry::kFile:
    case DiskEntry::kLink:
      node.state = Node::kFile;
      break;
  }
  node.disk_name = name;
  node.read_only = entry.read_only;
  origins_[entry.key] = Origin{name, entry.host_path,
                               entry.kind == DiskEntry::kFile || entry.kind == DiskEntry::kLink};
  order_.push_back(entry.key);
  return nodes_[entry.key] = std::move(node);
}

// The disk's answer with only the kind and read-only flag taken from a touched node; host path,
// directory permission and errors stay the disk's. Read-only is reported only for a file node, so
// a name erased here counts as absent whatever it was.
DiskEntry DryRunFiles::Look(const std::string& name) {
  DiskEntry entry = disk_.Look(name);
  if (entry.error != kOk) return entry;
  auto found = nodes_.find(entry.key);
  if (found == nodes_.end()) return entry;
  const Node& node = found->second;
  switch (node.state) {
    case Node::kGone:
      entry.kind = DiskEntry::kNone;
      break;
    case Node::kFile:
      entry.kind = DiskEntry::kFile;
      break;
    case Node::kDirectory:
      entry.kind = DiskEntry::kDirectory;
      break;
    case Node::kOther:
      entry.kind = DiskEntry::kOther;
      break;
  }
  entry.read_only = node.state == Node::kFile && node.read_only;
  return entry;
}

DosResult<FileHandle> DryRunFiles::OpenRead(const std::string& name) {
  const DiskEntry entry = disk_.Look(name);
  // A failing look leaves `found` at the end, so the disk's own OpenRead reports the failure.
  auto found = entry.error == kOk ? nodes_.find(entry.key) : nodes_.end();
  Handle handle;
  if (found == nodes_.end()) {
    // Untouched: the disk answers, failures and all.
    DosResult<FileHandle> opened = disk_.OpenRead(name);
    if (!opened.ok()) return opened;
    handle.disk = opened.value;
    handle.read_only = entry.read_only;
  } else {
    const Node& node = found->second;
    if (node.state == Node::kGone)
      return {-1, Fail("open", name, entry, kFileNotFound, std::strerror(ENOENT))};
    if (node.state == Node::kDirectory)
      return {-1, Fail("open", name, entry, kAccessDenied, "a directory, not a file")};
    handle.read_only = node.read_only;
    // A reader of written content shares the node's string but stops at its size now, so later
    // appends through a writer stay unseen by this handle. A touched node without content is read
    // from the disk under disk_name, which after Link may be another name.
    if (node.content) {
      handle.content = node.content;
      handle.reading = true;
      handle.size_at_open = node.content->size();
    } else {
      DosResult<FileHandle> opened = disk_.OpenRead(node.disk_name);
      if (!opened.ok()) return opened;
      handle.disk = opened.value;
    }
  }
  handles_[next_handle_] = std::move(handle);
  return {next_handle_++, kOk};
}

// Always read straight from the disk, touched or not, so a typed file erased or replaced in this
// run is still read as the disk holds it.
DosResult<FileHandle> DryRunFiles::OpenTyped(const std::string& name) {
  DosResult<FileHandle> opened = disk_.OpenTyped(name);
  if (!opened.ok()) return opened;
  Handle handle;
  handle.disk = opened.value;
  handles_[next_handle_] = std::move(handle);
  return {next_handle_++, kOk};
}

DosResult<FileHandle> DryRunFiles::Create(const std::string& name) {
  const DiskEntry entry = Look(name);
  if (entry.error != kOk) return {-1, Fail("create", name, entry, entry.error, "")};
  // Kinds come from Look, so a touched entry is judged by its node: a name erased earlier in the
  // run counts as new and needs only a writable directory.
  switch (entry.kind) {
    case DiskEntry::kDirectory:
      return {-1, Fail("create", name, entry, kAccessDenied, "a directory")};
    case DiskEntry::kOther:
      return {-1, Fail("create", name, entry, kAccessDenied, "not a regular file")};
    case DiskEntry::kFile:
      if (entry.read_only)
        return {-1, Fail("create", name, entry, kAccessDenied, "a read-only file is in the way")};
      break;
    case DiskEntry::kNone:
    case DiskEntry::kLink:
      // A new entry, or a link replaced by one: the directory must take it.
      if (!entry.directory_writable)
        return {-1, Fail("create", name, entry, kAccessDenied, std::strerror(EACCES))};
      break;
  }
  // The node gets a fresh string rather than a cleared one, so handles still reading the previous
  // content keep it; the handle records the key so CopyMode can find the node.
  Node& node = Touch(name, entry);
  node.state = Node::kFile;
  node.content = std::make_shared<std::string>();
  node.read_only = false;
  Handle handle;
  handle.content = node.content;
  handle.key = entry.key;
  handles_[next_handle_] = std::move(handle);
  return {next_handle_++, kOk};
}

DosResult<std::size_t> DryRunFiles::Read(FileHandle file, char* buffer, std::size_t size) {
  auto found = handles_.find(file);
  if (found == handles_.end()) return {0, kFileNotOpen};
  Handle& handle = found->second;
  if (handle.disk >= 0) return disk_.Read(handle.disk, buffer, size);
  // A memory handle opened for reading stops at size_at_open; a handle from Create or
  // CreateTemporaryFor reads the whole string as it stands, its own writes included.
  const std::string& content = *handle.content;
  return ReadHeld(content, handle.reading ? handle.size_at_open : content.size(), handle.pos,
                  buffer, size);
}

DosStatus DryRunFiles::Write(FileHandle file, const char* data, std::size_t size) {
  auto found = handles_.find(file);
  // Only memory handles take writes, appended to the shared string so the node sees them at once;
  // a disk handle gets kFileNotOpen, as an unknown handle does.
  if (found == handles_.end() || found->second.disk >= 0) return kFileNotOpen;
  found->second.content->append(data, size);
  return kOk;
}

// Nothing reaches the disk, so a sync only checks that the handle is open.
DosStatus DryRunFiles::Sync(FileHandle file) {
  return handles_.count(file) ? kOk : kFileNotOpen;
}

DosStatus DryRunFiles::Close(FileHandle file) {
  auto found = handles_.find(file);
  if (found == handles_.end()) return kFileNotOpen;
  const FileHandle disk = found->second.disk;
  handles_.erase(found);
  // Only a handle wrapping a disk file needs a disk close; dropping a memory handle leaves its
  // string alive in the node.
  return disk >= 0 ? disk_.Close(disk) : kOk;
}

DosStatus DryRunFiles::Erase(const std::string& name) {
  const DiskEntry entry = Look(name);
  if (entry.error != kOk) return Fail("erase", name, entry, entry.error, "");
  switch (entry.kind) {
    case DiskEntry::kNone:
      return Fail("erase", name, entry, kFileNotFound, std::strerror(ENOENT));
    case DiskEntry::kDirectory:
      return Fail("erase", name, entry, kAccessDenied, "a directory, not a file");
    // Files, other entries and untouched links land here: each must not be read-only, and its
    // directory must be writable.
    default:
      if (entry.read_only) return Fail("erase", name, entry, kAccessDenied, "a read-only file");
      if (!entry.directory_writable)
        return Fail("erase", name, entry, kAccessDenied, std::strerror(EACCES));
  }
  // Marked gone rather than dropped, so Look keeps hiding the disk entry and Report sees the
  // erasure; handles sharing the released string keep it.
  Node& node = Touch(name, entry);
  node.state = Node::kGone;
  node.content.reset();
  return kOk;
}

// Goes through Look, so names created in this run exist and names erased in it do not.
bool DryRunFiles::Exists(const std::string& name) {
  const DiskEntry entry = Look(name);
  return entry.error == kOk && entry.kind != DiskEntry::kNone;
}

// Nothing is written, so only a failing look at the name makes this fail.
DosStatus DryRunFiles::SyncDirectoryOf(const std::string& name) {
  const DiskEntry entry = disk_.Look(name);
  return entry.error == kOk ? kOk : Fail("sync the directory of", name, entry, entry.error, "");
}

void DryRunFiles::CopyOwner(FileHandle, FileHandle) {}

// Copies the read-only flag of the file `from` was opened on onto the node `to` writes. It is
// skipped when either handle is unknown or the node has since taken other content, so an old
// handle cannot change a replaced file.
void DryRunFiles::CopyMode(FileHandle from, FileHandle to) {
  auto source = handles_.find(from);
  auto target = handles_.find(to);
  if (source == handles_.end() || target == handles_.end()) return;
  auto node = nodes_.find(target->second.key);
  if (node != nodes_.end() && node->second.content == target->second.content)
    node->second.read_only = source->second.read_only;
}

// The number returned comes from the handle sequence but is stored nowhere, and UnlockDirectory
// ignores it.
DosResult<FileHandle> DryRunFiles::LockDirectoryOf(const std::string& name, bool) {
  const DiskEntry entry = disk_.Look(name);
  if (entry.error != kOk) return {-1, Fail("lock the directory of", name, entry, entry.error, "")};
  return {next_handle_++, kOk};
}

void DryRunFiles::UnlockDirectory(FileHandle) {}

DosResult<TemporaryFile> DryRunFiles::CreateTemporaryFor(const std::string& name) {
  const DiskEntry entry = Look(name);
  if (entry.error != kOk)
    return {{}, Fail("create the new list for", name, entry, entry.error, "")};
  if (!entry.directory_writable) {
    return {{}, Fail("create the new list for", name, entry, kAccessDenied, std::strerror(EACCES))};
  }
  // Kept apart from every name of the disk, and from the report: it is no file a sysop sees.
  const std::string key = "?new " + entry.key + ".tik-" + std::to_string(++temporaries_);
  Node& node = nodes_[key];
  node.state = Node::kFile;
  node.content = std::make_shared<std::string>();
  Handle handle;
  handle.content = node.content;
  handle.key = key;
  handles_[next_handle_] = std::move(handle);
  return {{next_handle_++, key}, kOk};
}

// Moves the temporary's node, content pointer included, over the target's node, as a rename would.
// The target gets its Origin through Touch if this is its first change, and handles still open on
// the temporary write into the string the list now holds.
DosStatus DryRunFiles::ReplaceWith(const std::string& temporary, const std::string& name) {
  auto made = nodes_.find(temporary);
  const DiskEntry target = Look(name);
  if (target.error != kOk) return Fail("replace", name, target, target.error, "");
  if (made == nodes_.end()) return Fail("replace", name, target, kFileNotFound, "no new list");
  if (target.kind == DiskEntry::kDirectory)
    return Fail("replace", name, target, kAccessDenied, "a directory, not a file");
  Node node = std::move(made->second);
  nodes_.erase(made);
  Touch(name, target) = std::move(node);
  return kOk;
}

// Temporary keys are dropped outright, since nothing on the disk backs them. Any other name is
// marked gone as Erase does, but without the read-only and directory-permission checks.
DosStatus DryRunFiles::Remove(const std::string& name) {
  auto made = nodes_.find(name);
  if (made != nodes_.end() && name.rfind("?new ", 0) == 0) {
    nodes_.erase(made);
    return kOk;
  }
  const DiskEntry entry = Look(name);
  if (entry.error != kOk) return Fail("remove", name, entry, entry.error, "");
  if (entry.kind == DiskEntry::kNone)
    return Fail("remove", name, entry, kFileNotFound, std::strerror(ENOENT));
  if (entry.kind == DiskEntry::kDirectory)
    return Fail("remove", name, entry, kAccessDenied, "a directory, not a file");
  Node& node = Touch(name, entry);
  node.state = Node::kGone;
  node.content.reset();
  return kOk;
}

DosStatus DryRunFiles::Link(const std::string& from, const std::string& to) {
  const DiskEntry source = Look(from);
  if (source.error != kOk) return Fail("link", from, source, source.error, "");
  if (source.kind == DiskEntry::kNone)
    return Fail("link", from, source, kFileNotFound, std::strerror(ENOENT));
  if (source.kind == DiskEntry::kDirectory)
    return Fail("link", from, source, kAccessDenied, "a directory, not a file");
  // The new name must be absent as the run sees it, and its directory writable.
  const DiskEntry target = Look(to);
  if (target.error != kOk) return Fail("link", from, target, target.error, "");
  if (target.kind != DiskEntry::kNone)
    return Fail("link", from, source, kAccessDenied, "the new name is taken");
  if (!target.directory_writable)
    return Fail("link", from, source, kAccessDenied, std::strerror(EACCES));
  // The second name holds what the first one holds now, in memory or on the disk.
  const Node named = Touch(from, source);
  Touch(to, target) = named;
  return kOk;
}

// Reads the real disk only, never the overlay, in 64 KiB blocks until a read returns zero bytes. A
// read error ends the loop and gives false, leaving what was read so far in `content`; a failed
// open gives false with `content` untouched.
bool DryRunFiles::ReadDisk(const std::string& name, std::string& content) {
  DosResult<FileHandle> file = disk_.OpenRead(name);
  if (!file.ok()) return false;
  content.clear();
  char buffer[65536];
  bool ok = true;
  for (;;) {
    DosResult<std::size_t> got = disk_.Read(file.value, buffer, sizeof buffer);
    if (!got.ok()) ok = false;
    if (!got.ok() || got.value == 0) break;
    content.append(buffer, got.value);
  }
  disk_.Close(file.value);
  return ok;
}

// Registers the content as a bounded memory read handle of this object, so TextReader reads it
// through Read above with the programs' own line rules. The OwnedFile closes that handle when the
// function returns.
std::vector<std::string> DryRunFiles::Lines(std::string content) {
  Handle handle;
  handle.size_at_open = content.size();
  handle.reading = true;
  handle.content = std::make_shared<std::string>(std::move(content));
  const FileHandle file = next_handle_++;
  handles_[file] = std::move(handle);
  OwnedFile owned(*this, file);
  TextReader reader(*this, file, kReportRead);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.emplace_back(reader.NextLine());
  return lines;
}

void DryRunFiles::Report(Diagnostics& diagnostics) {
  for (const std::string& key : order_) {
    const Node& node = nodes_[key];
    const Origin& origin = origins_[key];
    std::string before, after;
    // `before` holds the disk's content under the name the run first used, which a dry run never
    // changes.
    const bool was = origin.was_file && ReadDisk(origin.dos_name, before);
    bool is = false;
    if (node.state == Node::kFile) {
      if (node.content) {
        after = *node.content;
        is = true;
      } else {
        is = ReadDisk(node.disk_name, after);
      }
    }
    // Skips entries that end as they began: both absent, or both files with the same bytes, such
    // as a list rewritten without change.
    if (was == is && before == after) continue;
    const std::string& name = origin.dos_name;
    const std::string where = " (" + origin.host_path + ")";
    if (!is) {
      diagnostics.Line(name + " would be erased" + where);
    } else if (!node.content && node.disk_name != name) {
      diagnostics.Line(name + (was ? " would be replaced" : " would be made") + where +
                       ", holding what " + node.disk_name + " holds now");
    } else if (!was || !IsList(name)) {
      diagnostics.Line(name + (was ? " would be replaced" : " would be made") + where);
    } else {
      diagnostics.Line(name + " would change" + where + ":");
      const std::vector<std::string> old_lines = Lines(std::move(before));
      const std::vector<std::string> new_lines = Lines(std::move(after));
      bool told = false;
      for (std::size_t i = 0; i < std::max(old_lines.size(), new_lines.size()); ++i) {
        const bool has_old = i < old_lines.size();
        const bool has_new = i < new_lines.size();
        if (has_old && has_new && old_lines[i] == new_lines[i]) continue;
        const std::string number = "  line " + std::to_string(i + 1);
        diagnostics.Line(number + " old: " + (has_old ? old_lines[i] : std::string("(no line)")));
        diagnostics.Line(number + " new: " + (has_new ? new_lines[i] : std::string("(no line)")));
        told = true;
      }
      // Reached when the bytes differed but the reader returned the same lines, so only what it
      // does not return, line ends or an end-of-file mark, differed.
      if (!told) diagnostics.Line("  only the line ends or the end-of-file mark would change");
    }
  }
}

}  // namespace tik
