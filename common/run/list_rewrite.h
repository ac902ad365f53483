// The one place where a FILES.BBS list is rewritten, so that whatever fails, and whenever the
// machine stops, the list stands whole under its own name: as it was, or fully rewritten.
//
// The new list is written under a temporary name beside the old one and put on the disk; the
// old list gets its second name FILES.BAK; then the new list is renamed over the old one, which
// is the moment of change. The caller holds the directory's lock (directory_lock.h) throughout.
//
// The board takes no lock: it opens FILES.BBS, appends an upload's line and closes it, whenever
// a caller uploads. What it appends to the old list while the new one is made is carried over
// to the end of the new list, once and whole, so that no upload line is lost:
//   - before the first read, a board that has the list open for writing is waited for (at most
//     the hold wait, see `DosFiles::WaitForWriters`), so that its half-written line is not taken
//     for the list's last line;
//   - bytes that arrived beyond what was read are copied in before the new list is synced;
//   - after the rename, once no other process holds the old list open for writing (or the wait's
//     bound has passed), the bytes that arrived since are copied in, and the look is made again
//     until the old list is still and unheld. The carried bytes are on the disk before the old
//     list is let go.
// Whole lines the board appended keep their order after the lines already there; a line it has
// not ended yet is carried as it stands, without a line end, so that the board's next write to
// the new list ends it. A last line without a line end that the board goes on writing during the
// rewrite is held back and carried with the rest of it.
//
// A machine that stops between the rename and the end of the carry-over leaves the board's
// last bytes only in the old list, FILES.BAK: a note beside the list (`DosFiles::NoteRead`)
// tells how much of it the new list holds, and the next run in that directory carries over the
// rest first (`CarryOverLeftAppends`).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "common/dos/text_file.h"

namespace tik {

// The error stop address of each step of a rewrite, owned by the program that calls it.
struct RewriteSites {
  CodeAddress open_list;       // opening the old list, when the rewrite opens it
  CodeAddress create;          // making the new list under its temporary name
  CodeAddress read;            // reading the old list
  CodeAddress write;           // writing the new list
  CodeAddress sync;            // putting the new list on the disk
  CodeAddress close_new;       // closing the new list
  CodeAddress keep_backup;     // giving the old list the name FILES.BAK (a link, or a copy)
  CodeAddress sync_backup;     // putting FILES.BAK on the disk before the list changes
  CodeAddress replace;         // renaming the new list over the old one
  CodeAddress sync_directory;  // putting that rename on the disk
  CodeAddress close_old;       // closing the old list
  CodeAddress heap;            // out of memory during the rewrite
};

struct ListRewrite {
  std::string list_name;    // the list, "PATH" + "FILES.BBS"
  std::string backup_name;  // "PATH" + "FILES.BAK", which must not exist
  // The old list open for reading under `list_name`, or -1 to open it here. Closed here.
  FileHandle old_list = -1;
  // Whether FILES.BAK must hold the old list afterwards. Then, where the file system keeps no
  // hard links, it is a copy of the old list put on the disk before the list changes; otherwise
  // the old list has that second name only where a link makes it.
  bool keep_backup = false;
  // Runs once FILES.BAK is made (see `keep_backup`), before the new list is created (a console
  // line).
  std::function<void()> announce;
  // Optional: runs once the new list is whole on the disk, right before it takes the list's
  // name, with the new list still open (what a caller notes of it must be durable by then).
  std::function<void(FileHandle new_list)> before_replace;
  // Called on every line, in order, before it is written to the new list.
  std::function<void(std::string&)> fix;
  // Optional, in place of `fix` and `may_change`: appends the new form of `line` (a view into
  // the read buffer) to `out`, the new list's pending bytes, and returns true, or returns false,
  // having appended nothing, to have `line` written as it stands. The new form is put together
  // apart and then copied into the new list's buffer; `copy_lines` spares most lines that copy.
  std::function<bool(std::string_view line, std::string& out)> fix_into;
  // Optional, with `fix_into`: copies the lines the reader's buffer holds whole from its place
  // on to the writer, each as `fix_into` would write it, in one call for many lines (no call
  // through a function object for each line), as `TextReader::CopyLinesTo` does. The other
  // lines, and the lines the board appends, go through `fix_into`.
  std::function<void(TextReader& reader, TextWriter& writer)> copy_lines;
  // Optional: whether `fix` may change `line`. A line it says no to is copied as it stands,
  // without a call of `fix`, so it must never say no to a line that `fix` would change.
  std::function<bool(std::string_view line)> may_change;
  // With `may_change`: the bytes that begin every line that `may_change` can say yes to (an
  // empty line begins with its CR or LF); other lines are copied without asking it.
  FirstBytes may_change_first = FirstBytes::All();
  // Optional, with `may_change`: takes from the reader the lines that
  // `reader.TakePlainLines(may_change_first, may_change)` would take, in one call for many
  // lines, with the caller's own question built in (no call through a function object for each
  // line).
  std::function<std::string_view(TextReader& reader)> take_plain_lines;
  // Sets `may_change`, `may_change_first` and a `take_plain_lines` with `may_change` built in.
  // The caller includes common/dos/text_lines.h, where the reader's loop is.
  template <typename MayChange>
  void AskMayChange(FirstBytes first, MayChange question) {
    may_change = question;
    may_change_first = first;
    take_plain_lines = [this, question](TextReader& reader) {
      return reader.TakePlainLines(may_change_first, question);
    };
  }
  // The reader's and writer's buffers, lent by a caller that rewrites list after list; when
  // null, the rewrite makes its own.
  TextBuffers* buffers = nullptr;
  // Whether whole lines the board appended during the rewrite go through `fix` (and
  // `may_change`) like the others, or are carried as the board wrote them.
  bool fix_carried = false;
  // Set by the rewrite: how many bytes, from a Ctrl-Z on, were kept after the last line (0 when
  // none were, or only line ends, blanks and Ctrl-Zs followed it, which are dropped).
  std::size_t kept_tail = 0;
};

// Rewrites `job.list_name`: makes FILES.BAK a second name of the old list (see `keep_backup`),
// then announces the rewrite and writes a new list with the old one's owner and group, copying
// every line through `fix` with its own line end (at least one line: an empty list comes back as
// one empty line ended by CR LF; a Ctrl-Z that ends the text is dropped, and what follows it
// is kept at the end when it is more than line ends, blanks and Ctrl-Zs), gives it the old
// list's permission bits, puts it on the disk, renames it over the old one and puts that on the
// disk, and closes both. Returns whether FILES.BAK holds the old list.
//
// When anything fails before the rename (a read that finds the list shorter than it was when
// opened, a full disk, out of memory: error stop 203), the new list and FILES.BAK are removed
// and the old list stands as it was; then the `IoErrorStop` goes on to the top of the program.
bool RewriteList(DosFiles& files, ListRewrite& job, const RewriteSites& sites);

// Before anything else in the directory of `list_name` (under its lock): when a run stopped
// between the rename of a new list and the end of its carry-over, carries to the end of the list
// the bytes of FILES.BAK (`backup_name`) beyond what that run's note says the new list holds, and
// removes the note; tells standard error what was carried. Nothing when no note is left there.
void CarryOverLeftAppends(DosFiles& files, const std::string& list_name,
                          const std::string& backup_name, const RewriteSites& sites,
                          Diagnostics& diagnostics);

// The standard-error line telling that `bytes` from a Ctrl-Z on were kept at the end of `list`.
std::string KeptTail(const std::string& list, std::size_t bytes);

}  // namespace tik
