// Raising the download count of a FILES.BBS line, in the start form or the end form (the field
// itself: counterfield/counter_field.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/text/text.h"

namespace tik {

// When `input_line` belongs to `filename` (`BelongsToFile`), raises its count and returns true:
// in the start form when `where` is 0 or below, else in the end form at column `where`.
// `delimiters` is the start form's pair. Other lines are left untouched, and false is returned.
// The caller tells the sysop of each raise.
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

// Where a field goes after the file name: from the first blank of `line`, the first position
// that is not a blank, stopping at column 14 (or on the first blank itself when that lies at 14
// or beyond). 0 when the line holds no blank.
std::size_t SkipAfterName(std::string_view line);

// Why the entry `line`, which belongs to the downloaded file (its name `name_length` long), is
// kept in another form or style than the counter at column `where` in `delimiters` reads, so that
// raising it starts a second counter beside the one it has: column 0 on an entry that keeps an
// end-form count and no start-form one ("convert it with tikflip first"), a column on an entry
// holding a start-form count in any style, or column 0 on an entry whose start-form count is in
// another style. Empty when it is none of these.
std::string FormMismatch(std::string_view line, std::size_t name_length, Int16 where,
                         std::string_view delimiters);

}  // namespace tik
