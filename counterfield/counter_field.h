// The download counter field kept inside a FILES.BBS line, in its two forms:
//   start form  FOO.ZIP      <  7>Nice file    the opening delimiter, three places, the closing
//   end form    FOO.ZIP      Nice file   :  7  a blank, a colon and three places ending the line
// Counts take three places, right-justified and blank-filled, and stop at 999.
//
// Lines are handled whole, however long: a list line is never cut on its way through.
#pragma once

#include <string>
#include <string_view>

#include "common/text/text.h"

namespace tik {

// The highest count a field holds; raising it leaves it there.
inline constexpr Int16 kMaxCount = 999;

// The start form's delimiter pair when the command line names no style.
inline constexpr std::string_view kDefaultDelimiters = "<>";

// The start form's delimiter pair of style 1 to 4, as both programs' /S1 to /S4 choose it: "<>",
// "()", "{}", "::". Empty for any other style.
std::string_view DelimitersOfStyle(Int16 style);

// Whether `line` is the entry of the file `filename` (upper case, no path): its first
// characters, upper-cased, are the name, none of them a blank, and the name ends there (the line
// ends, or a blank or control character follows, or the opening delimiter with a field's three
// places after it), so README never counts for README.TXT, nor FOO for FOO(1).ZIP. An empty
// name belongs to no line.
bool BelongsToFile(std::string_view filename, std::string_view line, char opening);

// The characters that begin every line `BelongsToFile` accepts for `filename`: its first
// character and, for a letter, the lower-case one. Empty for an empty name.
std::string FirstCharactersOf(std::string_view filename);

// When `input_line` belongs to `filename`, raises its count and returns true: in the start form
// when `where` is 0 or below, else in the end form at column `where`. `delimiters` is the start
// form's pair. Other lines are left untouched, and false is returned. The caller tells the sysop
// of each raise.
bool CHECKFILENAME(Int16 where, std::string_view filename, std::string& input_line,
                   std::string_view delimiters);

// Raises the start-form count of `line`, whose first `name_length` characters are the
// file name. The field is sought after the name; without one, a new field with count 1 goes
// where the description begins, at column 14 at the latest (after blanks up to column 13 when the
// line is the name alone), or in front of an opening delimiter that stands before that place.
void INCREMENTSTARTOFLINE(std::string& line, std::size_t name_length, std::string_view delimiters);

// Raises the end-form count of `line`: the line (less any old field) is blank-filled so
// that a name area of 12 characters puts the field's blank at `column`, then " :" and the count
// follow. A line already longer than that keeps its text whole, and the field follows it.
void INCREMENTENDOFLINE(Int16 column, std::string& line);

// What the end-form reading found.
struct EndFormReading {
  bool found = false;
  Int16 count = 0;  // 0..999; three places with a blank between digits read 0
};

// The end-form reading that both programs share: removes the trailing blanks of `line`; when its
// last colon has a blank before it and blank-or-digit, blank-or-digit, digit after it, that is a
// field: its count is read from those three places and its five characters are deleted (blanks
// in front of it stay).
EndFormReading READENDFORM(std::string& line);

// Whether `line` holds a field's three places from 1-based `pos` on: a blank or a digit, a
// blank or a digit, then a digit.
bool HasPlaces(std::string_view line, std::size_t pos);

// The count of a start-form field's three places: the blanks go, the digits left make the number.
Int16 StartFormCount(std::string_view places);

// The 1-based position of the colon of `text`'s end-form field, `text` without trailing blanks:
// its last colon, with a blank in front and three places behind. 0 when there is no such field.
std::size_t EndFormColon(std::string_view text);

// Where a field goes after the file name: from the first blank of `line`, the first position
// that is not a blank, stopping at column 14 (or on the first blank itself when that lies at 14
// or beyond). 0 when the line holds no blank.
std::size_t SkipAfterName(std::string_view line);

}  // namespace tik
