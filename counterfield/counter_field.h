// The download counter field kept inside a FILES.BBS line, in its two forms:
//   start form  FOO.ZIP      <  7>Nice file    the opening delimiter, three places, the closing
//   end form    FOO.ZIP      Nice file   :  7  a blank, a colon and three places ending the line
// Counts take three places, right-justified and blank-filled, and stop at 999. This is the one
// reading of the field: the counter raises what it finds, the converter moves it, the bulletin
// ranks by it.
//
// Lines are handled whole, however long: a list line is never cut on its way through.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/text/text.h"

namespace tik {

// The highest count a field holds; raising it leaves it there.
inline constexpr Int16 kMaxCount = 999;

// The characters a field takes in either form.
inline constexpr std::size_t kFieldSize = 5;

// The start form's delimiter pair when the command line names no style.
inline constexpr std::string_view kDefaultDelimiters = "<>";

// The start form's delimiter pair of style 1 to 4, as both programs' /S1 to /S4 choose it: "<>",
// "()", "{}", "::". Empty for any other style.
std::string_view DelimitersOfStyle(Int16 style);

// Whether `line` holds a field's three places from 1-based `pos` on: a blank or a digit, a
// blank or a digit, then a digit.
inline bool HasPlaces(std::string_view line, std::size_t pos) {
  const auto blank_or_digit = [](char c) { return IsBlank(c) || IsDigit(c); };
  return blank_or_digit(At(line, pos)) && blank_or_digit(At(line, pos + 1)) &&
         IsDigit(At(line, pos + 2));
}

// What the start-form reading found.
struct StartFormReading {
  std::size_t opening = std::string_view::npos;  // 0-based: the first opening delimiter looked at
  bool found = false;                            // it opens a field
  Int16 count = 0;  // 0..999; the blanks among the places go, the digits left make the number
};

// The start form after a file name: the first opening delimiter of `delimiters` at or after
// 0-based `from`, which opens a field when three places and the closing delimiter follow it. A
// later opening delimiter is not looked at. `opening` is npos when there is none at all.
// Inline: every download's list lines and tikflip's odd entries are read through it.
inline StartFormReading FindStartForm(std::string_view line, std::size_t from,
                                      std::string_view delimiters) {
  StartFormReading reading;
  reading.opening = line.find(delimiters[0], from);
  if (reading.opening == std::string_view::npos) return reading;
  const std::size_t places = reading.opening + 2;  // 1-based
  if (At(line, places + 3) != delimiters[1] || !HasPlaces(line, places)) return reading;
  reading.found = true;
  // Read in place: every entry of a converted list has a field, and a big board has millions.
  for (char c : line.substr(reading.opening + 1, 3))
    if (c != ' ') reading.count = static_cast<Int16>(reading.count * 10 + (c - '0'));
  return reading;
}

// What the end-form reading found.
struct EndFormReading {
  bool found = false;
  Int16 count = 0;     // 0..999; three places with a blank between digits read 0
  std::size_t at = 0;  // 0-based: the blank in front of the colon, when found
};

// The end form of `text`, whose trailing blanks are gone: its last colon, with a blank in front
// and blank-or-digit, blank-or-digit, digit behind; the count is read from those three places.
EndFormReading FindEndForm(std::string_view text);

// The end-form reading that both programs share: removes the trailing blanks of `line`; when
// `FindEndForm` finds a field, its five characters are deleted (blanks in front of it stay).
EndFormReading READENDFORM(std::string& line);

}  // namespace tik
