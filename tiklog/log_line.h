// What a line of the board's activity log says about a file sent to a caller.
//
//   = 14 Dec 21:05:47 MAX  DL-Z C:\MAX\FILE\UTIL\PKZ204G.EXE     a download
//   = 14 Dec 21:03:05 MAX  Display C:\MAX\FILE\UTIL\README.1ST   a displayed file
//   + 15 Dec 03:25:31 BINK Sent-Z/32 C:\MAX\FILE\UTIL\PKZ204G.EXE a file sent by the mailer
//   = 14 Dec 21:05:47 MAX  DL-Z /srv/bbs/file/util/pkz204g.exe   a download, board on Linux
#pragma once

#include <string>
#include <string_view>

#include "common/text/text.h"

namespace tik::tiklog {

// The longest log line looked at; the rest of a longer line is not seen.
inline constexpr std::size_t kLogLineMax = 128;

struct LoggedFile {
  bool counted = false;  // the line records a download (or a display, when those count)
  std::string path;      // upper case, ending in "\", "/" or ":", or empty
  std::string
      filename;  // upper case, everything after the last "\", "/" or ":", trailing blanks too
  // The logged path reaches past `kNameMax` characters, or `path` + "FILES.BBS" would: the names
  // could only be built cut short, so the line must be passed over.
  bool too_long = false;
};

// Reads `line`: a line counts when it starts with "=" and holds " DL-" (or, while
// `include_display`, "MAX  Display" or "OPUS Display"), or starts with "+" and holds " Sent-".
// The path follows the first marker present in the order " DL-", display, " Sent-", after the
// protocol character and a blank; whatever stands before a drive letter is dropped.
LoggedFile ReadLogLine(std::string_view line, bool include_display);

}  // namespace tik::tiklog
