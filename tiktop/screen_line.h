// A line of a bulletin as a caller's DOS screen shows it: at most 79 columns, ended by CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tik::tiktop {

// The widest a bulletin line is: one column short of the screen, whose last column would wrap
// the line on many terminals.
inline constexpr std::size_t kBulletinWidth = 79;

class ScreenLine {
 public:
  // Appends `text` while the line has columns left; the rest is cut. Control characters from the
  // lists (a tab, or an escape that would colour the caller's screen) show as blanks.
  void Add(std::string_view text) {
    for (char c : text) {
      if (width_ == kBulletinWidth) break;
      bytes_.push_back(static_cast<unsigned char>(c) < 32 ? ' ' : c);
      ++width_;
    }
  }

  // Appends `code`, a terminal's control sequence such as a colour change: it takes no column.
  void AddCode(std::string_view code) { bytes_.append(code); }

  // Removes the blanks that end the line; a code added last keeps them.
  void TrimBlanks() {
    while (!bytes_.empty() && bytes_.back() == ' ') bytes_.pop_back();
  }

  // The line's bytes with its CR LF.
  std::string Finish() { return bytes_ + "\r\n"; }

 private:
  std::string bytes_;
  std::size_t width_ = 0;
};

}  // namespace tik::tiktop
