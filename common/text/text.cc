/*
 * Carries out the 1-based text operations declared alongside: positions and counts out of range
 * are clamped or give an empty result instead of failing, and grown results are cut to their
 * maximum.
 */
#include "common/text/text.h"

#include <algorithm>

namespace tik {

std::size_t Pos(std::string_view needle, std::string_view hay) {
  // An empty needle would otherwise be found at offset 0 and report 1.
  if (needle.empty() || hay.empty()) return 0;
  std::size_t at = hay.find(needle);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string_view Copy(std::string_view s, long pos, long count) {
  if (pos < 1) pos = 1;
  if (count <= 0 || static_cast<std::size_t>(pos) > s.size()) return {};
  // substr keeps only what lies past the start, so a count of 10 from pos 4 of "abcde" gives "de".
  return s.substr(static_cast<std::size_t>(pos) - 1, static_cast<std::size_t>(count));
}

void Insert(std::string_view what, std::string& s, long pos, std::size_t max) {
  // A pos past the end clamps to s.size(), so `what` is appended.
  std::size_t at = pos < 1 ? 0 : std::min(static_cast<std::size_t>(pos) - 1, s.size());
  s.insert(at, what);
  if (s.size() > max) s.resize(max);
}

void Delete(std::string& s, long pos, long count) {
  if (pos < 1 || count <= 0 || static_cast<std::size_t>(pos) > s.size()) return;
  s.erase(static_cast<std::size_t>(pos) - 1, static_cast<std::size_t>(count));
}

std::string Join(std::string_view a, std::string_view b) {
  std::string joined;
  joined.reserve(a.size() + b.size());
  joined.append(a).append(b);
  if (joined.size() > kMaxText) joined.resize(kMaxText);
  return joined;
}

}  // namespace tik
