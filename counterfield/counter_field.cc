#include "counterfield/counter_field.h"

#include <algorithm>

#include "common/text/toolkit.h"

namespace tik {

namespace {

bool IsBlankOrDigit(char c) {
  return IsBlank(c) || IsDigit(c);
}

// The field's three places, from the count.
std::string Places(Int16 count) {
  return NumberToText(count, 3);
}

Int16 Raised(Int16 count) {
  return count < kMaxCount ? static_cast<Int16>(count + 1) : kMaxCount;
}

}  // namespace

bool HasPlaces(std::string_view line, std::size_t pos) {
  return IsBlankOrDigit(At(line, pos)) && IsBlankOrDigit(At(line, pos + 1)) &&
         IsDigit(At(line, pos + 2));
}

Int16 StartFormCount(std::string_view places) {
  // Read in place: every entry of a converted list has a field, and a big board has millions.
  Int16 count = 0;
  for (char c : places)
    if (c != ' ') count = static_cast<Int16>(count * 10 + (c - '0'));
  return count;
}

std::size_t EndFormColon(std::string_view text) {
  // A field that ends the line, as every end-form list has them, holds the last colon: no
  // search of the line is needed for it.
  const std::size_t size = text.size();
  const bool field_last = size >= 4 && text[size - 4] == ':' &&
                          text.substr(size - 3).find(':') == std::string_view::npos;
  const std::size_t colon = field_last ? size - 3 : LASTPOS(':', text);
  return colon >= 2 && At(text, colon - 1) == ' ' && HasPlaces(text, colon + 1) ? colon : 0;
}

std::string_view DelimitersOfStyle(Int16 style) {
  static constexpr std::string_view kPairs[] = {"<>", "()", "{}", "::"};
  return style >= 1 && style <= 4 ? kPairs[style - 1] : std::string_view();
}

std::size_t SkipAfterName(std::string_view line) {
  std::size_t i = Pos(" ", line);
  if (i == 0) return 0;
  while (At(line, i) == ' ' && i < 14) ++i;
  return i;
}

bool BelongsToFile(std::string_view filename, std::string_view line, char opening) {
  const std::size_t length = filename.size();
  if (length == 0 || line.size() < length) return false;
  // Every line of a list passes here on every download: compare in place, mostly ending at the
  // first character.
  for (std::size_t i = 0; i < length; ++i) {
    char c = line[i];
    if (c == ' ') return false;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != filename[i]) return false;
  }
  if (line.size() == length) return true;
  char next = line[length];
  if (static_cast<unsigned char>(next) <= 32) return true;
  // The opening delimiter ends the name only where a field's places follow it: a download of
  // FOO must not raise FOO(1).ZIP under the parentheses.
  return next == opening && HasPlaces(line, length + 2);
}

std::string FirstCharactersOf(std::string_view filename) {
  std::string first;
  if (filename.empty() || filename[0] == ' ') return first;
  first.push_back(filename[0]);
  if (filename[0] >= 'A' && filename[0] <= 'Z')
    first.push_back(static_cast<char>(filename[0] - 'A' + 'a'));
  return first;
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
  const char opening = delimiters[0];
  const char closing = delimiters[1];
  // The field is sought after the name, so a name holding the opening character (FOO(1).ZIP
  // with parentheses) does not hide it.
  const std::size_t found = line.find(opening, std::min(name_length, line.size()));
  const std::size_t opening_at = found == std::string::npos ? 0 : found + 1;
  Int16 count = 0;
  std::size_t insert_at;
  if (opening_at > 0 && At(line, opening_at + 4) == closing && HasPlaces(line, opening_at + 1)) {
    count = StartFormCount(std::string_view(line).substr(opening_at, 3));
    Delete(line, static_cast<long>(opening_at), 5);
    insert_at = opening_at;
  } else if (const std::size_t after_name = SkipAfterName(line);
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
  field.push_back(opening);
  field.append(Places(Raised(count)));
  field.push_back(closing);
  Insert(field, line, static_cast<long>(insert_at), std::string::npos);
}

EndFormReading READENDFORM(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  EndFormReading reading;
  if (const std::size_t colon = EndFormColon(line); colon > 0) {
    reading.found = true;
    // The field's own three places, even when text follows them.
    reading.count = STR_TO_INT(std::string_view(line).substr(colon, 3));
    Delete(line, static_cast<long>(colon) - 1, 5);
  }
  return reading;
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

}  // namespace tik
