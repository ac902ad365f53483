// The string toolkit operations the board programs were written against, with exactly the
// behaviour the programs rely on, plus number <-> text conversion.
#pragma once

#include <string>
#include <string_view>

#include "common/text/text.h"

namespace tik {

// Letters "a".."z" become "A".."Z"; every other character, accented letters included, stays.
std::string UPPER(std::string_view s);
void UpperInPlace(std::string& s);

// `mode` "A" (either case) removes every `c` from `s`; "R" removes the trailing ones. Any other
// mode returns `s` unchanged.
std::string STRIP(char mode, char c, std::string_view s);

// The first / last `count` characters of `s`; the whole of `s` when it is shorter.
std::string_view FIRST(std::size_t count, std::string_view s);
std::string_view LAST(std::size_t count, std::string_view s);

// Exactly `length` characters: `s` at the left, filled on the right with `c`; cut to `length`
// when `s` is longer.
std::string PADLEFT(std::string_view s, std::size_t length, char c);

// 1-based position of the last `c` in `s`; 0 when there is none.
std::size_t LASTPOS(char c, std::string_view s);

// `count` copies of `c` ("" for a count of 0 or below).
std::string REPLICATE(long count, char c);

// The result of reading a text as a number: `error_pos` is 0 when the text is a number, else the
// 1-based position of the first character that does not fit (1 for an empty text), and `value`
// is then 0.
struct NumberReading {
  Int16 value = 0;
  std::size_t error_pos = 0;
};

// Leading blanks, one optional sign, then decimal digits or "$" and hexadecimal digits, and
// nothing after. Decimal values outside -32768..32767 and hexadecimal values above $FFFF are no
// number (error at the digit that overflows); hexadecimal $8000..$FFFF wrap to negative, as a
// 16-bit word would.
NumberReading TextToNumber(std::string_view s);

// The number `s` spells, or 0 for an empty text or a text that is not a number.
Int16 STR_TO_INT(std::string_view s);

// `n` in decimal, "-" in front when negative, right-justified in `width` places and filled with
// blanks on the left; a number longer than `width` is written whole.
std::string NumberToText(long n, std::size_t width);

}  // namespace tik
