// Moving a FILES.BBS entry's end-form count into the start form at columns 14 to 18:
//   FOO.ZIP  Short text :123   becomes   FOO.ZIP      <123>Short text
#pragma once

#include <string>
#include <string_view>

namespace tik::tikflip {

// Converts the file entry `line` in place: an end-form count found at its end is taken
// out (with the blanks in front of it) and put, unchanged, between `delimiters` after the file
// name; an entry without one gets the count 0. A name of up to 12 characters is followed by
// blanks up to column 13 and the field at 14; a longer first word by one blank and the field.
// A name ended by a tab gets a blank in its place first. An entry that already holds a start-form
// field in `delimiters` (`HoldsStartForm`) is left as it is, byte for byte, and false returned.
bool FIXLINE(std::string& line, std::string_view delimiters);

// `FIXLINE` for a line read from a list: appends the converted file entry `line` to `out` and
// returns true; returns false, appending nothing, for an entry that `FIXLINE` leaves as it is.
// `line` must not lie in `out`.
bool AppendFixedLine(std::string_view line, std::string_view delimiters, std::string& out);

}  // namespace tik::tikflip
