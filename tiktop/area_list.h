// The file areas of AREAS.CTL as the bulletin names them: an `Area` ... `End Area` block whose
// `FileInfo` line gives the title and whose `Download` line gives the directory of the list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tik::tiktop {

struct Area {
  std::string title;  // the FileInfo text of its block, else the directory
  std::string path;   // the directory as the converter reads it: upper case, blanks removed
  bool cut = false;   // the Download line ran past the part read: `path` is cut, not to be read
};

// Takes AREAS.CTL a line at a time, each read as `ReadAreaLine` reads it. An area's title is the
// text of the `FileInfo` line of the same `Area` ... `End Area` block, before or after its
// Download line; an area outside any block, or in a block without one, is titled by its
// directory.
class AreaList {
 public:
  void Take(std::string_view line);
  // The areas in the order of their Download lines; ends a block left open.
  std::vector<Area> Finish();

 private:
  void CloseBlock();

  std::vector<Area> areas_;
  bool in_block_ = false;
  std::string block_title_;
  std::size_t block_first_ = 0;  // the first area of the open block
};

}  // namespace tik::tiktop
