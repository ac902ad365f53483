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

std::uint64_t Bits16(__m128i hits) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(hits));
}

// Sixteen bytes a compare: every x86-64 has these.
void MarkSse2(const char* text, std::size_t size, char first, char second, const MarkOut& out) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i one = _mm_set1_epi8(first);
  const __m128i two = _mm_set1_epi8(second);
  std::uint64_t cr_before = 0;
  std::size_t word = 0;
  for (std::size_t at = 0; at < size; at += 64, ++word) {
    std::uint64_t crs = 0;
    std::uint64_t lfs = 0;
    std::uint64_t firsts = 0;
    std::uint64_t seconds = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 16 * part));
      const int shift = 16 * part;
      crs |= Bits16(_mm_cmpeq_epi8(bytes, cr)) << shift;
      lfs |= Bits16(_mm_cmpeq_epi8(bytes, lf)) << shift;
      firsts |= Bits16(_mm_cmpeq_epi8(bytes, one)) << shift;
      seconds |= Bits16(_mm_cmpeq_epi8(bytes, two)) << shift;
    }
    out.ends[word] = LineEndMarks(crs, lfs, cr_before);
    out.firsts[word] = firsts;
    out.seconds[word] = seconds;
  }
  ClearPast(size, word, out);
}

[[gnu::target("avx2")]] std::uint64_t Bits64(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

// Thirty-two bytes a compare, where the processor has them.
[[gnu::target("avx2")]] void MarkAvx2(const char* text, std::size_t size, char first, char second,
                                      const MarkOut& out) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i one = _mm256_set1_epi8(first);
  const __m256i two = _mm256_set1_epi8(second);
  std::uint64_t cr_before = 0;
  std::size_t word = 0;
  for (std::size_t at = 0; at < size; at += 64, ++word) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + 32));
    const std::uint64_t crs = Bits64(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr));
    const std::uint64_t lfs = Bits64(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(high, lf));
    out.ends[word] = LineEndMarks(crs, lfs, cr_before);
    out.firsts[word] = Bits64(_mm256_cmpeq_epi8(low, one), _mm256_cmpeq_epi8(high, one));
    out.seconds[word] = Bits64(_mm256_cmpeq_epi8(low, two), _mm256_cmpeq_epi8(high, two));
  }
  ClearPast(size, word, out);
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
