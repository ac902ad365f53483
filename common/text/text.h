// Texts as the board programs see them: one-byte characters, 1-based positions, and a declared
// maximum length per variable whose cuts happen silently, exactly where a DOS-era string would
// have cut them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tik {

// Counts, columns and style numbers are 16-bit signed, as in the board's own tools.
using Int16 = std::int16_t;

// The longest any text can be; joins and inserts keep their first `kMaxText` characters.
inline constexpr std::size_t kMaxText = 255;

// The longest file name or path the programs hold, a list's full name ("PATH" + "FILES.BBS")
// included: a longer one could only be used cut short, and would then name another file.
inline constexpr std::size_t kNameMax = 64;

// Blank means the character 32 only: a tab or other control character is not a blank.
inline bool IsBlank(char c) {
  return c == ' ';
}
inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// 1-based position of the first `needle` in `hay`, compared case-sensitively; 0 when it does
// not occur or when either text is empty.
std::size_t Pos(std::string_view needle, std::string_view hay);

// Character at 1-based `pos`, or '\0' (which no test of the programs accepts) when `pos` lies
// outside `s`.
inline char At(std::string_view s, std::size_t pos) {
  return pos >= 1 && pos <= s.size() ? s[pos - 1] : '\0';
}

// `count` characters from 1-based `pos`: a `pos` of 0 or below counts as 1, a `pos` beyond the
// end yields "", a count running past the end yields the rest.
std::string_view Copy(std::string_view s, long pos, long count);

// Inserts `what` so that it starts at 1-based `pos`: at 1 or below in front, beyond the end
// appended. The result keeps its first `max` characters.
void Insert(std::string_view what, std::string& s, long pos, std::size_t max = kMaxText);

// Deletes `count` characters at 1-based `pos`; a `pos` beyond the end changes nothing and a
// count running past the end deletes to the end.
void Delete(std::string& s, long pos, long count);

// `a` followed by `b`, keeping the first `kMaxText` characters.
std::string Join(std::string_view a, std::string_view b);

// A text variable with a declared maximum of `Max` characters: every value assigned keeps its
// first `Max` characters, silently.
template <std::size_t Max>
class Text {
 public:
  static constexpr std::size_t kMax = Max;

  Text() = default;
  Text(std::string_view s) : s_(s.substr(0, Max)) {}         // NOLINT: texts convert implicitly.
  Text(const std::string& s) : Text(std::string_view(s)) {}  // NOLINT
  Text(const char* s) : Text(std::string_view(s)) {}         // NOLINT
  Text& operator=(std::string_view s) {
    s_.assign(s.substr(0, Max));
    return *this;
  }
  Text& operator=(const std::string& s) { return *this = std::string_view(s); }
  Text& operator=(const char* s) { return *this = std::string_view(s); }

  const std::string& str() const { return s_; }
  operator std::string_view() const { return s_; }  // NOLINT
  std::size_t size() const { return s_.size(); }
  bool empty() const { return s_.empty(); }
  char operator[](std::size_t i) const { return s_[i]; }
  bool operator==(std::string_view other) const { return s_ == other; }

 private:
  std::string s_;
};

}  // namespace tik
