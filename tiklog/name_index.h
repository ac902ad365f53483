// The names downloaded from one list in a slice of the log, found from the first characters of a
// list line: the downloads whose entry the line may be, without a look at every name on every
// line (a list where every entry begins with the downloaded names' letter costs one look-up for
// each length a downloaded name has, not one look a name).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "counterfield/list_entry.h"
#include "tiklog/upper_case.h"

namespace tik::tiklog {

class NameIndex {
 public:
  // `names` in log order (upper case, as the log gives them; they need not outlive the index);
  // `opening` is the start form's opening delimiter, which may end a name.
  NameIndex(const std::vector<std::string_view>& names, char opening);

  // The downloads (their places in `names`, in log order) whose name `line` begins with where a
  // name may end (the line's end, a blank or control character, or the opening delimiter),
  // compared as `BelongsToFile` compares. Every download whose name the line belongs to is
  // among them, also after another download of the list raised the line: a raise changes
  // nothing up to the end of the name it raises. Valid until the next call; asked twice in a
  // row about the same line (whether it may change, then to change it), it answers the second
  // time from the first.
  const std::vector<std::size_t>& Candidates(std::string_view line);

  // False when `Candidates(line)` finds nothing for certain, from each name length's first eight
  // characters alone (one multiplication and one bit for each length): nearly every line of a
  // list is no download's. True when it may find something.
  bool MayFind(std::string_view line) const {
    const std::size_t limit = line.size() < longest_ ? line.size() : longest_;
    for (const std::size_t length : name_lengths_) {
      if (length > limit) break;
      if (!NameMayEndAt(line, length)) continue;
      const std::size_t bit = HeadBit(line.data(), length);
      if ((heads_[bit >> 6] >> (bit & 63)) & 1) return true;
    }
    return false;
  }

  // The first bytes of every line `Candidates` can find something for.
  const std::string& first_bytes() const { return first_bytes_; }

 private:
  static constexpr std::size_t kLongest = 128;
  struct Name {
    std::uint64_t hash = 0;
    std::uint32_t at = 0;  // its characters in `characters_`
    std::uint32_t size = 0;
    std::uint32_t places = 0;  // its downloads in `places_`
    std::uint32_t count = 0;
  };
  std::size_t Slot(std::uint64_t hash) const { return (hash ^ (hash >> 29)) & mask_; }
  // Whether a name of `length` characters may end there in `line`: at its end, a blank or
  // control character, or the opening delimiter.
  bool NameMayEndAt(std::string_view line, std::size_t length) const {
    return length >= line.size() || EndsName(line[length]) || line[length] == opening_;
  }
  // The filter bit of a name of `size` characters at `at`, from its first eight (or fewer) in
  // upper case.
  static std::size_t HeadBit(const char* at, std::size_t size) {
    std::uint64_t word = 0;
    // Most names reach eight characters: their head is one load.
    if (size >= 8)
      std::memcpy(&word, at, 8);
    else
      std::memcpy(&word, at, size);
    word = Upper8(word) ^ size;
    return static_cast<std::size_t>((word * 0x9e3779b97f4a7c15ull) >> (64 - kHeadBits));
  }
  static constexpr int kHeadBits = 12;

  std::vector<Name> names_;
  std::string characters_;
  std::vector<std::size_t> places_;
  std::vector<std::uint32_t> table_;  // open addressing: 1 + the place in `names_`, 0 free
  std::size_t mask_ = 0;
  std::array<bool, kLongest + 1> lengths_{};  // the lengths of the names
  std::vector<std::size_t> name_lengths_;     // the same, shortest first
  std::size_t longest_ = 0;
  char opening_;
  std::string first_bytes_;
  std::array<std::uint64_t, (std::size_t{1} << kHeadBits) / 64> heads_{};  // see `MayFind`
  std::vector<std::size_t> found_;
  // The first characters of the line asked about last, while its answer is kept.
  std::array<char, kLongest + 1> kept_key_{};
  std::size_t kept_size_ = 0;
  bool kept_ = false;
};

}  // namespace tik::tiklog
