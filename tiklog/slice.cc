/*
 * Downloads' log lines and file names are packed into 64 KiB text blocks and addressed by one flat
 * offset, while directories and reasons are stored once and referred to by index. Clear resets all
 * of it for the next slice.
 */
#include "tiklog/slice.h"

#include <algorithm>
#include <cstring>

namespace tik::tiklog {

void Slice::KeepText(SliceDownload& download, std::string_view line, std::string_view name) {
  const std::size_t size = line.size() + name.size();
  // A line and name that do not fit in the last block start a new one, so a pair never spans two
  // blocks.
  if (kBlock - used_ < size) {
    blocks_.push_back(std::make_unique<char[]>(kBlock));
    used_ = 0;
    kept_ += kBlock;
  }
  char* at = blocks_.back().get() + used_;
  std::memcpy(at, line.data(), line.size());
  std::memcpy(at + line.size(), name.data(), name.size());
  // The offset is block index times kBlock plus `used_`: byte 10 of the second block is 65546, and
  // Text() divides it back.
  download.text_at = static_cast<std::uint32_t>((blocks_.size() - 1) * kBlock + used_);
  download.line_size = static_cast<std::uint8_t>(line.size());
  download.name_size = static_cast<std::uint8_t>(name.size());
  used_ += size;
}

std::uint32_t Slice::KeepPath(std::string_view path) {
  looked_up_.assign(path);
  // Looked up before it is added: most downloads' directories are known already.
  if (const auto known = path_of_.find(looked_up_); known != path_of_.end()) return known->second;
  const auto added = path_of_.emplace(looked_up_, static_cast<std::uint32_t>(paths_.size())).first;
  // Pointers to map keys stay valid, because unordered_map nodes do not move on rehash.
  paths_.push_back(&added->first);
  // Its node here, and what counting its list takes later: a group, its key, its list's name.
  kept_ += 3 * path.size() + 256;
  return added->second;
}

std::uint8_t Slice::KeepReason(const std::string& reason) {
  const auto known = std::find(reasons_.begin(), reasons_.end(), reason);
  if (known != reasons_.end()) return static_cast<std::uint8_t>(known - reasons_.begin());
  reasons_.push_back(reason);
  return static_cast<std::uint8_t>(reasons_.size() - 1);
}

void Slice::Clear() {
  downloads_.clear();
  blocks_.clear();
  used_ = kBlock;
  kept_ = 0;
  path_of_.clear();
  paths_.clear();
  reasons_.clear();
}

}  // namespace tik::tiklog
