#include "common/list_rewrite.h"

#include <memory>
#include <new>
#include <utility>

#include "common/text_file.h"

namespace tik {

namespace {

constexpr std::size_t kCopyBlock = 64 * 1024;

// FILES.BAK as a copy of the old list, for a file system without hard links: written under a
// temporary name and put on the disk before it takes the name, so that it is never seen cut.
void CopyToBackup(DosFiles& files, const ListRewrite& job, FileHandle old_list,
                  const RewriteSites& sites) {
  TemporaryFile copy;
  FileHandle source = -1;
  try {
    DosResult<FileHandle> opened = files.OpenRead(job.list_name);
    CheckIo(opened.error, sites.keep_backup);
    source = opened.value;
    DosResult<TemporaryFile> made = files.CreateTemporaryFor(job.backup_name);
    CheckIo(made.error, sites.keep_backup);
    copy = made.value;
    files.CopyOwner(old_list, copy.file);
    const std::unique_ptr<char[]> block(new char[kCopyBlock]);
    for (;;) {
      DosResult<std::size_t> got = files.Read(source, block.get(), kCopyBlock);
      CheckIo(got.error, sites.read);
      if (got.value == 0) break;
      CheckIo(files.Write(copy.file, block.get(), got.value), sites.write);
    }
    const int read_closed = files.Close(source);
    source = -1;
    CheckIo(read_closed, sites.close_old);
    files.CopyMode(old_list, copy.file);
    CheckIo(files.Sync(copy.file), sites.sync);
    const int closed = files.Close(copy.file);
    copy.file = -1;
    CheckIo(closed, sites.close_new);
    // The last step: once FILES.BAK has the copy, nothing of it is left to undo.
    CheckIo(files.ReplaceWith(copy.name, job.backup_name), sites.keep_backup);
  } catch (...) {
    if (copy.file >= 0) files.Close(copy.file);
    if (!copy.name.empty()) files.Remove(copy.name);
    if (source >= 0) files.Close(source);
    throw;
  }
}

// Gives the old list the name FILES.BAK too; returns whether it has it now.
bool KeepBackup(DosFiles& files, const ListRewrite& job, FileHandle old_list,
                const RewriteSites& sites) {
  const int linked = files.Link(job.list_name, job.backup_name);
  if (linked == kOk) return true;
  if (linked != kInvalidFunction) CheckIo(linked, sites.keep_backup);
  if (!job.keep_backup) return false;
  CopyToBackup(files, job, old_list, sites);
  return true;
}

}  // namespace

bool RewriteList(DosFiles& files, ListRewrite& job, const RewriteSites& sites) {
  FileHandle old_list = job.old_list;
  TemporaryFile temporary;
  FileHandle new_list = -1;
  bool backed_up = false;
  bool replaced = false;
  try {
    if (old_list < 0) {
      DosResult<FileHandle> opened = files.OpenRead(job.list_name);
      CheckIo(opened.error, sites.open_list);
      old_list = opened.value;
    }
    // The new list is written beside the old one, under a name no board program lists.
    DosResult<TemporaryFile> made = files.CreateTemporaryFor(job.list_name);
    CheckIo(made.error, sites.create);
    temporary = made.value;
    new_list = temporary.file;
    if (job.announce) job.announce();
    // Before any data: a list the board's user owns must stay theirs after a root-run rewrite.
    files.CopyOwner(old_list, new_list);

    TextReader reader(files, old_list, sites.read);
    TextWriter writer(files, new_list, sites.write);
    std::string line;
    do {
      if (job.may_change) {
        // Most lines of a big list are not the file's and end as they are written back: they
        // go from the read buffer to the new list as they stand, a block at a time.
        std::string_view plain = reader.TakePlainLines(job.may_change, job.may_change_first);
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
    writer.Flush();

    // After the data: a read-only list's new list must still take its lines, and must still be
    // removable when something fails before it takes the list's name.
    files.CopyMode(old_list, new_list);
    // Whole on the disk before it takes the list's name.
    CheckIo(files.Sync(new_list), sites.sync);
    const int closed = files.Close(new_list);
    new_list = -1;
    CheckIo(closed, sites.close_new);
    backed_up = KeepBackup(files, job, old_list, sites);
    // A kept backup is the sysop's way back: on the disk before the list changes.
    if (job.keep_backup) CheckIo(files.SyncDirectoryOf(job.backup_name), sites.sync_backup);
    // The moment of change: FILES.BBS is the whole old list up to here, the whole new one after.
    CheckIo(files.ReplaceWith(temporary.name, job.list_name), sites.replace);
    replaced = true;
    CheckIo(files.SyncDirectoryOf(job.list_name), sites.sync_directory);
  } catch (...) {
    // Before the rename the old list stands as it was: only what this rewrite made goes.
    if (new_list >= 0) files.Close(new_list);
    if (old_list >= 0) files.Close(old_list);
    if (!replaced) {
      if (!temporary.name.empty()) files.Remove(temporary.name);
      if (backed_up) files.Remove(job.backup_name);
    }
    try {
      throw;
    } catch (const std::bad_alloc&) {
      IoFailure failure{kHeapOverflow, "rewrite", job.list_name};
      failure.host_path = files.Look(job.list_name).host_path;
      failure.reason = "out of memory for its lines";
      throw IoErrorStop{kHeapOverflow, sites.heap, std::move(failure)};
    }
  }
  CheckIo(files.Close(old_list), sites.close_old);
  return backed_up;
}

}  // namespace tik
