// The lines of AREAS.CTL that the programs read, where the board lays out its file areas:
//   Area 1                                   a block of one file area begins
//           FileInfo        Utilities        the area's title, as callers see it
//           Download        C:\MAX\FILE\UTIL\  the area's directory, which holds its FILES.BBS
//   End Area                                 the block ends
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tik {

// The longest area line looked at; the rest of a longer line is not seen.
inline constexpr std::size_t kAreaLineMax = 128;

// The directory an area line names: when `line`, upper-cased, holds " DOWNLOAD " (the keyword
// with a blank on each side, wherever it stands), everything after the keyword, upper case, with
// every blank removed, a trailing comment too ("C:\FILES\ ; old" gives "C:\FILES\;OLD"). Empty
// for a keyword with nothing after it: the current directory. Nothing for any other line.
std::optional<std::string> DownloadPath(std::string_view line);

enum class AreaLineKind { kOther, kDownload, kAreaBegin, kAreaEnd, kFileInfo };

struct AreaLine {
  AreaLineKind kind = AreaLineKind::kOther;
  std::string text;  // a Download line's directory, a FileInfo line's title; else empty
};

// What `line` is: a Download line wherever `DownloadPath` finds the keyword; else the first word
// decides (any letter case, blanks and tabs around it): "Area" begins a block, "End" with "Area"
// after it ends one, and "FileInfo" gives the title, the rest of the line without the blanks and
// tabs at either end.
AreaLine ReadAreaLine(std::string_view line);

}  // namespace tik
