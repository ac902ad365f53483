#include "counterfield/area_line.h"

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

}  // namespace

std::optional<std::string> DownloadPath(std::string_view line) {
  const std::string upper = UPPER(line);
  const std::size_t at = Pos(kDownload, upper);
  if (at == 0) return std::nullopt;
  // Blanks line the value up, and no DOS name holds one.
  return STRIP(
      'A', ' ',
      Copy(upper, static_cast<long>(at + kDownload.size()), static_cast<long>(upper.size())));
}

AreaLine ReadAreaLine(std::string_view line) {
  AreaLine read;
  if (std::optional<std::string> path = DownloadPath(line)) {
    read.kind = AreaLineKind::kDownload;
    read.text = std::move(*path);
    return read;
  }
  std::string_view rest;
  const std::string word = FirstWord(line, &rest);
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
