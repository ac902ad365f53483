#include "common/run/list_rewrite.h"

#include <memory>
#include <new>
#include <utility>

#include "common/dos/owned_file.h"
#include "common/dos/stop_request.h"
#include "common/dos/text_file.h"
#include "common/dos/text_lines.h"
#include "common/run/list_carry.h"

namespace tik {

namespace {

constexpr std::size_t kCopyBlock = 64 * 1024;

// What one rewrite knows of what the board appends to the old list meanwhile.
struct Appends {
  bool look = false;            // the disk carries appends (not in a dry run)
  bool held_at_start = false;   // a writer still held the list when the wait's bound passed
  CarryPoint point;             // how far the old list is in the new one
  unsigned long long seen = 0;  // the old list's size at the last look
};

// Whether the list's last line, just read, is one the board is still writing: it ends at the
// physical end without a line end, and the board held the list past the wait or has written
// more since. Such a line is held back and carried with the rest of it.
bool HoldBackLastLine(DosFiles& files, FileHandle old_list, const Appends& appends,
                      const RewriteSites& sites) {
  const unsigned long long read = appends.point.from;
  if (read == 0) return false;
  char last = 0;
  DosResult<std::size_t> got = files.ReadAt(old_list, read - 1, &last, 1);
  CheckIo(got, sites.read);
  if (got.value != 1 || last == '\r' || last == '\n' || last == '\x1A') return false;
  if (appends.held_at_start) return true;
  DosResult<unsigned long long> size = files.SizeNow(old_list);
  CheckIo(size, sites.read);
  return size.value > read;
}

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

// Gives the old list the name FILES.BAK too; returns whether it has it now, and sets `linked`
// when that name is the old list itself rather than a copy.
bool KeepBackup(DosFiles& files, const ListRewrite& job, FileHandle old_list,
                const RewriteSites& sites, bool& linked_backup) {
  const DosStatus linked = files.Link(job.list_name, job.backup_name);
  linked_backup = linked.ok();
  if (linked.ok()) return true;
  if (linked.error != kInvalidFunction) CheckIo(linked, sites.keep_backup);
  if (!job.keep_backup) return false;
  CopyToBackup(files, job, old_list, sites);
  return true;
}

// `job`'s fix applied to `line`, through `fix` or `fix_into`.
void FixLine(ListRewrite& job, std::string& line) {
  if (job.fix) {
    job.fix(line);
    return;
  }
  std::string fixed;
  if (job.fix_into && job.fix_into(line, fixed)) line = std::move(fixed);
}

// Copies every line of the old list to the new one through `job.fix`, each with its own line
// end.
void CopyLines(DosFiles& files, FileHandle old_list, FileHandle new_list, ListRewrite& job,
               const RewriteSites& sites, Appends& appends) {
  TextBuffers own;
  TextBuffers& buffers = job.buffers != nullptr ? *job.buffers : own;
  TextReader reader(files, old_list, sites.read, buffers);
  TextWriter writer(files, new_list, sites.write, buffers);
  std::string line;
  std::string tail;
  // A last line the board may still be writing is looked at line by line, below.
  bool hold_back_possible = false;
  if (appends.look && job.fix_into && appends.point.from > 0) {
    char last = 0;
    DosResult<std::size_t> got = files.ReadAt(old_list, appends.point.from - 1, &last, 1);
    CheckIo(got, sites.read);
    hold_back_possible = got.value == 1 && last != '\r' && last != '\n' && last != '\x1A';
  }
  // The first line is taken on its own: an empty list still comes back as one line.
  bool first = true;
  do {
    if (job.fix_into && job.copy_lines) {
      // The lines the read buffer holds whole go in one call; the others come one by one, below.
      if (!first) {
        job.copy_lines(reader, writer);
        if (reader.AtEnd()) break;
      }
      first = false;
      if (!hold_back_possible) {
        const std::string_view read = reader.NextLine();
        if (!writer.ComposeLine([&](std::string& out) { return job.fix_into(read, out); },
                                reader.Ending()))
          writer.WriteLine(read, reader.Ending());
        continue;
      }
    }
    if (job.fix_into && !hold_back_possible) {
      // Each line goes from the read buffer; its new form, put together apart, is copied into
      // the new list's buffer.
      reader.ForEachLine([&](std::string_view read, std::string_view end) {
        if (!writer.ComposeLine([&](std::string& out) { return job.fix_into(read, out); }, end))
          writer.WriteLine(read, end);
      });
      break;
    }
    if (job.may_change) {
      // Most lines of a big list are not the file's and end as they are written back: they
      // go from the read buffer to the new list as they stand, a block at a time.
      std::string_view plain = job.take_plain_lines
                                   ? job.take_plain_lines(reader)
                                   : reader.TakePlainLines(job.may_change_first, job.may_change);
      if (!plain.empty()) {
        writer.WriteBytes(plain);
        continue;
      }
    }
    std::string_view read = reader.NextLine();
    if (appends.look) {
      // Asking whether this is the last line may read on, over the bytes `read` shows: the line
      // is taken out of the read buffer first.
      line.assign(read);
      read = line;
    }
    if (appends.look && reader.AtEnd()) {
      // The last line: a Ctrl-Z after it ends it as a line end does.
      CheckIo(reader.ReadTail([&](std::string_view block) { tail.append(block); }), sites.read);
      if (tail.empty() && HoldBackLastLine(files, old_list, appends, sites)) {
        appends.point.from -= line.size();
        appends.point.fix_first = true;
        break;
      }
    }
    if (job.may_change && !job.may_change(read)) {
      writer.WriteLine(read, reader.Ending());
      continue;
    }
    if (read.data() != line.data()) line.assign(read);
    FixLine(job, line);
    writer.WriteLine(line, reader.Ending());
  } while (!reader.AtEnd());
  // What a DOS editor's Ctrl-Z hides is no entry, but it may be one a Linux script appended
  // after it: kept as it stands, where it was, for the sysop to find.
  CheckIo(reader.ReadTail([&](std::string_view block) { tail.append(block); }), sites.read);
  if (TailHoldsText(tail)) {
    writer.WriteBytes(tail);
    job.kept_tail = tail.size();
  }
  writer.Flush();
}

// After the rename: waits until no other process holds the old list open for writing (at most
// the hold wait), carries what arrived in it since the last look to the end of the new list, and
// looks again until it is still and unheld; then puts the carried bytes on the disk and removes
// the rewrite's note. A failure leaves the note for the next run, which carries the rest.
void FinishCarryOver(DosFiles& files, ListRewrite& job, FileHandle old_list, Appends& appends,
                     bool noted, const RewriteSites& sites) {
  const CodeAddress at = sites.sync_directory;
  // Opened again only when there is something to carry: the new list has the list's name now,
  // and the board may be appending to it too.
  OwnedFile new_list(files);
  bool carried = false;
  auto put = [&](std::string_view bytes) {
    if (!new_list.is_open()) {
      DosResult<FileHandle> opened = files.OpenAppend(job.list_name);
      CheckIo(opened, at);
      new_list.Reset(opened.value);
    }
    CheckIo(files.Append(new_list.get(), bytes.data(), bytes.size()), at);
    carried = true;
  };
  for (;;) {
    const HoldEnd held = files.WaitForWriters(old_list, job.list_name);
    DosResult<unsigned long long> size = files.SizeNow(old_list);
    CheckIo(size, at);
    const bool grew = size.value > appends.seen;
    appends.seen = size.value;
    if (held == HoldEnd::kFree && !grew) break;
    CarryLines(files, old_list, size.value, false, job, appends.point, put, at);
    // Past the bound, or stopped: what is there is carried, and the run goes on.
    if (held != HoldEnd::kFree) break;
    // More may come: what is carried so far is on the disk, and noted, before the next look.
    if (carried && noted) {
      CheckIo(files.Sync(new_list.get()), at);
      noted = files.NoteRead(old_list, appends.point.from).ok();
    }
  }
  // A line the board has not ended goes as it stands: its next write to the list ends it.
  CarryLines(files, old_list, appends.seen, true, job, appends.point, put, at);
  if (carried) {
    CheckIo(files.Sync(new_list.get()), at);
    CheckIo(new_list.Close(), at);
  }
  if (!noted) return;
  files.DropNote(old_list);
  // A note that came back after a power cut would carry the same bytes a second time.
  if (carried) CheckIo(files.Sync(old_list), at);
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
  Appends appends;
  appends.look = files.CarriesAppends();
  if (appends.look) {
    // A board writing its line now would leave half of it to be read as the list's last line.
    const HoldEnd held = files.WaitForWriters(old_list.get(), job.list_name);
    if (held == HoldEnd::kStopped) CheckBreak();
    appends.held_at_start = held == HoldEnd::kStillHeld;
    appends.point.from = files.ReadBound(old_list.get());
    appends.seen = appends.point.from;
  }
  TemporaryFile temporary;
  OwnedFile new_list(files);
  bool backed_up = false;
  bool linked = false;
  bool replaced = false;
  bool noted = false;
  try {
    // The old list takes its second name first, as the list is renamed before the rewrite is
    // announced: a FILES.BAK that cannot be made stops the run before the console names the
    // list.
    backed_up = KeepBackup(files, job, old_list.get(), sites, linked);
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
    CopyLines(files, old_list.get(), new_list.get(), job, sites, appends);

    if (appends.look) {
      // Lines the board appended while they were copied go in now, and on the disk with the rest.
      DosResult<unsigned long long> size = files.SizeNow(old_list.get());
      CheckIo(size, sites.read);
      appends.seen = size.value;
      auto put = [&](std::string_view bytes) {
        CheckIo(files.Write(new_list.get(), bytes.data(), bytes.size()), sites.write);
      };
      CarryLines(files, old_list.get(), size.value, false, job, appends.point, put, sites.read);
    }

    // After the data: a read-only list's new list must still take its lines, and must still be
    // removable when something fails before it takes the list's name.
    files.CopyMode(old_list.get(), new_list.get());
    // FILES.BAK is the old list itself: should the run end between the rename and the end of
    // the carry-over, the next one finds there what the board appended beyond this point. Noted
    // before the sync, whose journal commit puts the note on the disk before the rename.
    if (appends.look && linked) {
      noted = files.NoteRead(old_list.get(), appends.point.from).ok();
      // One a power cut left on the list must not outlive the rename either.
      if (!noted) files.DropNote(old_list.get());
    }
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
    // After the rename, the note stays only for bytes the board appended that the new list
    // lacks: the next run carries them over.
    if (replaced && noted) {
      DosResult<unsigned long long> size = files.SizeNow(old_list.get());
      if (size.ok() && size.value == appends.point.from) files.DropNote(old_list.get());
    }
    // Before the rename the note speaks of no new list: it goes while the old list is open.
    if (!replaced && noted) files.DropNote(old_list.get());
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
  // The board may have appended to the old list up to the rename, and after it through a
  // handle it opened before.
  if (appends.look) FinishCarryOver(files, job, old_list.get(), appends, noted, sites);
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

void CarryOverLeftAppends(DosFiles& files, const std::string& list_name,
                          const std::string& backup_name, const RewriteSites& sites,
                          Diagnostics& diagnostics) {
  if (!files.CarriesAppends()) return;
  // Asked without opening FILES.BAK: nearly always there is no note.
  const std::optional<unsigned long long> taken = files.NoteOf(backup_name);
  if (!taken) return;
  const DiskEntry backup = files.Look(backup_name);
  DosResult<FileHandle> opened = files.OpenRead(backup_name);
  CheckIo(opened, sites.open_list);
  OwnedFile old_list(files, opened.value);
  // Still one file under both names: the run stopped before its rename, and the list holds
  // everything the board appended.
  const DiskEntry list = files.Look(list_name);
  const bool apart =
      list.kind == DiskEntry::kFile && (list.device != backup.device || list.inode != backup.inode);
  const unsigned long long size = files.ReadBound(old_list.get());
  unsigned long long carried = 0;
  if (apart && size > *taken) {
    DosResult<FileHandle> target = files.OpenAppend(list_name);
    CheckIo(target, sites.open_list);
    OwnedFile new_list(files, target.value);
    ListRewrite as_written;
    CarryPoint point{*taken, false};
    auto put = [&](std::string_view bytes) {
      CheckIo(files.Append(new_list.get(), bytes.data(), bytes.size()), sites.write);
    };
    carried = CarryLines(files, old_list.get(), size, true, as_written, point, put, sites.read);
    CheckIo(files.Sync(new_list.get()), sites.sync);
    CheckIo(new_list.Close(), sites.close_new);
  }
  files.DropNote(old_list.get());
  if (carried > 0) {
    CheckIo(files.Sync(old_list.get()), sites.sync_directory);
    diagnostics.Line(list_name + ": " + std::to_string(carried) +
                     " bytes the board appended during a run that was cut short carried over "
                     "from FILES.BAK");
  }
  CheckIo(old_list.Close(), sites.close_old);
}

std::string KeptTail(const std::string& list, std::size_t bytes) {
  return list + ": " + std::to_string(bytes) +
         " bytes from a Ctrl-Z on kept at its end, not read as entries";
}

}  // namespace tik
