// Finding bytes in a list line eight at a time: every line of every list is looked through for
// the end of its name and for its field, and a byte at a time that is most of the cost.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tik {

namespace byte_scan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;

// The high bit of each byte of `word` that equals `c`, and of no other byte.
inline std::uint64_t Equal(std::uint64_t word, char c) {
  const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The high bit of each byte of `word` that is 32 or below, and of no other byte.
inline std::uint64_t AtMost32(std::uint64_t word) {
  // 95 more carries a byte of 33 to 127 into its high bit, never into the next byte.
  return ~(((word & kLow7) + kOnes * 95) | word) & ~kLow7;
}

}  // namespace byte_scan

// The offset of the first byte of `text` at or after `from` that is `a`, `b` or `c`; the size of
// `text` when there is none.
inline std::size_t FindFirstOf3(std::string_view text, std::size_t from, char a, char b, char c) {
  const char* data = text.data();
  const std::size_t size = text.size();
  if constexpr (std::endian::native == std::endian::little) {
    for (; from + 8 <= size; from += 8) {
      std::uint64_t word;
      std::memcpy(&word, data + from, 8);
      const std::uint64_t hits =
          byte_scan::Equal(word, a) | byte_scan::Equal(word, b) | byte_scan::Equal(word, c);
      if (hits != 0) return from + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    }
  }
  for (; from < size; ++from)
    if (data[from] == a || data[from] == b || data[from] == c) return from;
  return size;
}

// The offset of the first byte of `text` at or after `from` that is 32 or below (a blank or a
// control character); the size of `text` when there is none.
inline std::size_t FindFirstAtMost32(std::string_view text, std::size_t from) {
  const char* data = text.data();
  const std::size_t size = text.size();
  if constexpr (std::endian::native == std::endian::little) {
    for (; from + 8 <= size; from += 8) {
      std::uint64_t word;
      std::memcpy(&word, data + from, 8);
      if (const std::uint64_t hits = byte_scan::AtMost32(word); hits != 0)
        return from + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    }
  }
  for (; from < size; ++from)
    if (static_cast<unsigned char>(data[from]) <= 32) return from;
  return size;
}

}  // namespace tik
