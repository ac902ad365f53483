/*
 * Replaces a file by writing a temporary beside it, syncing it and renaming it over the target.
 * The old file is opened only to copy its owner and mode onto the temporary. On every failing path
 * the temporary is removed and the old file stands.
 */
#include "tiktop/output_file.h"

#include "common/dos/owned_file.h"

namespace tik::tiktop {

void WriteInPlace(const std::string& name, const std::string& text, bool public_when_new,
                  const OutputAddresses& at, DosFiles& files) {
  OwnedFile old_file(files);
  // Only a regular file lends its owner and mode; a link or any other kind is treated as none.
  if (files.Look(name).kind == DiskEntry::kFile) {
    const DosResult<FileHandle> opened = files.OpenRead(name);
    if (opened.ok()) old_file.Reset(opened.value);
  }
  DosResult<TemporaryFile> made = files.CreateTemporaryFor(name);
  CheckIo(made, at.create);
  const TemporaryFile& temporary = made.value;
  try {
    if (old_file.is_open()) files.CopyOwner(old_file.get(), temporary.file);
    CheckIo(files.Write(temporary.file, text.data(), text.size()), at.write);
    // The mode is applied only after the data is written, so the temporary stays the run's own
    // until then.
    if (old_file.is_open())
      files.CopyMode(old_file.get(), temporary.file);
    else if (public_when_new)
      files.GiveNewFileMode(temporary.file);
    CheckIo(files.Sync(temporary.file), at.sync);
  } catch (...) {
    files.Close(temporary.file);
    files.Remove(temporary.name);
    throw;
  }
  old_file.Close();
  // The close result is checked before renaming, so a failed close never replaces the old file.
  const DosStatus closed = files.Close(temporary.file);
  if (closed.ok()) {
    const DosStatus replaced = files.ReplaceWith(temporary.name, name);
    if (replaced.ok()) {
      CheckIo(files.SyncDirectoryOf(name), at.sync_directory);
      return;
    }
    // A failed rename removes the temporary before the error stop at `replace`.
    files.Remove(temporary.name);
    CheckIo(replaced, at.replace);
  }
  files.Remove(temporary.name);
  CheckIo(closed, at.close);
}

}  // namespace tik::tiktop
