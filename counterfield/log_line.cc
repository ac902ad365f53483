#include "counterfield/log_line.h"

#include <iterator>

#include "common/text/text.h"
#include "common/text/toolkit.h"

namespace tik {

LoggedFile ReadLogLine(std::string_view line, bool include_display) {
  LoggedFile logged;
  if (line.empty()) return logged;
  // 1-based positions of the markers, 0 for one absent or not looked for.
  std::size_t at[std::size(kLogLineFormats)];
  // A board writes one display marker per line; the first counter added their positions up, so
  // a line holding both still reads as it always did.
  std::size_t display_at = 0;
  for (std::size_t i = 0; i < std::size(kLogLineFormats); ++i) {
    const LogLineFormat& format = kLogLineFormats[i];
    at[i] = format.display && !include_display ? 0 : Pos(format.marker, line);
    if (format.display) display_at += at[i];
  }
  std::size_t start = 0;  // 1-based: where the path text begins
  for (std::size_t i = 0; i < std::size(kLogLineFormats); ++i) {
    if (at[i] == 0) continue;
    const LogLineFormat& format = kLogLineFormats[i];
    if (line[0] == format.lead) logged.counted = true;
    if (start == 0) start = (format.display ? display_at : at[i]) + format.skip;
  }
  if (!logged.counted) return logged;

  // The whole path text, so a name too long for the lists is noticed rather than cut.
  std::string_view text = Copy(line, static_cast<long>(start), static_cast<long>(line.size()));
  logged.too_long = text.size() > kNameMax;
  const std::size_t colon = Pos(":", text);
  std::string path =
      UPPER(Copy(text, static_cast<long>(colon) - 1, static_cast<long>(text.size())));
  // DOS takes "/" for "\" too, and a board running on Linux logs host paths.
  std::size_t split = path.find_last_of("\\/:");
  split = split == std::string::npos ? 0 : split + 1;
  logged.filename = path.substr(split);
  path.resize(split);
  logged.path = std::move(path);
  if (logged.path.size() + 9 > kNameMax) logged.too_long = true;
  return logged;
}

}  // namespace tik
