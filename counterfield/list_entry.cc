#include "counterfield/list_entry.h"

#include "counterfield/counter_field.h"
#include "counterfield/list_entry_inline.h"

namespace tik {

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
  const char next = line[length];
  if (EndsName(next)) return true;
  // The opening delimiter ends the name only where a field's places follow it: a download of
  // FOO must not raise FOO(1).ZIP under the parentheses.
  return next == opening && HasPlaces(line, length + 2);
}

bool HoldsStartForm(std::string_view line, std::string_view delimiters) {
  std::size_t name_end = 0;
  while (name_end < line.size() && line[name_end] != ' ' && line[name_end] != '\t' &&
         !(line[name_end] == delimiters[0] && FindStartForm(line, name_end, delimiters).found))
    ++name_end;
  return FindStartForm(line, name_end, delimiters).found;
}

void BlankTabAfterName(std::string& line) {
  // A tab in the first place ends no name: such a line keeps it, as it always did.
  const std::size_t at = FirstBlankOrTab(line);
  if (at != std::string::npos && at > 0 && line[at] == '\t') line[at] = ' ';
}

std::string FirstCharactersOf(std::string_view filename) {
  std::string first;
  if (filename.empty() || filename[0] == ' ') return first;
  first.push_back(filename[0]);
  if (filename[0] >= 'A' && filename[0] <= 'Z')
    first.push_back(static_cast<char>(filename[0] - 'A' + 'a'));
  return first;
}

std::string EntryReading::Description() const {
  std::string text;
  text.reserve(before_field.size() + after_field.size());
  text.append(before_field).append(after_field);
  std::size_t first = 0;
  while (first < text.size() && EndsName(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && EndsName(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::optional<EntryReading> ReadListEntry(std::string_view line, std::string_view delimiters) {
  EntryReading entry;
  if (!ReadListEntryInto(line, delimiters, entry)) return std::nullopt;
  return entry;
}

}  // namespace tik
