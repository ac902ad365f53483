// The names downloaded from one list in a slice of the log, found from the first characters of a
// list line: the downloads whose entry the line may be, without a look at every name on every
// line (a list where every entry begins with the downloaded names' letter costs one look-up a
// line, not one a name).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tik::tiklog {

class NameIndex {
 public:
  // `names` in log order (upper case, as the log gives them); `opening` is the start form's
  // opening delimiter, which may end a name.
  NameIndex(const std::vector<const std::string*>& names, char opening);

  // The downloads (their places in `names`, in log order) whose name `line` begins with where a
  // name may end (the line's end, a blank or control character, or the opening delimiter),
  // compared as `BelongsToFile` compares. Every download whose name the line belongs to is
  // among them, also after another download of the list raised the line: a raise changes
  // nothing up to the end of the name it raises. Valid until the next call.
  const std::vector<std::size_t>& Candidates(std::string_view line);

  // The first bytes of every line `Candidates` can find something for.
  const std::string& first_bytes() const { return first_bytes_; }

 private:
  static constexpr std::size_t kLongest = 128;
  std::unordered_map<std::string_view, std::vector<std::size_t>> by_name_;
  std::array<bool, kLongest + 1> lengths_{};  // the lengths of the names
  std::size_t longest_ = 0;
  char opening_;
  std::string first_bytes_;
  std::vector<std::size_t> found_;
};

}  // namespace tik::tiklog
