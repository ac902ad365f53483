/*
 * Collects the areas of AREAS.CTL in the order of their Download lines; when a block ends, at End
 * Area, at the next Area line or at Finish, its FileInfo text retitles that block's areas.
 */
#include "tiktop/area_list.h"

#include "counterfield/area_line.h"

namespace tik::tiktop {

void AreaList::CloseBlock() {
  for (std::size_t i = block_first_; i < areas_.size(); ++i)
    if (!block_title_.empty()) areas_[i].title = block_title_;
  in_block_ = false;
  block_title_.clear();
  block_first_ = areas_.size();
}

void AreaList::Take(std::string_view line) {
  AreaLine read = ReadAreaLine(line);
  switch (read.kind) {
    case AreaLineKind::kDownload:
    case AreaLineKind::kDownloadCut:
      areas_.push_back({read.text, read.text, read.kind == AreaLineKind::kDownloadCut});
      // Outside a block, this moves the block's start past this area, so a later block's title
      // never reaches it.
      if (!in_block_) block_first_ = areas_.size();
      break;
    case AreaLineKind::kAreaBegin:
      CloseBlock();
      in_block_ = true;
      break;
    case AreaLineKind::kAreaEnd:
      CloseBlock();
      break;
    case AreaLineKind::kFileInfo:
      if (in_block_) block_title_ = std::move(read.text);
      break;
    case AreaLineKind::kOther:
      break;
  }
}

std::vector<Area> AreaList::Finish() {
  CloseBlock();
  return std::move(areas_);
}

}  // namespace tik::tiktop
