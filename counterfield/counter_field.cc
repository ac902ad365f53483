#include "counterfield/counter_field.h"

#include "common/text/toolkit.h"

namespace tik {

namespace {

bool IsBlankOrDigit(char c) {
  return IsBlank(c) || IsDigit(c);
}

// The count of a start-form field's three places, read in place: every entry of a converted
// list has a field, and a big board has millions.
Int16 StartFormCount(std::string_view places) {
  Int16 count = 0;
  for (char c : places)
    if (c != ' ') count = static_cast<Int16>(count * 10 + (c - '0'));
  return count;
}

// The 1-based position of the colon of `text`'s end-form field; 0 when there is no such field.
std::size_t EndFormColon(std::string_view text) {
  // A field that ends the line, as every end-form list has them, holds the last colon: no
  // search of the line is needed for it.
  const std::size_t size = text.size();
  const bool field_last = size >= 4 && text[size - 4] == ':' &&
                          text.substr(size - 3).find(':') == std::string_view::npos;
  const std::size_t colon = field_last ? size - 3 : LASTPOS(':', text);
  return colon >= 2 && At(text, colon - 1) == ' ' && HasPlaces(text, colon + 1) ? colon : 0;
}

}  // namespace

std::string_view DelimitersOfStyle(Int16 style) {
  static constexpr std::string_view kPairs[] = {"<>", "()", "{}", "::"};
  return style >= 1 && style <= 4 ? kPairs[style - 1] : std::string_view();
}

bool HasPlaces(std::string_view line, std::size_t pos) {
  return IsBlankOrDigit(At(line, pos)) && IsBlankOrDigit(At(line, pos + 1)) &&
         IsDigit(At(line, pos + 2));
}

StartFormReading FindStartForm(std::string_view line, std::size_t from,
                               std::string_view delimiters) {
  StartFormReading reading;
  reading.opening = line.find(delimiters[0], from);
  if (reading.opening == std::string_view::npos) return reading;
  const std::size_t places = reading.opening + 2;  // 1-based
  if (At(line, places + 3) != delimiters[1] || !HasPlaces(line, places)) return reading;
  reading.found = true;
  reading.count = StartFormCount(line.substr(reading.opening + 1, 3));
  return reading;
}

EndFormReading FindEndForm(std::string_view text) {
  EndFormReading reading;
  if (const std::size_t colon = EndFormColon(text); colon > 0) {
    reading.found = true;
    // The field's own three places, even when text follows them.
    reading.count = STR_TO_INT(text.substr(colon, 3));
    reading.at = colon - 2;
  }
  return reading;
}

EndFormReading READENDFORM(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  const EndFormReading reading = FindEndForm(line);
  if (reading.found) line.erase(reading.at, kFieldSize);
  return reading;
}

}  // namespace tik
