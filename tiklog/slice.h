// The downloads of a slice of the log, kept small: a slice may hold a great many of them. Each
// download is a record of numbers; its log line and file name are kept side by side in blocks of
// text, and each directory once for the whole slice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tik::tiklog {

// A counted line of a slice of the log, on its way through its list's one rewrite.
struct SliceDownload {
  std::uint64_t end = 0;  // the byte after its line end: how the log's state names it
  // Where the log's state stood right before this line: a stop that leaves it unsettled goes
  // back there, so that the next run handles it again.
  std::uint64_t position_before = 0;
  std::uint64_t lines_before = 0;
  std::uint32_t text_at = 0;  // its log line, then its file name, in the slice's text
  std::uint32_t path = 0;     // its directory as the log line spelled it, upper case
  std::int32_t raised = 0;
  std::uint8_t line_size = 0;  // the log line as seen: at most 128 characters
  std::uint8_t name_size = 0;  // the file name, upper case
  // Its console lines, shown in log order once it and every download before it are settled:
  // the line `said` names, then one "Incremented successfully" per raised line.
  enum class Said : std::uint8_t { kNothing, kSearching, kNoDirectory, kNoList, kPathTooLong };
  Said said = Said::kNothing;
  std::uint8_t pending_reason = 0;  // in the slice's reasons, while `pending`
  bool after_cr_before : 1 = false;
  bool settled : 1 = false;    // counted, passed over, or left pending: the next run leaves it
  bool committed : 1 = false;  // its list's replacement, which counted it, took place
  bool pending : 1 = false;    // a setup failure kept it from being counted
};

class Slice {
 public:
  std::deque<SliceDownload>& downloads() { return downloads_; }
  const std::deque<SliceDownload>& downloads() const { return downloads_; }

  // Keeps `line` and the file name `name` for `download`.
  void KeepText(SliceDownload& download, std::string_view line, std::string_view name);
  // The directory `path` (upper case), kept once for the slice.
  std::uint32_t KeepPath(std::string_view path);
  std::uint8_t KeepReason(const std::string& reason);

  std::string_view line(const SliceDownload& download) const {
    return {Text(download.text_at), download.line_size};
  }
  std::string_view filename(const SliceDownload& download) const {
    return {Text(download.text_at) + download.line_size, download.name_size};
  }
  const std::string& path(const SliceDownload& download) const { return *paths_[download.path]; }
  std::size_t path_count() const { return paths_.size(); }
  const std::string& reason(const SliceDownload& download) const {
    return reasons_[download.pending_reason];
  }

  // The bytes its downloads keep.
  std::size_t kept() const { return downloads_.size() * sizeof(SliceDownload) + kept_; }
  bool empty() const { return downloads_.empty(); }
  void Clear();

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  const char* Text(std::uint32_t at) const { return blocks_[at / kBlock].get() + at % kBlock; }

  std::deque<SliceDownload> downloads_;
  // Text in blocks that never move: a slice grows without copying what it holds.
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = kBlock;  // in the last block
  std::size_t kept_ = 0;       // by its blocks of text and its directories
  std::unordered_map<std::string, std::uint32_t> path_of_;
  std::string looked_up_;  // the path looked up, in a string that keeps its room
  std::vector<const std::string*> paths_;
  std::vector<std::string> reasons_;
};

}  // namespace tik::tiklog
