// A file tiktop writes (the bulletin, the history of counts), put in place in one step: a caller
// or a later run that opens it during the run sees the old file or the new one, never half of
// one.
#pragma once

#include <string>

#include "common/dos/dos_error.h"
#include "common/dos/dos_files.h"

namespace tik::tiktop {

// Where each step's error stop is reported.
struct OutputAddresses {
  CodeAddress create, write, sync, close, replace, sync_directory;
};

// Writes `text` under a temporary name beside `name`, puts it on the disk and renames it over
// `name`. It is the run's own until its data is in; then it takes the old file's owner, group,
// mode and access list, or, where there was none (or a link stood in its place), the mode 0644
// when `public_when_new`, else it stays readable by its owner alone (0600). A failure is the
// error stop at its step's address; the temporary is removed and the old file stands.
void WriteInPlace(const std::string& name, const std::string& text, bool public_when_new,
                  const OutputAddresses& at, DosFiles& files);

}  // namespace tik::tiktop
