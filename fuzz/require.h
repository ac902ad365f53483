// The fuzz targets' one way to report a broken property: say which, then abort, so libFuzzer
// keeps the input that showed it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tik::fuzzing {

inline void Require(bool holds, std::string_view property) {
  if (holds) return;
  std::fprintf(stderr, "broken: %.*s\n", static_cast<int>(property.size()), property.data());
  std::abort();
}

// Shows a line with its control characters visible, for the report of a broken property.
inline void ShowLine(const char* label, std::string_view line) {
  std::fprintf(stderr, "%s [", label);
  for (char c : line) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) {
      std::fprintf(stderr, "\\x%02X", u);
    } else {
      std::fputc(c, stderr);
    }
  }
  std::fprintf(stderr, "]\n");
}

}  // namespace tik::fuzzing
