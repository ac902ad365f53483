// ASCII letters in upper case eight bytes at a time, for the night's hot loops: every other
// byte (CP437 glyphs among them) stays as it is, as `UPPER` and `BelongsToFile` have it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tik::tiklog {

// The eight bytes of `x` with each byte from 'a' to 'z' less 0x20.
inline std::uint64_t Upper8(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t low7 = x & (0x7f * kOnes);
  const std::uint64_t from_a = low7 + (0x80 - 'a') * kOnes;      // high bit: at least 'a'
  const std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * kOnes;  // high bit: past 'z'
  const std::uint64_t lower = from_a & ~past_z & ~x & (0x80 * kOnes);
  return x - (lower >> 2);
}

// `size` bytes from `from` to `to` in upper case.
inline void CopyUpper(const char* from, std::size_t size, char* to) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, from + i, sizeof word);
    word = Upper8(word);
    std::memcpy(to + i, &word, sizeof word);
  }
  for (; i < size; ++i) {
    const char c = from[i];
    to[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
}

}  // namespace tik::tiklog
