// The one place where a FILES.BBS list is rewritten through its backup FILES.BAK, so that
// whatever fails, the list stands whole under its own name: as it was, or fully rewritten.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/dos_files.h"

namespace tik {

// The error stop address of each step of a rewrite, owned by the program that calls it.
struct RewriteSites {
  CodeAddress open_backup;
  CodeAddress create;
  CodeAddress read;
  CodeAddress write;
  CodeAddress sync;
  CodeAddress close_new;
  CodeAddress close_old;
  CodeAddress sync_directory;
};

struct ListRewrite {
  std::string list_name;    // the list, "PATH" + "FILES.BBS"
  std::string backup_name;  // "PATH" + "FILES.BAK", which holds the old list now
  // The old list open for reading under the backup name, or -1 to open it here.
  FileHandle old_list = -1;
  // Runs after the old list is open and before the new one is created (a console line).
  std::function<void()> before_create;
  // Called on every line, in order, before it is written to the new list.
  std::function<void(std::string&)> fix;
  // Optional: whether `fix` may change `line`. A line it says no to is copied as it stands,
  // without a call of `fix`, so it must never say no to a line that `fix` would change.
  std::function<bool(std::string_view line)> may_change;
  // Optional, with `may_change`: the characters that begin every line (but the empty one) that
  // `may_change` can say yes to; other lines are copied without asking it.
  std::string may_change_first;
};

// Called right after the old list was renamed to `backup_name`: creates the new list with the
// old one's owner and permissions, copies every line through `fix` with its own line end (at
// least one line: an empty list comes back as one empty line ended by CR LF; nothing after a
// Ctrl-Z is copied), puts the new list and its directory entry on the disk, and closes both
// files. The backup is left in place.
//
// When anything fails before the new list is complete and on disk, the partial new list is
// erased and the backup renamed back to `list_name` (as far as the disk allows), then the
// `IoErrorStop` goes on to the top of the program.
void RewriteFromBackup(DosFiles& files, ListRewrite& job, const RewriteSites& sites);

}  // namespace tik
