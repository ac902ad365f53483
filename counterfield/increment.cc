#include "counterfield/increment.h"

#include <algorithm>

#include "common/text/toolkit.h"
#include "counterfield/counter_field.h"
#include "counterfield/list_entry.h"

namespace tik {

namespace {

// The field's three places, from the count (0 to 999): right-justified, blank-filled.
std::string Places(Int16 count) {
  std::string places(3, ' ');
  places[2] = static_cast<char>('0' + count % 10);
  if (count >= 10) places[1] = static_cast<char>('0' + count / 10 % 10);
  if (count >= 100) places[0] = static_cast<char>('0' + count / 100);
  return places;
}

Int16 Raised(Int16 count) {
  return count < kMaxCount ? static_cast<Int16>(count + 1) : kMaxCount;
}

}  // namespace

std::size_t SkipAfterName(std::string_view line) {
  std::size_t i = Pos(" ", line);
  if (i == 0) return 0;
  while (At(line, i) == ' ' && i < 14) ++i;
  return i;
}

bool CHECKFILENAME(Int16 where, std::string_view filename, std::string& input_line,
                   std::string_view delimiters) {
  if (!BelongsToFile(filename, input_line, delimiters[0])) return false;
  if (where <= 0) {
    INCREMENTSTARTOFLINE(input_line, filename.size(), delimiters);
  } else {
    INCREMENTENDOFLINE(where, input_line);
  }
  return true;
}

void INCREMENTSTARTOFLINE(std::string& line, std::size_t name_length, std::string_view delimiters) {
  // The field is sought after the name, so a name holding the opening character (FOO(1).ZIP
  // with parentheses) does not hide it.
  const StartFormReading reading = FindStartForm(line, name_length, delimiters);
  if (reading.found) {
    // The field the counter raises stays where it stands, its delimiters too: only its three
    // places change, in place (a converted list's every download comes here).
    line.replace(reading.opening + 1, 3, Places(Raised(reading.count)));
    return;
  }
  const std::size_t opening_at =  // 1-based, 0 when there is no opening character
      reading.opening == std::string_view::npos ? 0 : reading.opening + 1;
  // A name ended by a tab gets its first field after a blank in the tab's place; a field that is
  // only raised leaves the line's tabs alone, and so does a logged name that holds the tab itself
  // (the next download of that name must still find the line).
  if (FirstBlankOrTab(line) >= name_length) BlankTabAfterName(line);
  std::size_t insert_at;
  if (const std::size_t after_name = SkipAfterName(line);
      opening_at > 0 && (after_name == 0 || opening_at < after_name)) {
    // An opening character that starts no field stands before the description (a tab after the
    // name, then "(C)1994 ..."): the new field goes in front of it, where the next download
    // looks first, or every download would add another field.
    insert_at = opening_at;
  } else if (after_name > 0) {
    insert_at = after_name;
  } else {
    // The name alone: the field goes to column 14, where the lists' descriptions begin, and
    // after one blank when the name reaches that far.
    line.resize(std::max<std::size_t>(line.size() + 1, 13), ' ');
    insert_at = line.size() + 1;
  }
  std::string field;
  field.push_back(delimiters[0]);
  field.append(Places(Raised(reading.count)));
  field.push_back(delimiters[1]);
  Insert(field, line, static_cast<long>(insert_at), std::string::npos);
}

void INCREMENTENDOFLINE(Int16 column, std::string& line) {
  const EndFormReading reading = READENDFORM(line);
  std::size_t after_name = SkipAfterName(line);
  // The name alone counts as a full name area, so the field stays put from one increment to the
  // next once the filling blanks exist; a name of 14 characters or more counts as a first word
  // followed by its blank, so the next increment does not move the field.
  if (after_name == 0) after_name = std::max<std::size_t>(14, line.size() + 1);
  const long width =
      std::max<long>(0, static_cast<long>(column) + static_cast<long>(after_name) - 15);
  // A description longer than `width` stays whole, the field after it: a count is never worth
  // the end of a description (a size and a date before it, or a mistyped column, make many long).
  if (line.size() < static_cast<std::size_t>(width))
    line.resize(static_cast<std::size_t>(width), ' ');
  line.append(" :").append(Places(Raised(reading.count)));
}

std::string FormMismatch(std::string_view line, std::size_t name_length, Int16 where,
                         std::string_view delimiters) {
  Int16 style_found = 0;  // a style whose start form the entry holds
  for (Int16 style = 1; style <= 4 && style_found == 0; ++style) {
    const std::string_view pair = DelimitersOfStyle(style);
    if (FindStartForm(line, name_length, pair).found) style_found = style;
  }
  if (where > 0) {
    if (style_found == 0) return "";
    return "holds a start-form count (/S" + std::to_string(style_found) +
           "), but the count was put at column " + std::to_string(where);
  }
  if (FindStartForm(line, name_length, delimiters).found) return "";
  if (style_found != 0)
    return "holds its start-form count in another style (/S" + std::to_string(style_found) + ")";
  std::string_view text = line;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const EndFormReading end = FindEndForm(text);
  if (end.found && end.at >= name_length)
    return "keeps its count at the end of the line: convert it with tikflip first";
  return "";
}

}  // namespace tik
