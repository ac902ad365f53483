#include "common/text/byte_marks.h"

#if defined(__x86_64__)
#define TIK_MARKS_X86 1
#include <immintrin.h>
#endif

namespace tik {

namespace {

// Byte by byte: the way every processor runs, and the one the others are held to.
void MarkPlain(const char* text, std::size_t size, char first, char second, const MarkOut& out) {
  for (std::size_t word = 0; word < MarkWords(size); ++word) {
    std::uint64_t ends = 0;
    std::uint64_t firsts = 0;
    std::uint64_t seconds = 0;
    for (std::size_t i = 0; i < 64 && word * 64 + i < size; ++i) {
      const std::size_t at = word * 64 + i;
      const char c = text[at];
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (c == '\r' || (c == '\n' && (at == 0 || text[at - 1] != '\r'))) ends |= bit;
      if (c == first) firsts |= bit;
      if (c == second) seconds |= bit;
    }
    out.ends[word] = ends;
    out.firsts[word] = firsts;
    out.seconds[word] = seconds;
  }
}

#ifdef TIK_MARKS_X86

// The bits past `size` cleared, and the words after the last one that holds a byte.
void ClearPast(std::size_t size, std::size_t word, const MarkOut& out) {
  for (; word < MarkWords(size); ++word) out.ends[word] = out.firsts[word] = out.seconds[word] = 0;
  const std::uint64_t keep = LowBits(size % 64);
  out.ends[size / 64] &= keep;
  out.firsts[size / 64] &= keep;
  out.seconds[size / 64] &= keep;
}

// The ends among 64 bytes' CRs and LFs (bit `i` for byte `i`): every CR, and each LF but one
// right after a CR, since that LF belongs to the CR's line end. `cr_before` carries whether the
// byte in front of the 64 is a CR, and is set for the next 64.
[[gnu::always_inline]] inline std::uint64_t LineEndMarks(std::uint64_t crs, std::uint64_t lfs,
                                                         std::uint64_t& cr_before) {
  const std::uint64_t ends = crs | (lfs & ~(crs << 1 | cr_before));
  cr_before = crs >> 63;
  return ends;
}

// The marks of `size` bytes from `text`, 64 at a time. `equal(at, byte)` gives the bits of the
// 64 bytes from `at` that are `byte`, in the vectors of the caller that chose it: it is handed
// over as a function, so that this is built with that caller's instructions.
template <typename Equal>
[[gnu::always_inline]] inline void MarkWith(const char* text, std::size_t size, char first,
                                            char second, const MarkOut& out, Equal equal) {
  std::uint64_t cr_before = 0;
  std::size_t word = 0;
  for (std::size_t at = 0; at < size; at += 64, ++word) {
    const std::uint64_t crs = equal(text + at, '\r');
    const std::uint64_t lfs = equal(text + at, '\n');
    const std::uint64_t firsts = equal(text + at, first);
    const std::uint64_t seconds = equal(text + at, second);
    out.ends[word] = LineEndMarks(crs, lfs, cr_before);
    out.firsts[word] = firsts;
    out.seconds[word] = seconds;
  }
  ClearPast(size, word, out);
}

// Sixteen bytes a compare: every x86-64 has these.
[[gnu::always_inline]] inline std::uint64_t EqualSse2(const char* at, char byte) {
  const __m128i wanted = _mm_set1_epi8(byte);
  std::uint64_t bits = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    bits |= static_cast<std::uint64_t>(
                static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))))
            << (16 * part);
  }
  return bits;
}

void MarkSse2(const char* text, std::size_t size, char first, char second, const MarkOut& out) {
  MarkWith(text, size, first, second, out, EqualSse2);
}

// Thirty-two bytes a compare, where the processor has them.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t EqualAvx2(const char* at,
                                                                           char byte) {
  const __m256i wanted = _mm256_set1_epi8(byte);
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted))) |
         static_cast<std::uint64_t>(
             static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted))))
             << 32;
}

[[gnu::target("avx2")]] void MarkAvx2(const char* text, std::size_t size, char first, char second,
                                      const MarkOut& out) {
  MarkWith(text, size, first, second, out, EqualAvx2);
}

#endif

MarkTextWay Widest() {
#ifdef TIK_MARKS_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return MarkAvx2;
  return MarkSse2;
#else
  return MarkPlain;
#endif
}

}  // namespace

void MarkText(const char* text, std::size_t size, char first, char second, const MarkOut& out) {
  static const MarkTextWay widest = Widest();
  widest(text, size, first, second, out);
}

std::size_t MarkTextVersions(MarkTextVersion (&versions)[3]) {
  std::size_t n = 0;
  versions[n++] = {"byte by byte", MarkPlain};
#ifdef TIK_MARKS_X86
  versions[n++] = {"sse2", MarkSse2};
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) versions[n++] = {"avx2", MarkAvx2};
#endif
  return n;
}

}  // namespace tik
