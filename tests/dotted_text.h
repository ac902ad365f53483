// List lines in the tables are written with "·" for each blank, so their columns can be counted
// by eye.
#pragma once

#include <string>
#include <string_view>

namespace tik::testing {

// `s` with every "·" turned into a blank.
inline std::string Dots(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "·") == 0) {
      out.push_back(' ');
      ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace tik::testing
