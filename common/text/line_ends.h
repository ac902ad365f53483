// Finding where a line of a list or a log ends: every line of every list passes here, so CR and
// LF are looked for together in one pass, 32 bytes at a time in the machine's vectors (about a
// line's text), and the search is built into each caller.
#pragma once

#include <cstddef>
#include <experimental/simd>

namespace tik {

// The first CR or LF in [from, to), or `to`.
[[gnu::always_inline]] inline const char* FindCrOrLf(const char* from, const char* to) {
  using Bytes = std::experimental::fixed_size_simd<unsigned char, 32>;
  constexpr std::ptrdiff_t kWidth = Bytes::size();
  const Bytes cr(static_cast<unsigned char>('\r'));
  const Bytes lf(static_cast<unsigned char>('\n'));
  for (; to - from >= kWidth; from += kWidth) {
    const Bytes bytes(reinterpret_cast<const unsigned char*>(from),
                      std::experimental::element_aligned);
    const auto ends = bytes == cr || bytes == lf;
    if (std::experimental::any_of(ends)) return from + std::experimental::find_first_set(ends);
  }
  while (from < to && *from != '\r' && *from != '\n') ++from;
  return from;
}

}  // namespace tik
