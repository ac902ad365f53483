// The lines of AREAS.CTL that the programs read, where the board lays out its file areas:
//   Area 1                                   a block of one file area begins
//           FileInfo        Utilities        the area's title, as callers see it
//           Download        C:\MAX\FILE\UTIL\  the area's directory, which holds its FILES.BBS
//   End Area                                 the block ends
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tik {

// The longest part of an area line that is looked at; the rest of a longer line is not seen.
inline constexpr std::size_t kAreaLineMax = 128;

// How much of an area line is read, so that a line cut at `kAreaLineMax` is told from one that
// only ends in blanks there. A line longer than this counts as cut.
inline constexpr std::size_t kAreaLineRead = 64 * 1024;

enum class AreaLineKind { kOther, kDownload, kDownloadCut, kAreaBegin, kAreaEnd, kFileInfo };

struct AreaLine {
  AreaLineKind kind = AreaLineKind::kOther;
  // A Download line's directory, a cut Download line's path as far as it goes, a FileInfo
  // line's title; else empty.
  std::string text;
};

// What `line` (as read, up to `kAreaLineRead` characters) is. Only its first `kAreaLineMax`
// characters are looked at, each tab read as a blank.
//
// A Download line: those characters, upper-cased, hold " DOWNLOAD " (the keyword with a blank on
// each side, wherever it stands); its directory is everything after the keyword, upper case,
// with every blank removed, a trailing comment too ("C:\FILES\ ; old" gives "C:\FILES\;OLD"), and
// a "\" added when it does not end in "\", "/" or ":" ("C:\FILE\UTIL" gives "C:\FILE\UTIL\").
// Empty for a keyword with nothing after it: the current directory.
//
// A cut Download line (`kDownloadCut`): the keyword lies in the characters looked at, but the
// line runs on past them once its trailing blanks and tabs are gone, so its path ran into the
// cut; the text is the path as far as it goes, blanks removed and nothing added. No list of it
// is touched: the path could name a parent of the area's directory.
//
// Any other line: the first word decides (any letter case, blanks and tabs around it): "Area"
// begins a block, "End" with "Area" after it ends one, and "FileInfo" gives the title, the rest
// of the line without the blanks and tabs at either end.
AreaLine ReadAreaLine(std::string_view line);

}  // namespace tik
