#include "tiklog/log_line.h"

#include "common/text/text.h"
#include "common/text/toolkit.h"

namespace tik::tiklog {

LoggedFile ReadLogLine(std::string_view line, bool include_display) {
  LoggedFile logged;
  const std::size_t download = Pos(" DL-", line);
  const std::size_t sent = Pos(" Sent-", line);
  const std::size_t display =
      include_display ? Pos("MAX  Display", line) + Pos("OPUS Display", line) : 0;
  if (line.empty()) return logged;
  logged.counted = (line[0] == '=' && download + display > 0) || (line[0] == '+' && sent > 0);
  if (!logged.counted) return logged;

  const std::size_t start = download > 0 ? download + 6 : (display > 0 ? display + 13 : sent + 8);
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

}  // namespace tik::tiklog
