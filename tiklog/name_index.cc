#include "tiklog/name_index.h"

#include <algorithm>
#include <cstring>

#include "counterfield/list_entry.h"
#include "tiklog/upper_case.h"

namespace tik::tiklog {

namespace {

// Each byte in upper case, as `BelongsToFile` compares.
constexpr std::array<char, 256> kUpper = [] {
  std::array<char, 256> upper{};
  for (int c = 0; c < 256; ++c)
    upper[static_cast<std::size_t>(c)] =
        static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return upper;
}();

std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
  return (hash ^ word) * 0x9e3779b97f4a7c15ull;
}

std::uint64_t Word(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The hash of `size` characters at `at`, whatever their case: eight at a time, the last eight
// (or fewer) read once more, so that a name of a list line costs two or three multiplications.
inline std::uint64_t NameHash(const char* at, std::size_t size) {
  std::uint64_t hash = size;
  if (size < 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, size);
    hash = Mix(hash, Upper8(word));
  } else {
    for (std::size_t k = 0; k + 8 < size; k += 8) hash = Mix(hash, Upper8(Word(at + k)));
    hash = Mix(hash, Upper8(Word(at + size - 8)));
  }
  return hash ^ (hash >> 32);
}

}  // namespace

NameIndex::NameIndex(const std::vector<std::string_view>& names, char opening) : opening_(opening) {
  std::vector<std::uint32_t> name_of(names.size(), UINT32_MAX);
  // Nearly every line asked about is no download's: a table mostly empty ends most looks at
  // their first slot, where a fuller one would walk a run of other names' slots.
  std::size_t slots = 64;
  while (slots < names.size() * 8 && slots < (std::size_t{1} << 16)) slots *= 2;
  while (slots < names.size() * 2) slots *= 2;
  table_.assign(slots, 0);
  mask_ = slots - 1;
  names_.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    // A name with a blank, or longer than a log line holds, belongs to no line.
    if (name.empty() || name.size() > kLongest || name.find(' ') != std::string_view::npos)
      continue;
    const std::uint64_t hash = NameHash(name.data(), name.size());
    std::size_t slot = Slot(hash);
    for (; table_[slot] != 0; slot = (slot + 1) & mask_) {
      const Name& known = names_[table_[slot] - 1];
      if (known.hash == hash && std::string_view(characters_).substr(known.at, known.size) == name)
        break;
    }
    if (table_[slot] == 0) {
      Name added;
      added.hash = hash;
      added.at = static_cast<std::uint32_t>(characters_.size());
      added.size = static_cast<std::uint32_t>(name.size());
      characters_.append(name);
      names_.push_back(added);
      table_[slot] = static_cast<std::uint32_t>(names_.size());
      for (char c : FirstCharactersOf(name))
        if (first_bytes_.find(c) == std::string::npos) first_bytes_ += c;
      const std::size_t bit = HeadBit(name.data(), name.size());
      heads_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
      if (!lengths_[name.size()]) name_lengths_.push_back(name.size());
      lengths_[name.size()] = true;
      longest_ = std::max(longest_, name.size());
    }
    name_of[i] = table_[slot] - 1;
    ++names_[name_of[i]].count;
  }
  std::sort(name_lengths_.begin(), name_lengths_.end());
  // Each name's downloads side by side, in log order.
  std::uint32_t next = 0;
  for (Name& name : names_) {
    name.places = next;
    next += name.count;
    name.count = 0;
  }
  places_.resize(next);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (name_of[i] == UINT32_MAX) continue;
    Name& name = names_[name_of[i]];
    places_[name.places + name.count++] = i;
  }
}

const std::vector<std::size_t>& NameIndex::Candidates(std::string_view line) {
  // The answer depends on the line's first `longest_` characters and the one after them. The
  // rewrite asks about a line more than once (whether its block stops there, whether it may
  // change, then to change it): an answer that found something is kept for as long as the same
  // line is asked about.
  const std::size_t key = std::min(line.size(), longest_ + 1);
  if (kept_ && key == kept_size_ && std::memcmp(kept_key_.data(), line.data(), key) == 0)
    return found_;
  kept_ = false;
  found_.clear();
  const std::size_t limit = std::min(line.size(), longest_);
  bool merged = false;
  // No name holds a blank, so a line whose first characters hold one matches none: it is not
  // searched for one, as nearly every line's name ends where a name may end and is looked up.
  for (const std::size_t length : name_lengths_) {
    if (length > limit) break;
    if (!NameMayEndAt(line, length)) continue;
    // A name may end here: the line's first `length` characters are looked up.
    const std::uint64_t hash = NameHash(line.data(), length);
    for (std::size_t slot = Slot(hash); table_[slot] != 0; slot = (slot + 1) & mask_) {
      const Name& name = names_[table_[slot] - 1];
      if (name.hash != hash || name.size != length) continue;
      bool same = true;
      for (std::size_t k = 0; k < length && same; ++k)
        same = kUpper[static_cast<unsigned char>(line[k])] == characters_[name.at + k];
      if (!same) continue;
      // Two names on one line (one holding a tab or the delimiter): both, in log order.
      merged = merged || !found_.empty();
      found_.insert(found_.end(), places_.begin() + name.places,
                    places_.begin() + name.places + name.count);
      break;
    }
  }
  if (merged) std::sort(found_.begin(), found_.end());
  if (!found_.empty() && key > 0) {
    kept_ = true;
    kept_size_ = key;
    std::memcpy(kept_key_.data(), line.data(), key);
  }
  return found_;
}

}  // namespace tik::tiklog
