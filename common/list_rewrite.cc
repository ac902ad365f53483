#include "common/list_rewrite.h"

#include "common/text_file.h"

namespace tik {

void RewriteFromBackup(DosFiles& files, ListRewrite& job, const RewriteSites& sites) {
  FileHandle old_list = job.old_list;
  FileHandle new_list = -1;
  bool created = false;
  try {
    if (old_list < 0) {
      DosResult<FileHandle> opened = files.OpenRead(job.backup_name);
      CheckIo(opened.error, sites.open_backup);
      old_list = opened.value;
    }
    if (job.before_create) job.before_create();
    DosResult<FileHandle> made = files.Create(job.list_name);
    CheckIo(made.error, sites.create);
    new_list = made.value;
    created = true;
    // Before any data: a list the board's user owns must stay theirs after a root-run rewrite.
    files.CopyAttributes(old_list, new_list);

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

    // The backup may be erased next: the new list must be on the disk first, as a DOS close
    // would have left it.
    CheckIo(files.Sync(new_list), sites.sync);
    int closed = files.Close(new_list);
    new_list = -1;
    CheckIo(closed, sites.close_new);
    CheckIo(files.SyncDirectoryOf(job.list_name), sites.sync_directory);
  } catch (const IoErrorStop&) {
    // Put the old list back under its own name; a partial list must never stand there.
    if (new_list >= 0) files.Close(new_list);
    if (old_list >= 0) files.Close(old_list);
    int erased = created ? files.Erase(job.list_name) : kOk;
    if (erased == kOk || erased == kFileNotFound) {
      if (files.Rename(job.backup_name, job.list_name) == kOk)
        files.SyncDirectoryOf(job.list_name);
    }
    throw;
  }
  CheckIo(files.Close(old_list), sites.close_old);
}

}  // namespace tik
