#include "tiktop/area_list.h"

#include "common/text/text.h"
#include "common/text/toolkit.h"

namespace tik::tiktop {

namespace {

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

void AreaList::CloseBlock() {
  for (std::size_t i = block_first_; i < areas_.size(); ++i)
    if (!block_title_.empty()) areas_[i].title = block_title_;
  in_block_ = false;
  block_title_.clear();
  block_first_ = areas_.size();
}

void AreaList::Take(std::string_view line) {
  const std::string upper = UPPER(line);
  if (const std::size_t at = Pos(" DOWNLOAD ", upper); at > 0) {
    Area area;
    area.path =
        STRIP('A', ' ', Copy(upper, static_cast<long>(at) + 10, static_cast<long>(upper.size())));
    area.title = area.path;
    areas_.push_back(std::move(area));
    if (!in_block_) block_first_ = areas_.size();
    return;
  }
  std::string_view rest;
  const std::string word = FirstWord(line, &rest);
  if (word == "AREA") {
    CloseBlock();
    in_block_ = true;
  } else if (word == "END") {
    if (UPPER(rest).rfind("AREA", 0) == 0) CloseBlock();
  } else if (word == "FILEINFO" && in_block_) {
    block_title_.assign(rest);
  }
}

std::vector<Area> AreaList::Finish() {
  CloseBlock();
  return std::move(areas_);
}

}  // namespace tik::tiktop
