// What a line of the board's activity log says about a file sent to a caller.
//
//   = 14 Dec 21:05:47 MAX  DL-Z C:\MAX\FILE\UTIL\PKZ204G.EXE     a download
//   = 14 Dec 21:03:05 MAX  Display C:\MAX\FILE\UTIL\README.1ST   a displayed file
//   + 15 Dec 03:25:31 BINK Sent-Z/32 C:\MAX\FILE\UTIL\PKZ204G.EXE a file sent by the mailer
//   = 14 Dec 21:05:47 MAX  DL-Z /srv/bbs/file/util/pkz204g.exe   a download, board on Linux
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tik {

// The longest log line looked at; the rest of a longer line is not seen.
inline constexpr std::size_t kLogLineMax = 128;

// One kind of log line that records a file sent to a caller: a line of it begins with `lead`
// and holds `marker`, and the file's path follows `skip` characters after the marker's first.
struct LogLineFormat {
  char lead;                // the line's first character: "=" the board's, "+" the mailer's
  std::string_view marker;  // with its exact case and its leading blank, where it has one
  std::size_t skip;         // the marker, the protocol character or blanks after it
  bool display;             // a file displayed on screen: counted only while displays count
};

// The formats, in the order in which they give the path's start: the first one whose marker a
// line holds, whatever the line's first character. Display markers are looked for together:
// their positions are added up, and the path follows that sum.
inline constexpr LogLineFormat kLogLineFormats[] = {
    {'=', " DL-", 6, false},          // " DL-Z " then the path
    {'=', "MAX  Display", 13, true},  // "MAX  Display " then the path
    {'=', "OPUS Display", 13, true},  // "OPUS Display " then the path
    {'+', " Sent-", 8, false},        // " Sent-Z " then the path
};

struct LoggedFile {
  bool counted = false;  // the line records a download (or a display, when those count)
  std::string path;      // upper case, ending in "\", "/" or ":", or empty
  std::string
      filename;  // upper case, everything after the last "\", "/" or ":", trailing blanks too
  // The logged path reaches past `kNameMax` characters, or `path` + "FILES.BBS" would: the names
  // could only be built cut short, so the line must be passed over.
  bool too_long = false;
};

// Where the names of a counted log line stand in it: the path is `line.substr(path_at,
// path_size)` and the file name the rest of the line, both to be read in upper case. For a
// caller that keeps lines, not names.
struct LoggedPlaces {
  bool counted = false;
  std::size_t path_at = 0;
  std::size_t path_size = 0;
  bool too_long = false;  // as `LoggedFile::too_long`
};

// What `ReadLogLine` reads, as places in `line`, without building a string.
LoggedPlaces FindLoggedFile(std::string_view line, bool include_display);

// Reads `line` by `kLogLineFormats`: it counts when it begins with the lead of a format whose
// marker it holds (display formats only while `include_display`). The path is the line's text
// from where the formats put it; whatever stands before a drive letter is dropped.
LoggedFile ReadLogLine(std::string_view line, bool include_display);

}  // namespace tik
