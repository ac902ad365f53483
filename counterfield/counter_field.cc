#include "counterfield/counter_field.h"

#include "common/text/toolkit.h"

namespace tik {

namespace {

// The 1-based position of the colon of `text`'s end-form field; 0 when there is no such field.
std::size_t EndFormColon(std::string_view text) {
  // A field that ends the line, as every end-form list has them, holds the last colon: no
  // search of the line is needed for it.
  const std::size_t size = text.size();
  const bool field_last = size >= 4 && text[size - 4] == ':' && text[size - 3] != ':' &&
                          text[size - 2] != ':' && text[size - 1] != ':';
  const std::size_t colon = field_last ? size - 3 : LASTPOS(':', text);
  return colon >= 2 && At(text, colon - 1) == ' ' && HasPlaces(text, colon + 1) ? colon : 0;
}

}  // namespace

std::string_view DelimitersOfStyle(Int16 style) {
  static constexpr std::string_view kPairs[] = {"<>", "()", "{}", "::"};
  return style >= 1 && style <= 4 ? kPairs[style - 1] : std::string_view();
}

EndFormReading FindEndForm(std::string_view text) {
  EndFormReading reading;
  if (const std::size_t colon = EndFormColon(text); colon > 0) {
    reading.found = true;
    // The field's own three places, even when text follows them, read as the toolkit reads a
    // number (`STR_TO_INT`): blanks first, then digits, and nothing after them, else 0. Read in
    // place: every entry of an unconverted board passes here.
    const char hundreds = text[colon];
    const char tens = text[colon + 1];
    const int units = text[colon + 2] - '0';
    if (hundreds == ' ')
      reading.count = static_cast<Int16>(tens == ' ' ? units : (tens - '0') * 10 + units);
    else if (tens != ' ')
      reading.count = static_cast<Int16>((hundreds - '0') * 100 + (tens - '0') * 10 + units);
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
