#include "tiktop/ranking.h"

#include <algorithm>
#include <tuple>

namespace tik::tiktop {

namespace {

// Names are DOS names: letter case says nothing about order.
int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

bool Before(Int16 count_a, std::string_view name_a, std::size_t area_a, std::size_t line_a,
            Int16 count_b, std::string_view name_b, std::size_t area_b, std::size_t line_b) {
  if (count_a != count_b) return count_a > count_b;
  if (const int names = CompareNames(name_a, name_b); names != 0) return names < 0;
  return std::tie(area_a, line_a) < std::tie(area_b, line_b);
}

}  // namespace

bool RanksBefore(const RankedEntry& a, const RankedEntry& b) {
  return Before(a.count, a.name, a.area, a.line, b.count, b.name, b.area, b.line);
}

bool TopEntries::Beats(Int16 count, std::string_view name, std::size_t area,
                       std::size_t line) const {
  const RankedEntry& last = heap_.front();
  return Before(count, name, area, line, last.count, last.name, last.area, last.line);
}

bool IsHeadingName(std::string_view name) {
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0xB0 && byte <= 0xDF) return true;
  }
  return false;
}

void TopEntries::Offer(const EntryReading& reading, std::size_t area, std::size_t line) {
  // A file never downloaded is not among the most downloaded, and a line drawn in CP437 boxes
  // is a heading that happens to start in column 1.
  // Most entries of a big board rank below the last one kept: they cost one comparison.
  if (!MayTake(reading.count)) return;
  const bool full = heap_.size() == size_;
  if (IsHeadingName(reading.name)) return;
  if (full && !Beats(reading.count, reading.name, area, line)) return;
  RankedEntry entry{std::string(reading.name), reading.count, reading.Description(), area, line};
  if (full) {
    std::pop_heap(heap_.begin(), heap_.end(), RanksBefore);
    heap_.back() = std::move(entry);
  } else {
    heap_.push_back(std::move(entry));
  }
  std::push_heap(heap_.begin(), heap_.end(), RanksBefore);
}

std::vector<RankedEntry> TopEntries::Ranked() const {
  std::vector<RankedEntry> ranked = heap_;
  std::sort(ranked.begin(), ranked.end(), RanksBefore);
  return ranked;
}

}  // namespace tik::tiktop
