// The most downloaded entries of a board, kept as the lists are read: only the best `size` stay,
// so a board of a million entries costs no more memory than its bulletin.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/text/text.h"
#include "counterfield/list_entry.h"

namespace tik::tiktop {

struct RankedEntry {
  std::string name;
  Int16 count = 0;
  std::string description;
  std::size_t area = 0;  // the area's place in AREAS.CTL, from 0
  // Where the entry's line stands in its list: a later line has a higher one.
  std::size_t line = 0;
};

// The ranking order: the higher count first; of equal counts the name first in the alphabet
// (letter case aside, then as spelled), then the earlier area, then the earlier line. The same
// name in two areas gives two entries.
bool RanksBefore(const RankedEntry& a, const RankedEntry& b);

// Whether an entry's name holds CP437 box-drawing or block characters (0xB0 to 0xDF): a heading
// drawn in column 1, not a file.
bool IsHeadingName(std::string_view name);

class TopEntries {
 public:
  explicit TopEntries(std::size_t size) : size_(size) {}

  // Considers the entry read at `line` of the list of `area` (any measure of where its line
  // stands that grows from line to line), unless it has no download or is a heading
  // (`IsHeadingName`); `reading`'s views need to live only for the call.
  void Offer(const EntryReading& reading, std::size_t area, std::size_t line);

  // Whether an entry counted `count` could be kept at all, as `Offer` decides it first: false
  // without a download, and once the entries kept are as many as wanted, for fewer downloads
  // than the last of them. Asked before every offer of a big board's entries, most of which
  // end here.
  bool MayTake(Int16 count) const {
    return count >= 1 && size_ != 0 && (heap_.size() < size_ || count >= heap_.front().count);
  }

  // The fewest downloads `MayTake` lets through: `MayTake(count)` is `count >= LeastTaken()`.
  // Above any count (1000) when no entry is wanted.
  Int16 LeastTaken() const {
    if (size_ == 0) return 1000;
    return heap_.size() < size_ ? 1 : heap_.front().count;
  }

  // The entries kept, best first.
  std::vector<RankedEntry> Ranked() const;

 private:
  // Whether an entry with these keys would rank before the last one kept.
  bool Beats(Int16 count, std::string_view name, std::size_t area, std::size_t line) const;

  std::size_t size_;
  std::vector<RankedEntry> heap_;  // a heap whose top is the entry ranked last
};

}  // namespace tik::tiktop
