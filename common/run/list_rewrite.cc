#include "common/run/list_rewrite.h"

#include <memory>
#include <new>
#include <utility>

#include "common/dos/owned_file.h"
#include "common/dos/text_file.h"

namespace tik {

namespace {

constexpr std::size_t kCopyBlock = 64 * 1024;

// FILES.BAK as a copy of the old list, for a file system without hard links: written under a
// temporary name and put on the disk before it takes the name, so that it is never seen cut.
void CopyToBackup(DosFiles& files, const ListRewrite& job, FileHandle old_list,
                  const RewriteSites& sites) {
  OwnedFile source(files);
  TemporaryFile copy;
  OwnedFile copy_file(files);
  try {
    DosResult<FileHandle> opened = files.OpenRead(job.list_name);
    CheckIo(opened, sites.keep_backup);
    source.Reset(opened.value);
    DosResult<TemporaryFile> made = files.CreateTemporaryFor(job.backup_name);
    CheckIo(made, sites.keep_backup);
    copy = made.value;
    copy_file.Reset(copy.file);
    files.CopyOwner(old_list, copy_file.get());
    const std::unique_ptr<char[]> block(new char[kCopyBlock]);
    for (;;) {
      DosResult<std::size_t> got = files.Read(source.get(), block.get(), kCopyBlock);
      CheckIo(got, sites.read);
      if (got.value == 0) break;
      CheckIo(files.Write(copy_file.get(), block.get(), got.value), sites.write);
    }
    CheckIo(source.Close(), sites.close_old);
    files.CopyMode(old_list, copy_file.get());
    CheckIo(files.Sync(copy_file.get()), sites.sync);
    CheckIo(copy_file.Close(), sites.close_new);
    // The last step: once FILES.BAK has the copy, nothing of it is left to undo.
    CheckIo(files.ReplaceWith(copy.name, job.backup_name), sites.keep_backup);
  } catch (...) {
    // The half-made copy goes; the old list is closed on the way out.
    copy_file.Close();
    if (!copy.name.empty()) files.Remove(copy.name);
    throw;
  }
}

// Gives the old list the name FILES.BAK too; returns whether it has it now.
bool KeepBackup(DosFiles& files, const ListRewrite& job, FileHandle old_list,
                const RewriteSites& sites) {
  const DosStatus linked = files.Link(job.list_name, job.backup_name);
  if (linked.ok()) return true;
  if (linked.error != kInvalidFunction) CheckIo(linked, sites.keep_backup);
  if (!job.keep_backup) return false;
  CopyToBackup(files, job, old_list, sites);
  return true;
}

// Copies every line of the old list to the new one through `job.fix`, each with its own line
// end.
void CopyLines(DosFiles& files, FileHandle old_list, FileHandle new_list, ListRewrite& job,
               const RewriteSites& sites) {
  TextBuffers own;
  TextBuffers& buffers = job.buffers != nullptr ? *job.buffers : own;
  TextReader reader(files, old_list, sites.read, buffers);
  TextWriter writer(files, new_list, sites.write, buffers);
  std::string line;
  do {
    if (job.fix_into) {
      // Each line goes from the read buffer, its new form straight into the new list's buffer.
      reader.ForEachLine([&](std::string_view read, std::string_view end) {
        if (!writer.ComposeLine([&](std::string& out) { return job.fix_into(read, out); }, end))
          writer.WriteLine(read, end);
      });
      break;
    }
    if (job.may_change) {
      // Most lines of a big list are not the file's and end as they are written back: they
      // go from the read buffer to the new list as they stand, a block at a time.
      std::string_view plain = reader.TakePlainLines(job.may_change_first, job.may_change);
      if (!plain.empty()) {
        writer.WriteBytes(plain);
        continue;
      }
    }
    std::string_view read = reader.NextLine();
    if (job.may_change && !job.may_change(read)) {
      writer.WriteLine(read, reader.Ending());
      continue;
    }
    line.assign(read);
    job.fix(line);
    writer.WriteLine(line, reader.Ending());
  } while (!reader.AtEnd());
  // What a DOS editor's Ctrl-Z hides is no entry, but it may be one a Linux script appended
  // after it: kept as it stands, where it was, for the sysop to find.
  std::string tail;
  CheckIo(reader.ReadTail([&](std::string_view block) { tail.append(block); }), sites.read);
  if (TailHoldsText(tail)) {
    writer.WriteBytes(tail);
    job.kept_tail = tail.size();
  }
  writer.Flush();
}

// The rewrite proper, up to the old list's close; returns whether FILES.BAK holds the old list.
bool ReplaceList(DosFiles& files, ListRewrite& job, OwnedFile& old_list,
                 const RewriteSites& sites) {
  // Lock: held by the caller from before its first look at the directory until after the old
  // list is closed, so that no other run reads or replaces the list in between.
  if (!old_list.is_open()) {
    DosResult<FileHandle> opened = files.OpenRead(job.list_name);
    CheckIo(opened, sites.open_list);
    old_list.Reset(opened.value);
  }
  TemporaryFile temporary;
  OwnedFile new_list(files);
  bool backed_up = false;
  bool replaced = false;
  try {
    // The old list takes its second name first, as the list is renamed before the rewrite is
    // announced: a FILES.BAK that cannot be made stops the run before the console names the
    // list.
    backed_up = KeepBackup(files, job, old_list.get(), sites);
    // A kept backup is the sysop's way back: on the disk before the list changes.
    if (job.keep_backup) CheckIo(files.SyncDirectoryOf(job.backup_name), sites.sync_backup);

    // Create the temporary list, once announced: beside the old one, under a name no board
    // program lists.
    if (job.announce) job.announce();
    DosResult<TemporaryFile> made = files.CreateTemporaryFor(job.list_name);
    CheckIo(made, sites.create);
    temporary = made.value;
    new_list.Reset(temporary.file);
    // Before any data: a list the board's user owns must stay theirs after a root-run rewrite.
    files.CopyOwner(old_list.get(), new_list.get());

    // Copy the lines: the only step that changes a byte of the list.
    CopyLines(files, old_list.get(), new_list.get(), job, sites);

    // After the data: a read-only list's new list must still take its lines, and must still be
    // removable when something fails before it takes the list's name.
    files.CopyMode(old_list.get(), new_list.get());
    // Sync: whole on the disk before it takes the list's name.
    CheckIo(files.Sync(new_list.get()), sites.sync);
    if (job.before_replace) job.before_replace(new_list.get());
    CheckIo(new_list.Close(), sites.close_new);

    // Replace: the moment of change. FILES.BBS is the whole old list up to here, the whole new
    // one after.
    CheckIo(files.ReplaceWith(temporary.name, job.list_name), sites.replace);
    replaced = true;
    // Sync the directory: the rename itself on the disk.
    CheckIo(files.SyncDirectoryOf(job.list_name), sites.sync_directory);
  } catch (...) {
    // Restore: before the rename the old list stands as it was, and only what this rewrite
    // made goes. Both lists are closed first, so that the new one can be removed.
    new_list.Close();
    old_list.Close();
    if (!replaced) {
      if (!temporary.name.empty()) files.Remove(temporary.name);
      if (backed_up) files.Remove(job.backup_name);
    }
    throw;
  }
  return backed_up;
}

// Out of memory in the middle of a rewrite: error stop 203, naming the list that stays as it was.
IoErrorStop HeapStop(DosFiles& files, const ListRewrite& job, const RewriteSites& sites) {
  IoFailure failure{"rewrite", job.list_name};
  failure.host_path = files.Look(job.list_name).host_path;
  failure.reason = "out of memory for its lines";
  return IoErrorStop{kHeapOverflow, sites.heap, std::move(failure)};
}

}  // namespace

bool RewriteList(DosFiles& files, ListRewrite& job, const RewriteSites& sites) {
  OwnedFile old_list(files, job.old_list);
  bool backed_up = false;
  try {
    backed_up = ReplaceList(files, job, old_list, sites);
  } catch (const std::bad_alloc&) {
    throw HeapStop(files, job, sites);
  }
  CheckIo(old_list.Close(), sites.close_old);
  return backed_up;
}

std::string KeptTail(const std::string& list, std::size_t bytes) {
  return list + ": " + std::to_string(bytes) +
         " bytes from a Ctrl-Z on kept at its end, not read as entries";
}

}  // namespace tik
