#include "counterfield/list_entry.h"

#include <experimental/simd>

#include "counterfield/counter_field.h"

namespace tik {

namespace {

using Bytes = std::experimental::fixed_size_simd<unsigned char, 16>;
constexpr std::size_t kWidth = Bytes::size();

Bytes BytesAt(std::string_view line, std::size_t at) {
  return Bytes(reinterpret_cast<const unsigned char*>(line.data()) + at,
               std::experimental::element_aligned);
}

// The first byte of `line` at or after `from` that is 32 or below (`below`) or above 32; the
// line's size when there is none. Sixteen at a time where the line holds them: a name and the
// blanks after it mostly fit in one such look.
template <bool below>
[[gnu::always_inline]] inline std::size_t FindBy32(std::string_view line, std::size_t from) {
  const std::size_t size = line.size();
  for (; from + kWidth <= size; from += kWidth) {
    const Bytes bytes = BytesAt(line, from);
    const auto hits = below ? bytes <= Bytes(32) : bytes > Bytes(32);
    if (std::experimental::any_of(hits))
      return from + static_cast<std::size_t>(std::experimental::find_first_set(hits));
  }
  for (; from < size; ++from)
    if ((static_cast<unsigned char>(line[from]) <= 32) == below) return from;
  return size;
}

// Whether the three bytes at `places` are a field's places: a blank or a digit, a blank or a
// digit, then a digit.
bool ArePlaces(const char* places) {
  const auto digit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
  return (places[0] == ' ' || digit(places[0])) && (places[1] == ' ' || digit(places[1])) &&
         digit(places[2]);
}

// The count in a start-form field's places: the blanks among them go, the digits left make the
// number.
Int16 PlacesCount(const char* places) {
  int count = places[0] == ' ' ? 0 : places[0] - '0';
  if (places[1] != ' ') count = count * 10 + (places[1] - '0');
  return static_cast<Int16>(count * 10 + (places[2] - '0'));
}

// The count in an end-form field's places, read as the toolkit reads a number: blanks first,
// then digits, and nothing after them, else 0.
Int16 EndPlacesCount(const char* places) {
  const int units = places[2] - '0';
  if (places[0] == ' ')
    return static_cast<Int16>(places[1] == ' ' ? units : (places[1] - '0') * 10 + units);
  if (places[1] == ' ') return 0;
  return static_cast<Int16>((places[0] - '0') * 100 + (places[1] - '0') * 10 + units);
}

// What lies behind an entry's name from a place on: the first opening delimiter (the line's
// size when there is none), and whether a colon may (false only when none does).
struct BehindName {
  std::size_t opening;
  bool colon;
};

BehindName LookBehindName(std::string_view line, std::size_t from, char opening) {
  const std::size_t size = line.size();
  if (size < kWidth) {
    bool colon = false;
    for (std::size_t i = from; i < size; ++i) {
      if (line[i] == opening) return {i, true};
      colon = colon || line[i] == ':';
    }
    return {size, colon};
  }
  const Bytes openings(static_cast<unsigned char>(opening));
  const Bytes colons(static_cast<unsigned char>(':'));
  Bytes::mask_type colon(false);
  std::size_t pos = from;
  for (; pos + kWidth <= size; pos += kWidth) {
    const Bytes bytes = BytesAt(line, pos);
    colon = colon || bytes == colons;
    const auto found = bytes == openings;
    if (std::experimental::any_of(found))
      return {pos + static_cast<std::size_t>(std::experimental::find_first_set(found)), true};
  }
  if (pos < size) {
    // The last bytes, in the sixteen that end the line. Those in front of `pos` were looked at,
    // or lie in front of `from` (the name, where an opening delimiter does not count, and the
    // blanks after it; a colon in the name only costs the end form's own look).
    const std::size_t last = size - kWidth;
    const Bytes bytes = BytesAt(line, last);
    const Bytes place([](auto i) { return static_cast<unsigned char>(i); });
    colon = colon || bytes == colons;
    const auto found = bytes == openings && place >= Bytes(static_cast<unsigned char>(pos - last));
    if (std::experimental::any_of(found))
      return {last + static_cast<std::size_t>(std::experimental::find_first_set(found)), true};
  }
  return {size, std::experimental::any_of(colon)};
}

}  // namespace

std::size_t EntryNameLength(std::string_view line) {
  // Every entry of every list a bulletin ranks passes here.
  return FindBy32<true>(line, 0);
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
  const std::size_t at = line.find_first_of(" \t");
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
  if (!IsFileEntry(line)) return std::nullopt;
  const char* const data = line.data();
  const std::size_t size = line.size();
  const std::size_t name_end = FindBy32<true>(line, 0);
  const char opening = delimiters[0];

  // The counter's field is at the first opening delimiter behind the name. In a converted list
  // it stands right after the blanks and tab that follow the name: looked at there first, and
  // the rest of the line searched only when it is not there, in the same pass as for a colon.
  std::size_t at = name_end;
  if (!EndsName(opening)) {
    // Mostly a single blank or tab: the byte after it is looked at alone.
    if (at + 1 < size && !EndsName(data[at + 1]))
      ++at;
    else
      at = FindBy32<false>(line, at);
  }
  // Whether a colon may stand behind the name; none there means no end-form field either (a
  // colon in the name never has the blank in front of it that a field needs).
  bool colon = at < size;
  if (at < size && data[at] != opening) {
    const BehindName behind = LookBehindName(line, at, opening);
    at = behind.opening;
    colon = behind.colon;
  }
  if (at < size) {
    if (at + kFieldSize <= size) {
      if (data[at + 4] == delimiters[1] && ArePlaces(data + at + 1)) {
        EntryReading entry;
        entry.name = std::string_view(data, name_end);
        entry.count = PlacesCount(data + at + 1);
        entry.before_field = std::string_view(data + name_end, at - name_end);
        entry.after_field = std::string_view(data + at + kFieldSize, size - at - kFieldSize);
        return entry;
      }
    } else if (const StartFormReading start = FindStartForm(line, at, delimiters); start.found) {
      // A closing delimiter past the line's end: the general reading, whatever it makes of it.
      EntryReading entry;
      entry.name = line.substr(0, name_end);
      entry.count = start.count;
      entry.before_field = line.substr(name_end, start.opening - name_end);
      entry.after_field = line.substr(start.opening + kFieldSize);
      return entry;
    }
  }
  if (!colon) return std::nullopt;

  std::size_t text_end = size;
  while (text_end > 0 && data[text_end - 1] == ' ') --text_end;
  const std::string_view text(data, text_end);
  // Every end-form list has its fields end the line: such a field is read in place, as
  // `FindEndForm` reads it; any other line is left to it.
  EndFormReading end;
  if (text_end >= kFieldSize && data[text_end - 4] == ':' && data[text_end - 5] == ' ' &&
      ArePlaces(data + text_end - 3)) {
    end.found = true;
    end.count = EndPlacesCount(data + text_end - 3);
    end.at = text_end - kFieldSize;
  } else {
    end = FindEndForm(text);
  }
  if (!end.found || end.at < name_end) return std::nullopt;
  EntryReading entry;
  entry.name = std::string_view(data, name_end);
  entry.count = end.count;
  entry.before_field = std::string_view(data + name_end, end.at - name_end);
  entry.after_field = text.substr(end.at + kFieldSize);
  return entry;
}

}  // namespace tik
