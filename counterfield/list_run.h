// The file entries of a run of whole list lines, read as `ReadListEntry` reads each line, for the
// bulletin, which reads every line of every list of a board but keeps only the most downloaded
// entries. On x86-64, once the entries worth keeping are counted at least 10 times, the run is
// looked through 64 bytes at a time for the line ends and for what such a count needs: an opening
// delimiter or a colon with a digit right behind it (or one place further, under 100 times); a
// line without one is counted and passed over unread, the others are read whole.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/text/byte_marks.h"
#include "common/text/line_ends.h"
#include "counterfield/counter_field.h"
#include "counterfield/list_entry.h"
#include "counterfield/list_entry_inline.h"

namespace tik {

namespace run_scan {

// Reads `run` line by line, each line's end and fields looked for on their own: every file
// entry with a count is handed to `each`.
template <typename Each>
std::size_t ReadRunByLine(std::string_view run, std::string_view delimiters, EntryReading& entry,
                          Each& each) {
  const char* from = run.data();
  const char* const end = from + run.size();
  std::size_t index = 0;
  for (; from < end; ++index) {
    const char* const at = FindCrOrLf(from, end);
    if (ReadListEntryInto(std::string_view(from, static_cast<std::size_t>(at - from)), delimiters,
                          entry))
      each(entry, index);
    from = at + 1;
    if (*at == '\r' && *from == '\n') ++from;
  }
  return index;
}

// What a piece of 64 bytes in a row holds, as two marks: bit i of each tells about byte i.
struct Marks {
  std::uint64_t ends;  // a line's end: a CR, or an LF without a CR in front of it
  std::uint64_t keys;  // a digit a count worth keeping may begin with, where it may begin
  std::size_t lines;   // the ends marked
};

// What a count of at least `floor` (10 or more) needs in its line: the first of its three places,
// right behind the opening delimiter or the colon, a digit of at least `low` (a count of at
// least 100), or a digit in the first or second place (at least 10).
struct Sieve {
  unsigned char low;
  bool two_places;
};

inline Sieve SieveFor(Int16 floor) {
  if (floor >= 100) return {static_cast<unsigned char>('0' + floor / 100), false};
  return {'0', true};
}

// The number of pieces marked in one go, just before their lines are counted or read.
inline constexpr std::size_t kMarkedPieces = 32;

// What the bytes in front of a piece tell its marks.
struct Carry {
  bool cr;                  // the byte in front is a CR
  std::uint64_t delimiter;  // bit 0: the byte in front is an opening delimiter or a colon; bit 1:
                            // the one in front of it
};

// Marks `pieces` pieces of 64 bytes from `bytes` on into `marks`; `last` bytes of the last one
// belong to the run, the rest are not read. `Of(bytes, opening, sieve)` gives the CRs, LFs, the
// opening delimiters and colons, and the digits the sieve asks for among 64 bytes; `count` the
// number of bits set.
template <typename Of, typename Count>
[[gnu::always_inline]] inline void MarkPieces(const char* bytes, std::size_t pieces,
                                              std::size_t last, char opening, Sieve sieve,
                                              Carry carry, Marks* marks, Of of, Count count) {
  std::uint64_t cr_before = carry.cr ? 1 : 0;
  std::uint64_t delimiters_before = carry.delimiter;
  const auto mark = [&](const char* from, Marks& piece) __attribute__((always_inline)) {
    const auto [crs, lfs, delimiters, digits] = of(from, opening, sieve);
    piece.ends = LineEndMarks(crs, lfs, cr_before);
    std::uint64_t behind = (delimiters << 1) | (delimiters_before & 1);
    if (sieve.two_places)
      behind |= (delimiters << 2) | (delimiters_before & 1) << 1 | (delimiters_before >> 1 & 1);
    piece.keys = behind & digits;
    piece.lines = count(piece.ends);
    delimiters_before = (delimiters >> 63) | (delimiters >> 62 & 1) << 1;
  };
  for (std::size_t i = 0; i + 1 < pieces; ++i) mark(bytes + 64 * i, marks[i]);
  const char* from = bytes + 64 * (pieces - 1);
  char tail[64];
  if (last < 64) {
    std::memset(tail, 0, sizeof tail);
    std::memcpy(tail, from, last);
    from = tail;
  }
  mark(from, marks[pieces - 1]);
}

struct Bits {
  std::uint64_t crs, lfs, delimiters, digits;
};

#if defined(__x86_64__)
#define TIK_LIST_RUN_MARKS 1

// The marks in 16-byte vectors, which every x86-64 has.
struct Sse2Marks {
  [[gnu::always_inline]] static Bits Of(const char* bytes, char opening, Sieve sieve) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    using Hits = char __attribute__((vector_size(16)));
    const auto bits = [](auto hits) __attribute__((always_inline)) {
      return static_cast<std::uint64_t>(
          static_cast<unsigned>(__builtin_ia32_pmovmskb128(reinterpret_cast<Hits>(hits))));
    };
    // Copied in, not read through a pointer: the bytes need not be aligned as vectors are.
    Bytes v0, v1, v2, v3;
    std::memcpy(&v0, bytes, sizeof v0);
    std::memcpy(&v1, bytes + 16, sizeof v1);
    std::memcpy(&v2, bytes + 32, sizeof v2);
    std::memcpy(&v3, bytes + 48, sizeof v3);
    const auto join = [&](auto test) __attribute__((always_inline)) {
      return bits(test(v0)) | bits(test(v1)) << 16 | bits(test(v2)) << 32 | bits(test(v3)) << 48;
    };
    const unsigned char open = static_cast<unsigned char>(opening);
    const unsigned char low = sieve.low;
    return {join([](Bytes v) { return v == '\r'; }), join([](Bytes v) { return v == '\n'; }),
            join([open](Bytes v) { return (v == open) | (v == ':'); }),
            join([low](Bytes v) { return (v >= low) & (v <= '9'); })};
  }

  [[gnu::noinline]] static void Make(const char* bytes, std::size_t pieces, std::size_t last,
                                     char opening, Sieve sieve, Carry carry, Marks* marks) {
    // Bits counted in place: not every machine without the wider vectors counts them in one step.
    MarkPieces(bytes, pieces, last, opening, sieve, carry, marks, Of, [](std::uint64_t bits) {
      bits -= bits >> 1 & 0x5555555555555555;
      bits = (bits & 0x3333333333333333) + (bits >> 2 & 0x3333333333333333);
      bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0f;
      return static_cast<std::size_t>(bits * 0x0101010101010101 >> 56);
    });
  }
};

// The marks in 32-byte vectors, on machines that have them (chosen when the program runs).
struct Avx2Marks {
  [[gnu::target("avx2"), gnu::always_inline]] static Bits Of(const char* bytes, char opening,
                                                             Sieve sieve) {
    using Bytes = unsigned char __attribute__((vector_size(32)));
    using Hits = char __attribute__((vector_size(32)));
    const auto bits = [](auto hits) __attribute__((target("avx2"), always_inline)) {
      return static_cast<std::uint64_t>(
          static_cast<std::uint32_t>(__builtin_ia32_pmovmskb256(reinterpret_cast<Hits>(hits))));
    };
    Bytes v0, v1;
    std::memcpy(&v0, bytes, sizeof v0);
    std::memcpy(&v1, bytes + 32, sizeof v1);
    const unsigned char open = static_cast<unsigned char>(opening);
    const unsigned char low = sieve.low;
    return {bits(v0 == '\r') | bits(v1 == '\r') << 32, bits(v0 == '\n') | bits(v1 == '\n') << 32,
            bits((v0 == open) | (v0 == ':')) | bits((v1 == open) | (v1 == ':')) << 32,
            bits((v0 >= low) & (v0 <= '9')) | bits((v1 >= low) & (v1 <= '9')) << 32};
  }

  [[gnu::target("avx2,popcnt"), gnu::always_inline]] static std::size_t Count(std::uint64_t bits) {
    return static_cast<std::size_t>(std::popcount(bits));
  }

  [[gnu::target("avx2,popcnt"), gnu::noinline]] static void Make(const char* bytes,
                                                                 std::size_t pieces,
                                                                 std::size_t last, char opening,
                                                                 Sieve sieve, Carry carry,
                                                                 Marks* marks) {
    MarkPieces(bytes, pieces, last, opening, sieve, carry, marks, Of, Count);
  }
};

#endif

// Reads the lines of `run` that may hold a count the sieve lets through, as `ReadRunByLine`
// does, and counts the others: `each` gets every file entry with such a count, and perhaps
// others. `marks` has room for `kMarkedPieces`.
template <typename Marker, typename Each>
std::size_t ReadRunSifted(std::string_view run, std::string_view delimiters, Sieve sieve,
                          EntryReading& entry, Each& each, Marks* marks) {
  const char* const data = run.data();
  const std::size_t size = run.size();
  const std::size_t pieces = (size + 63) / 64;
  const auto delimiter = [&](std::size_t at) {
    return data[at] == delimiters[0] || data[at] == ':';
  };
  std::size_t from = 0;  // where the line in hand begins
  std::size_t index = 0;
  bool candidate = false;  // the line in hand holds a key in the pieces looked at
  for (std::size_t first = 0; first < pieces; first += kMarkedPieces) {
    const std::size_t count = pieces - first < kMarkedPieces ? pieces - first : kMarkedPieces;
    const std::size_t last = first + count == pieces ? size - 64 * (pieces - 1) : 64;
    const std::size_t at = 64 * first;
    const Carry carry{at > 0 && data[at - 1] == '\r', (at > 0 && delimiter(at - 1) ? 1u : 0u) |
                                                          (at > 1 && delimiter(at - 2) ? 2u : 0u)};
    Marker::Make(data + at, count, last, delimiters[0], sieve, carry, marks);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t ends = marks[i].ends;
      std::uint64_t keys = marks[i].keys;
      const std::size_t base = 64 * (first + i);
      if (!candidate && keys == 0) {
        // No line ending here holds a key: counted, and the next one begins after the last end.
        if (ends != 0) {
          index += marks[i].lines;
          const std::size_t end = base + 63 - static_cast<std::size_t>(std::countl_zero(ends));
          from = end + 1;
          if (data[end] == '\r' && data[from] == '\n') ++from;
        }
        continue;
      }
      for (; ends != 0; ends &= ends - 1) {
        const std::size_t end = base + static_cast<std::size_t>(std::countr_zero(ends));
        const std::uint64_t before = (ends & (~ends + 1)) - 1;
        if ((candidate || (keys & before) != 0) &&
            ReadListEntryInto(std::string_view(data + from, end - from), delimiters, entry))
          each(entry, index);
        keys &= ~before;
        candidate = false;
        ++index;
        from = end + 1;
        if (data[end] == '\r' && data[from] == '\n') ++from;
      }
      candidate = candidate || keys != 0;
    }
  }
  return index;
}

}  // namespace run_scan

// Reads the file entries of runs of whole list lines as `ReadListEntryInto` reads each line.
class ListRunReader {
 public:
  explicit ListRunReader(std::string_view delimiters) : delimiters_(delimiters) {
#ifdef TIK_LIST_RUN_MARKS
    sifted_ = !EndsName(delimiters[0]);
    avx2_ = __builtin_cpu_supports("avx2");
#endif
  }

  // Reads the lines of `run` (whole lines, the last ended by an LF; a CR ends a line, an LF right
  // after it belonging to it, as `TextReader::ForEachLineRun` hands them over) into `entry`:
  // `each(entry, index)` is called for every file entry counted at least `floor` times, and
  // perhaps for other entries with a count, `index` its line's place in the run from 0. Returns
  // the number of lines.
  template <typename Each>
  std::size_t Read(std::string_view run, Int16 floor, EntryReading& entry, Each&& each) {
#ifdef TIK_LIST_RUN_MARKS
    if (sifted_ && floor >= 10) {
      const run_scan::Sieve sieve = run_scan::SieveFor(floor);
      if (avx2_)
        return run_scan::ReadRunSifted<run_scan::Avx2Marks>(run, delimiters_, sieve, entry, each,
                                                            marks_);
      return run_scan::ReadRunSifted<run_scan::Sse2Marks>(run, delimiters_, sieve, entry, each,
                                                          marks_);
    }
#endif
    (void)floor;
    return run_scan::ReadRunByLine(run, delimiters_, entry, each);
  }

 private:
  std::string_view delimiters_;
#ifdef TIK_LIST_RUN_MARKS
  bool sifted_ = false;  // the opening delimiter ends no name
  bool avx2_ = false;
  run_scan::Marks marks_[run_scan::kMarkedPieces];
#endif
};

}  // namespace tik
