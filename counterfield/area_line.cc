#include "counterfield/area_line.h"

#include <algorithm>

#include "common/text/text.h"
#include "common/text/toolkit.h"

namespace tik {

namespace {

// The keyword with its blanks, as both the converter and the bulletin look for it.
constexpr std::string_view kDownload = " DOWNLOAD ";

// Blanks and tabs, which AREAS.CTL uses alike to line up its values.
bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsSpace(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The first word of `line` (upper case) and the text after it.
std::string FirstWord(std::string_view line, std::string_view* rest) {
  line = Trimmed(line);
  std::size_t end = 0;
  while (end < line.size() && !IsSpace(line[end])) ++end;
  *rest = Trimmed(line.substr(end));
  return UPPER(line.substr(0, end));
}

// Whether the line goes on past the characters looked at, not counting the blanks and tabs
// that end it.
bool RunsPastCut(std::string_view line) {
  while (line.size() > kAreaLineMax && IsSpace(line.back())) line.remove_suffix(1);
  return line.size() > kAreaLineMax;
}

}  // namespace

AreaLine ReadAreaLine(std::string_view line) {
  AreaLine read;
  // Hand-written files and Linux editors line values up with tabs where DOS ones used blanks.
  std::string looked_at(line.substr(0, kAreaLineMax));
  std::replace(looked_at.begin(), looked_at.end(), '\t', ' ');
  const std::string upper = UPPER(looked_at);
  if (const std::size_t at = Pos(kDownload, upper); at > 0) {
    // Blanks line the value up, and no DOS name holds one.
    read.text = STRIP(
        'A', ' ',
        Copy(upper, static_cast<long>(at + kDownload.size()), static_cast<long>(upper.size())));
    if (RunsPastCut(line)) {
      read.kind = AreaLineKind::kDownloadCut;
      return read;
    }
    read.kind = AreaLineKind::kDownload;
    // A directory written without its final "\" still names the directory, not a file prefix.
    if (!read.text.empty() && read.text.find_last_of("\\/:") != read.text.size() - 1)
      read.text.push_back('\\');
    return read;
  }
  std::string_view rest;
  const std::string word = FirstWord(looked_at, &rest);
  if (word == "AREA") {
    read.kind = AreaLineKind::kAreaBegin;
  } else if (word == "END") {
    if (UPPER(rest).rfind("AREA", 0) == 0) read.kind = AreaLineKind::kAreaEnd;
  } else if (word == "FILEINFO") {
    read.kind = AreaLineKind::kFileInfo;
    read.text.assign(rest);
  }
  return read;
}

}  // namespace tik
