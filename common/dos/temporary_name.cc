#include "common/dos/temporary_name.h"

#include <algorithm>

namespace tik {

namespace {

constexpr std::string_view kMark = ".tik-";

}  // namespace

std::string TemporaryName(std::string_view leaf, unsigned long run) {
  std::string name = ".";
  name.append(leaf).append(kMark).append(std::to_string(run));
  return name;
}

bool IsTemporaryName(std::string_view leaf, MarkCase mark_case) {
  std::string lowered;
  if (mark_case == MarkCase::kAnyCase) {
    lowered = leaf;
    for (char& c : lowered)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    leaf = lowered;
  }
  // Only what `TemporaryName` makes: a file of the board that merely looks alike stays.
  const std::size_t mark = leaf.rfind(kMark);
  if (leaf.empty() || leaf[0] != '.' || mark == std::string_view::npos || mark < 2) return false;
  const std::size_t digits = mark + kMark.size();
  return digits < leaf.size() && std::all_of(leaf.begin() + static_cast<long>(digits), leaf.end(),
                                             [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace tik
