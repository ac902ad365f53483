// The reading of a list line (`ReadListEntry`, list_entry.h) built into its caller, for the one
// caller that reads every line of every list of a board and so pays for a call per entry: the
// bulletin. It gives exactly what `ReadListEntry` gives, which is this same reading.
#pragma once

#include <cstddef>
#include <experimental/simd>
#include <optional>
#include <string_view>

#include "counterfield/counter_field.h"
#include "counterfield/list_entry.h"

namespace tik {

namespace entry_scan {

using Bytes = std::experimental::fixed_size_simd<unsigned char, 16>;
inline constexpr std::size_t kWidth = Bytes::size();

inline Bytes BytesAt(std::string_view line, std::size_t at) {
  return Bytes(reinterpret_cast<const unsigned char*>(line.data()) + at,
               std::experimental::element_aligned);
}

// The first byte of `line` at or after `from` that is 32 or below (`below`) or above 32; the
// line's size when there is none. Sixteen at a time where the line holds them: a name and the
// blanks after it mostly fit in one such look.
template <bool below>
[[gnu::always_inline]] inline std::size_t FindBy32(std::string_view line, std::size_t from) {
  const std::size_t size = line.size();
  for (; from + kWidth <= size; from += kWidth) {
    const Bytes bytes = BytesAt(line, from);
    const auto hits = below ? bytes <= Bytes(32) : bytes > Bytes(32);
    if (std::experimental::any_of(hits))
      return from + static_cast<std::size_t>(std::experimental::find_first_set(hits));
  }
  for (; from < size; ++from)
    if ((static_cast<unsigned char>(line[from]) <= 32) == below) return from;
  return size;
}

// Whether the three bytes at `places` are a field's places: a blank or a digit, a blank or a
// digit, then a digit.
inline bool ArePlaces(const char* places) {
  const auto digit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
  return (places[0] == ' ' || digit(places[0])) && (places[1] == ' ' || digit(places[1])) &&
         digit(places[2]);
}

// The count in a start-form field's places: the blanks among them go, the digits left make the
// number.
inline Int16 PlacesCount(const char* places) {
  int count = places[0] == ' ' ? 0 : places[0] - '0';
  if (places[1] != ' ') count = count * 10 + (places[1] - '0');
  return static_cast<Int16>(count * 10 + (places[2] - '0'));
}

// The count in an end-form field's places, read as the toolkit reads a number: blanks first,
// then digits, and nothing after them, else 0.
inline Int16 EndPlacesCount(const char* places) {
  const int units = places[2] - '0';
  if (places[0] == ' ')
    return static_cast<Int16>(places[1] == ' ' ? units : (places[1] - '0') * 10 + units);
  if (places[1] == ' ') return 0;
  return static_cast<Int16>((places[0] - '0') * 100 + (places[1] - '0') * 10 + units);
}

// What lies behind an entry's name from a place on: the first opening delimiter (the line's
// size when there is none), and whether a colon may (false only when none does).
struct BehindName {
  std::size_t opening;
  bool colon;
};

inline BehindName LookBehindName(std::string_view line, std::size_t from, char opening) {
  const std::size_t size = line.size();
  if (size < kWidth) {
    bool colon = false;
    for (std::size_t i = from; i < size; ++i) {
      if (line[i] == opening) return {i, true};
      colon = colon || line[i] == ':';
    }
    return {size, colon};
  }
  const Bytes openings(static_cast<unsigned char>(opening));
  const Bytes colons(static_cast<unsigned char>(':'));
  Bytes::mask_type colon(false);
  std::size_t pos = from;
  for (; pos + kWidth <= size; pos += kWidth) {
    const Bytes bytes = BytesAt(line, pos);
    colon = colon || bytes == colons;
    const auto found = bytes == openings;
    if (std::experimental::any_of(found))
      return {pos + static_cast<std::size_t>(std::experimental::find_first_set(found)), true};
  }
  if (pos < size) {
    // The last bytes, in the sixteen that end the line. Those in front of `pos` were looked at,
    // or lie in front of `from` (the name, where an opening delimiter does not count, and the
    // blanks after it; a colon in the name only costs the end form's own look).
    const std::size_t last = size - kWidth;
    const Bytes bytes = BytesAt(line, last);
    const Bytes place([](auto i) { return static_cast<unsigned char>(i); });
    colon = colon || bytes == colons;
    const auto found = bytes == openings && place >= Bytes(static_cast<unsigned char>(pos - last));
    if (std::experimental::any_of(found))
      return {last + static_cast<std::size_t>(std::experimental::find_first_set(found)), true};
  }
  return {size, std::experimental::any_of(colon)};
}

}  // namespace entry_scan

// The reading of an entry once its name and what lies behind it are known: `name_end` where its
// name ends, `at` the first opening delimiter behind the name (the line's size when there is
// none), `colon` whether a colon may stand behind the name (false only when none does).
[[gnu::always_inline]] inline bool ReadFieldsBehindName(std::string_view line, std::size_t name_end,
                                                        std::size_t at, bool colon,
                                                        std::string_view delimiters,
                                                        EntryReading& entry) {
  const char* const data = line.data();
  const std::size_t size = line.size();
  if (at < size) {
    if (at + kFieldSize <= size) {
      if (data[at + 4] == delimiters[1] && entry_scan::ArePlaces(data + at + 1)) {
        entry.name = std::string_view(data, name_end);
        entry.count = entry_scan::PlacesCount(data + at + 1);
        entry.before_field = std::string_view(data + name_end, at - name_end);
        entry.after_field = std::string_view(data + at + kFieldSize, size - at - kFieldSize);
        return true;
      }
    } else if (const StartFormReading start = FindStartForm(line, at, delimiters); start.found) {
      // A closing delimiter past the line's end: the general reading, whatever it makes of it.
      entry.name = line.substr(0, name_end);
      entry.count = start.count;
      entry.before_field = line.substr(name_end, start.opening - name_end);
      entry.after_field = line.substr(start.opening + kFieldSize);
      return true;
    }
  }
  if (!colon) return false;

  std::size_t text_end = size;
  while (text_end > 0 && data[text_end - 1] == ' ') --text_end;
  const std::string_view text(data, text_end);
  // Every end-form list has its fields end the line: such a field is read in place, as
  // `FindEndForm` reads it; any other line is left to it.
  EndFormReading end;
  if (text_end >= kFieldSize && data[text_end - 4] == ':' && data[text_end - 5] == ' ' &&
      entry_scan::ArePlaces(data + text_end - 3)) {
    end.found = true;
    end.count = entry_scan::EndPlacesCount(data + text_end - 3);
    end.at = text_end - kFieldSize;
  } else {
    end = FindEndForm(text);
  }
  if (!end.found || end.at < name_end) return false;
  entry.name = std::string_view(data, name_end);
  entry.count = end.count;
  entry.before_field = std::string_view(data + name_end, end.at - name_end);
  entry.after_field = text.substr(end.at + kFieldSize);
  return true;
}

// `ReadListEntry`, built into the caller: true and `entry` filled for a file entry with a count,
// false and `entry` as it was otherwise. The reading is written into the caller's own entry, not
// handed back as a whole: a value put together field by field and read back in one piece stalls
// the processor on every line.
[[gnu::always_inline]] inline bool ReadListEntryInto(std::string_view line,
                                                     std::string_view delimiters,
                                                     EntryReading& entry) {
  if (!IsFileEntry(line)) return false;
  const char* const data = line.data();
  const std::size_t size = line.size();
  const std::size_t name_end = entry_scan::FindBy32<true>(line, 0);
  const char opening = delimiters[0];

  // The counter's field is at the first opening delimiter behind the name. In a converted list
  // it stands right after the blanks and tab that follow the name: looked at there first, and
  // the rest of the line searched only when it is not there, in the same pass as for a colon.
  std::size_t at = name_end;
  if (!EndsName(opening)) {
    // Mostly a single blank or tab: the byte after it is looked at alone.
    if (at + 1 < size && !EndsName(data[at + 1]))
      ++at;
    else
      at = entry_scan::FindBy32<false>(line, at);
  }
  // Whether a colon may stand behind the name; none there means no end-form field either (a
  // colon in the name never has the blank in front of it that a field needs).
  bool colon = at < size;
  if (at < size && data[at] != opening) {
    const entry_scan::BehindName behind = entry_scan::LookBehindName(line, at, opening);
    at = behind.opening;
    colon = behind.colon;
  }
  return ReadFieldsBehindName(line, name_end, at, colon, delimiters, entry);
}

}  // namespace tik
