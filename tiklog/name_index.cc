#include "tiklog/name_index.h"

#include <algorithm>

#include "counterfield/list_entry.h"

namespace tik::tiklog {

NameIndex::NameIndex(const std::vector<const std::string*>& names, char opening)
    : opening_(opening) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = *names[i];
    // A name with a blank, or longer than a log line holds, belongs to no line.
    if (name.empty() || name.size() > kLongest || name.find(' ') != std::string::npos) continue;
    std::vector<std::size_t>& places = by_name_[name];
    if (places.empty()) {
      for (char c : FirstCharactersOf(name))
        if (first_bytes_.find(c) == std::string::npos) first_bytes_ += c;
    }
    places.push_back(i);
    lengths_[name.size()] = true;
    longest_ = std::max(longest_, name.size());
  }
}

const std::vector<std::size_t>& NameIndex::Candidates(std::string_view line) {
  found_.clear();
  char upper[kLongest];
  const std::size_t limit = std::min(line.size(), longest_);
  bool merged = false;
  for (std::size_t length = 1; length <= limit; ++length) {
    char c = line[length - 1];
    if (c == ' ') break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    upper[length - 1] = c;
    if (!lengths_[length]) continue;
    if (length < line.size() && !EndsName(line[length]) && line[length] != opening_) continue;
    const auto hit = by_name_.find(std::string_view(upper, length));
    if (hit == by_name_.end()) continue;
    // Two names on one line (one holding a tab or the delimiter): both, in log order.
    merged = merged || !found_.empty();
    found_.insert(found_.end(), hit->second.begin(), hit->second.end());
  }
  if (merged) std::sort(found_.begin(), found_.end());
  return found_;
}

}  // namespace tik::tiklog
