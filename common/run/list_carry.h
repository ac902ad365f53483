// Copying into a new list what the board appended to the old one while it was rewritten
// (list_rewrite.h): the bytes beyond those already taken, as the board wrote them, line by line.
#pragma once

#include <functional>
#include <string_view>

#include "common/dos/dos_files.h"
#include "common/run/list_rewrite.h"

namespace tik {

// How far the old list is in the new one.
struct CarryPoint {
  // The old list's bytes from here on are not in the new list yet.
  unsigned long long from = 0;
  // The first line from `from` on is the list's own last line, held back while the board went
  // on writing it: it goes through `fix` even when carried lines do not.
  bool fix_first = false;
};

// Copies the old list's whole lines from `point.from` up to byte `to` through `put`, each with
// its line end (CR LF after a CR, LF after a lone LF), through `job.fix` when `job.fix_carried`
// says so; with `final`, also what follows the last line end, as it stands, without a line end.
// A CR as the last byte before `to` waits for the LF that may follow unless `final`. Moves
// `point.from` past what it copied and returns how many bytes of the old list that was. A
// failing read stops the program with the error stop at `read_site`.
unsigned long long CarryLines(DosFiles& files, FileHandle old_list, unsigned long long to,
                              bool final, ListRewrite& job, CarryPoint& point,
                              const std::function<void(std::string_view)>& put,
                              CodeAddress read_site);

}  // namespace tik
