// Where a stretch of a list's text ends its lines and holds two bytes a caller names, one bit a
// byte: found for many lines in one pass, the widest the processor has, so that each line's end,
// and the bytes a conversion looks for in it, are then a few bit operations away.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tik {

// How many bytes past the end of what it marks `MarkText` may read (up to the next multiple of
// 64).
inline constexpr std::size_t kMarkOverread = 63;

// How many words the marks of `size` bytes take: one a 64 bytes, and clear ones after them, so
// that 64 bits from any byte of the text on, and from `kMarksFrom` further, can be read
// (`MarksFrom`).
constexpr std::size_t MarkWords(std::size_t size) {
  return size / 64 + 3;
}

// Where the marks go: bit `i % 64` of word `i / 64` stands for byte `i`. Each holds
// `MarkWords(size)` words.
struct MarkOut {
  // The byte that ends each line: a CR, or an LF with no CR right before it. A CR LF is marked
  // once, at its CR.
  std::uint64_t* ends;
  std::uint64_t* firsts;   // the first byte named
  std::uint64_t* seconds;  // the second byte named
};

// Marks bytes [0, size) of `text`, which begins a line; the bits past them are clear. Reads up
// to `kMarkOverread` bytes behind `size`, which must be readable.
void MarkText(const char* text, std::size_t size, char first, char second, const MarkOut& out);

// One way of marking: `MarkText` takes the widest this processor runs. Each gives the same marks.
using MarkTextWay = void (*)(const char* text, std::size_t size, char first, char second,
                             const MarkOut& out);
struct MarkTextVersion {
  const char* name;
  MarkTextWay mark;
};
// Every way built for this machine that this processor runs, byte by byte first.
std::size_t MarkTextVersions(MarkTextVersion (&versions)[3]);

// The marks of the first and second bytes in one line: the line's byte `i` is bit `at + i`.
struct LineMarks {
  const std::uint64_t* firsts;
  const std::uint64_t* seconds;
  std::size_t at;
};

// At least 57 bits of `words` from bit `at` on (bit `at` lowest), read from the byte that holds
// it; the bits above them are clear or marks further on. (The words are in the machine's order.)
inline constexpr std::size_t kMarksFrom = 57;
[[gnu::always_inline]] inline std::uint64_t MarksFrom(const std::uint64_t* words, std::size_t at) {
  std::uint64_t bits;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bits, reinterpret_cast<const unsigned char*>(words) + at / 8, sizeof bits);
    return bits >> (at % 8);
  } else {
    const std::size_t word = at / 64;
    const unsigned shift = at % 64;
    return words[word] >> shift | (words[word + 1] << 1) << (63 - shift);
  }
}

// The lowest `n` bits set, `n` at most 64.
[[gnu::always_inline]] inline std::uint64_t LowBits(std::size_t n) {
  return ((std::uint64_t{1} << (n & 63)) - 1) | (std::uint64_t{0} - std::uint64_t{n >= 64});
}

// The lowest `n` bits set, `n` below 64.
[[gnu::always_inline]] inline std::uint64_t LowBitsBelow64(std::size_t n) {
  return (std::uint64_t{1} << n) - 1;
}

// The last bit set in [from, to) of `words`, or `kNoMark`.
inline constexpr std::size_t kNoMark = static_cast<std::size_t>(-1);
[[gnu::always_inline]] inline std::size_t LastMark(const std::uint64_t* words, std::size_t from,
                                                   std::size_t to) {
  while (to > from) {
    const std::size_t n = to - from < kMarksFrom ? to - from : kMarksFrom;
    const std::size_t start = to - n;
    const std::uint64_t bits = MarksFrom(words, start) & LowBits(n);
    if (bits != 0) return start + 63 - static_cast<std::size_t>(std::countl_zero(bits));
    to = start;
  }
  return kNoMark;
}

}  // namespace tik
