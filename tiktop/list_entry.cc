#include "tiktop/list_entry.h"

#include "common/toolkit.h"
#include "tikflip/fix_line.h"

namespace tik::tiktop {

namespace {

bool IsBlankOrDigit(char c) {
  return IsBlank(c) || IsDigit(c);
}

bool IsSpaceOrControl(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

// Whether `line` holds a field's three places from 1-based `pos` on.
bool HasPlaces(std::string_view line, std::size_t pos) {
  return IsBlankOrDigit(At(line, pos)) && IsBlankOrDigit(At(line, pos + 1)) &&
         IsDigit(At(line, pos + 2));
}

// The count of a start-form field's three places (blanks or digits, a digit last): the blanks go
// first, as the counter reads them, so the digits left make the number. Read in place: most
// entries of a list have a field, and a big board has millions.
Int16 StartFormCount(std::string_view places) {
  Int16 count = 0;
  for (char c : places)
    if (c != ' ') count = static_cast<Int16>(count * 10 + (c - '0'));
  return count;
}

// Where the end-form field's colon is in `text` (trailing blanks already off): at the last colon.
// A field standing at the very end is found without a search from the end of the line, and a
// line without any colon at all with one quick search forward.
std::size_t LastColon(std::string_view text) {
  if (text.size() >= 4 && text[text.size() - 4] == ':' &&
      text.find(':', text.size() - 3) == std::string_view::npos)
    return text.size() - 4;
  if (text.find(':') == std::string_view::npos) return std::string_view::npos;
  return text.rfind(':');
}

}  // namespace

std::string EntryReading::Description() const {
  std::string text;
  text.reserve(before_field.size() + after_field.size());
  text.append(before_field).append(after_field);
  std::size_t first = 0;
  while (first < text.size() && IsSpaceOrControl(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && IsSpaceOrControl(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::optional<EntryReading> ReadListEntry(std::string_view line, std::string_view delimiters) {
  if (!tikflip::IsFileEntry(line)) return std::nullopt;
  std::size_t name_end = 0;
  while (name_end < line.size() && !IsSpaceOrControl(line[name_end])) ++name_end;
  EntryReading entry;
  entry.name = line.substr(0, name_end);

  // The start form: the first opening delimiter after the name, with three places and the
  // closing delimiter behind it.
  const std::size_t opening = line.find(delimiters[0], name_end);
  if (opening != std::string_view::npos) {
    const std::size_t at = opening + 1;  // 1-based
    if (At(line, at + 4) == delimiters[1] && HasPlaces(line, at + 1)) {
      entry.count = StartFormCount(line.substr(at, 3));
      entry.before_field = line.substr(name_end, opening - name_end);
      entry.after_field = line.substr(opening + 5);
      return entry;
    }
  }

  // The end form: " :" and three places at the last colon of the line, trailing blanks aside.
  std::string_view text = line;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::size_t colon = LastColon(text);
  if (colon == std::string_view::npos || colon < name_end + 1 || text[colon - 1] != ' ' ||
      !HasPlaces(text, colon + 2))
    return std::nullopt;
  // The field's own places; a blank between two digits reads 0, as the converter reads it.
  entry.count = STR_TO_INT(text.substr(colon + 1, 3));
  entry.before_field = text.substr(name_end, colon - 1 - name_end);
  entry.after_field = text.substr(colon + 4);
  return entry;
}

}  // namespace tik::tiktop
