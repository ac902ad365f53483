// The file entries of a run of whole list lines, read as `ReadListEntry` reads each line, for the
// bulletin, which reads every line of every list of a board but keeps only the most downloaded
// entries. On x86-64, once the entries worth keeping are counted at least 10 times, the run is
// looked through a vector at a time for what such a count needs, an opening delimiter or a colon
// with the count's first digits right behind it, and only the lines that hold it are read.
//
// An entry is told by where its line begins in the run: lines are never counted, so the bytes
// of the lines passed over are looked at once, for that alone.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/text/line_ends.h"
#include "counterfield/counter_field.h"
#include "counterfield/list_entry.h"
#include "counterfield/list_entry_inline.h"

namespace tik {

namespace run_scan {

// Steps from the line end at `at` (a CR or an LF) to where the next line begins.
inline const char* PastLineEnd(const char* at) {
  return at + 1 + (at[0] == '\r' && at[1] == '\n');
}

// Reads `run` line by line, each line's end and fields looked for on their own: every file
// entry with a count is handed to `each`, with where its line begins in the run.
template <typename Each>
void ReadRunByLine(std::string_view run, std::string_view delimiters, EntryReading& entry,
                   Each& each) {
  const char* const begin = run.data();
  const char* const end = begin + run.size();
  for (const char* from = begin; from < end;) {
    const char* const at = FindCrOrLf(from, end);
    if (ReadListEntryInto(std::string_view(from, static_cast<std::size_t>(at - from)), delimiters,
                          entry))
      each(entry, static_cast<std::size_t>(from - begin));
    from = PastLineEnd(at);
  }
}

// What a count of at least `floor` (10 or more) needs in its line. At least 100: in the first of
// its three places, right behind the opening delimiter or the colon, a digit above `low` (the
// floor's hundreds), or `low` itself with a digit of at least `tens` (the floor's tens) behind
// it. At least 10: the same in the first or the second place, `low` and `tens` being '0' (a
// digit of a count is followed by digits).
struct Sieve {
  char low;
  char tens;
  bool two_places;
};

inline Sieve SieveFor(Int16 floor) {
  if (floor >= 100)
    return {static_cast<char>('0' + floor / 100), static_cast<char>('0' + floor / 10 % 10), false};
  return {'0', '0', true};
}

#if defined(__x86_64__)
#define TIK_LIST_RUN_MARKS 1

// The places among the `Width` bytes from `at` on where a count the sieve lets through may begin:
// bit i for the byte at + i. Reads from two bytes in front of `at` to one byte past the `Width`.
// `bits(&hits)` turns a vector of hits into their bits: handed over as a function, so that this
// is built with the instructions of the caller that chose it.
template <typename Vector, std::size_t Width, typename Bits>
[[gnu::always_inline]] inline std::uint64_t KeysAt(const char* at, char opening, Sieve sieve,
                                                   Bits bits) {
  // Copied in, not read through a pointer: the bytes need not be aligned as vectors are.
  Vector here, before, next;
  std::memcpy(&here, at, Width);
  std::memcpy(&before, at - 1, Width);
  std::memcpy(&next, at + 1, Width);
  Vector behind = (before == opening) | (before == ':');
  if (sieve.two_places) {
    Vector two_before;
    std::memcpy(&two_before, at - 2, Width);
    behind |= (two_before == opening) | (two_before == ':');
  }
  // Digits compared as signed bytes: those from 128 up are below 0.
  const signed char low = sieve.low;
  const signed char below_tens = static_cast<signed char>(sieve.tens - 1);
  const Vector hits =
      behind & (((here > low) & (here < ':')) | ((here == low) & (next > below_tens)));
  return bits(&hits);
}

// The keys of 64 bytes in 16-byte vectors, which every x86-64 has.
struct Sse2Keys {
  using Vector = signed char __attribute__((vector_size(16)));
  [[gnu::always_inline]] static std::uint64_t Bits(const Vector* hits) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(__builtin_ia32_pmovmskb128(
        reinterpret_cast<char __attribute__((vector_size(16)))>(*hits))));
  }
  [[gnu::always_inline]] static std::uint64_t At(const char* at, char opening, Sieve sieve) {
    return KeysAt<Vector, 16>(at, opening, sieve, Bits) |
           KeysAt<Vector, 16>(at + 16, opening, sieve, Bits) << 16 |
           KeysAt<Vector, 16>(at + 32, opening, sieve, Bits) << 32 |
           KeysAt<Vector, 16>(at + 48, opening, sieve, Bits) << 48;
  }
};

// The same in 32-byte vectors, on machines that have them (chosen when the program runs).
struct Avx2Keys {
  using Vector = signed char __attribute__((vector_size(32)));
  [[gnu::target("avx2"), gnu::always_inline]] static std::uint64_t Bits(const Vector* hits) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(__builtin_ia32_pmovmskb256(
        reinterpret_cast<char __attribute__((vector_size(32)))>(*hits))));
  }
  [[gnu::target("avx2"), gnu::always_inline]] static std::uint64_t At(const char* at, char opening,
                                                                      Sieve sieve) {
    return KeysAt<Vector, 32>(at, opening, sieve, Bits) |
           KeysAt<Vector, 32>(at + 32, opening, sieve, Bits) << 32;
  }
};

// The first place at or after `from` and before `size` in `data` where a count the sieve lets
// through may begin; `size` when there is none. `data` has `kLinePad` readable bytes behind
// `size`; the two bytes in front of the run are taken as no delimiter.
template <typename Keys>
[[gnu::always_inline]] inline std::size_t NextKey(const char* data, std::size_t from,
                                                  std::size_t size, char opening, Sieve sieve,
                                                  Keys keys_at) {
  // The first 64 bytes of the run, from a copy with two line ends in front.
  if (from < 64) {
    char head[2 + 64 + 1];
    head[0] = head[1] = '\n';
    std::memcpy(head + 2, data, sizeof head - 2);
    const std::uint64_t keys =
        keys_at(head + 2, opening, sieve) & ~((std::uint64_t{1} << from) - 1);
    if (keys != 0) return std::min(size, static_cast<std::size_t>(std::countr_zero(keys)));
    from = 64;
  }
  for (std::size_t at = from; at < size; at += 64) {
    const std::uint64_t keys = keys_at(data + at, opening, sieve);
    if (keys != 0) return std::min(size, at + static_cast<std::size_t>(std::countr_zero(keys)));
  }
  return size;
}

// Reads the lines of `run` that may hold a count the sieve lets through, as `ReadRunByLine`
// does, and passes over the others: `each` gets every file entry with such a count, and perhaps
// others. `keys_at` is `Sse2Keys::At` or `Avx2Keys::At`, handed over as a function so that the
// caller chooses the instructions this is built with.
template <typename Keys, typename Each>
[[gnu::always_inline]] inline void ReadRunSifted(std::string_view run, std::string_view delimiters,
                                                 Sieve sieve, EntryReading& entry, Each& each,
                                                 Keys keys_at) {
  const char* const data = run.data();
  const std::size_t size = run.size();
  std::size_t from = 0;  // where the next line begins
  for (;;) {
    std::size_t key = NextKey(data, from, size, delimiters[0], sieve, keys_at);
    if (key >= size) return;
    // The line the key is in: from the end of the one before it to its own end.
    std::size_t begin = key;
    while (begin > from && data[begin - 1] != '\r' && data[begin - 1] != '\n') --begin;
    const char* const end = FindCrOrLf(data + key, data + size);
    if (ReadListEntryInto(
            std::string_view(data + begin, static_cast<std::size_t>(end - data) - begin),
            delimiters, entry))
      each(entry, begin);
    if (end >= data + size) return;
    from = static_cast<std::size_t>(PastLineEnd(end) - data);
  }
}

// `ReadRunSifted` in 16-byte vectors, and in 32-byte ones.
template <typename Each>
void ReadRunSiftedSse2(std::string_view run, std::string_view delimiters, Sieve sieve,
                       EntryReading& entry, Each& each) {
  ReadRunSifted(run, delimiters, sieve, entry, each, Sse2Keys::At);
}
template <typename Each>
[[gnu::target("avx2")]] void ReadRunSiftedAvx2(std::string_view run, std::string_view delimiters,
                                               Sieve sieve, EntryReading& entry, Each& each) {
  ReadRunSifted(run, delimiters, sieve, entry, each, Avx2Keys::At);
}

#endif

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
  // after it belonging to it, as `TextReader::ForEachLineRun` hands them over, with `kLinePad`
  // readable bytes behind them) into `entry`: `each(entry, at)` is called for every file entry
  // counted at least `floor` times, and perhaps for other entries with a count, in the order of
  // their lines, `at` where its line begins in the run.
  template <typename Each>
  void Read(std::string_view run, Int16 floor, EntryReading& entry, Each&& each) {
#ifdef TIK_LIST_RUN_MARKS
    if (sifted_ && floor >= 10) {
      const run_scan::Sieve sieve = run_scan::SieveFor(floor);
      if (avx2_) return run_scan::ReadRunSiftedAvx2(run, delimiters_, sieve, entry, each);
      return run_scan::ReadRunSiftedSse2(run, delimiters_, sieve, entry, each);
    }
#endif
    (void)floor;
    run_scan::ReadRunByLine(run, delimiters_, entry, each);
  }

 private:
  std::string_view delimiters_;
#ifdef TIK_LIST_RUN_MARKS
  bool sifted_ = false;  // the opening delimiter ends no name
  bool avx2_ = false;
#endif
};

}  // namespace tik
