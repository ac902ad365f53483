#include "tiktop/list_entry.h"

#include "common/text/toolkit.h"
#include "counterfield/counter_field.h"
#include "tikflip/fix_line.h"

namespace tik::tiktop {

namespace {

bool IsSpaceOrControl(char c) {
  return static_cast<unsigned char>(c) <= 32;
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
  const std::size_t colon = EndFormColon(text);  // 1-based
  if (colon == 0 || colon < name_end + 2) return std::nullopt;
  // The field's own places; a blank between two digits reads 0, as the converter reads it.
  entry.count = STR_TO_INT(text.substr(colon, 3));
  entry.before_field = text.substr(name_end, colon - 2 - name_end);
  entry.after_field = text.substr(colon + 3);
  return entry;
}

}  // namespace tik::tiktop
