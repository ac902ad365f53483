#include "tikflip/fix_line.h"

#include <cstring>
#include <utility>

#include "common/text/byte_scan.h"

namespace tik::tikflip {

namespace {

// Where the start-form field begins: column 14, 0-based.
constexpr std::size_t kFieldColumn = 13;
constexpr std::size_t kNone = std::string_view::npos;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsBlankOrDigit(char c) {
  return c == ' ' || IsDigit(c);
}

// Whether a start-form field in `open`, `close` begins at `at`: three places and the closing
// delimiter after the opening one.
bool FieldAt(std::string_view line, std::size_t at, char open, char close) {
  return at + 4 < line.size() && line[at] == open && line[at + 4] == close &&
         IsBlankOrDigit(line[at + 1]) && IsBlankOrDigit(line[at + 2]) && IsDigit(line[at + 3]);
}

// Every entry of every list passes here once: what the conversion needs of a line is found in
// one walk along it, and the new line is put together from pieces of the old one.
class Converter {
 public:
  Converter(std::string_view line, std::string_view delimiters)
      : line_(line), delimiters_(delimiters) {}

  bool AppendTo(std::string& out) {
    if (HoldsStartForm()) return false;
    const std::string_view text = WithoutEndForm();
    Compose(text, out);
    return true;
  }

 private:
  // Whether the line holds a start-form field as the counter finds it at column 0: one opening
  // delimiter with its field inside the name ends the name there; else the first opening
  // delimiter after the name's first blank or tab is the one looked at. Notes that blank or tab.
  bool HoldsStartForm() {
    const char open = delimiters_[0];
    const char close = delimiters_[1];
    // The name's end, its first blank or tab, and the opening delimiters: one in the name opens a
    // field only where three places and the closing one follow it; the first one after the name
    // is the only one looked at there.
    name_end_ = FindFirstOf3(line_, 0, ' ', '\t', '\t');
    for (std::size_t at = line_.find(open); at != kNone; at = line_.find(open, at + 1)) {
      if (FieldAt(line_, at, open, close)) return true;
      if (at > name_end_) return false;
    }
    return false;
  }

  // The line without its trailing blanks and, when it ends in one, without its end-form field
  // and the blanks in front of that; notes the field's count. A field with text behind it leaves
  // two pieces, joined in `joined_`.
  std::string_view WithoutEndForm() {
    std::size_t length = line_.size();
    while (length > 0 && line_[length - 1] == ' ') --length;
    const std::string_view text = line_.substr(0, length);
    std::size_t colon = kNone;
    if (length >= 4 && text[length - 4] == ':' && text[length - 3] != ':' &&
        text[length - 2] != ':' && text[length - 1] != ':') {
      // A field that ends the line, as every end-form list has them, holds the last colon.
      colon = length - 4;
    } else if (text.find(':') != kNone) {
      colon = text.rfind(':');
    }
    if (colon == kNone || colon < 1 || colon + 3 >= length || text[colon - 1] != ' ' ||
        !IsBlankOrDigit(text[colon + 1]) || !IsBlankOrDigit(text[colon + 2]) ||
        !IsDigit(text[colon + 3]))
      return text;
    // The places as the toolkit reads a number: blanks first, then digits, and nothing after.
    const char hundreds = text[colon + 1];
    const char tens = text[colon + 2];
    const int units = text[colon + 3] - '0';
    if (hundreds == ' ')
      count_ = tens == ' ' ? units : (tens - '0') * 10 + units;
    else
      count_ = tens == ' ' ? 0 : (hundreds - '0') * 100 + (tens - '0') * 10 + units;
    const std::size_t field = colon - 1;
    if (field + 5 < length) {
      joined_.assign(text.substr(0, field)).append(text.substr(field + 5));
      name_end_ = kNone;
      return joined_;
    }
    std::size_t kept = field;
    while (kept > 0 && text[kept - 1] == ' ') --kept;
    return text.substr(0, kept);
  }

  // Appends `text` with the field put in after its name.
  void Compose(std::string_view text, std::string& out) const {
    // The name's end: its first blank or tab; a tab there stands for a blank. A tab in the first
    // place ends no name, and the first blank is then looked for.
    std::size_t gap = name_end_;
    if (gap == kNone) {
      gap = 0;
      while (gap < text.size() && text[gap] != ' ' && text[gap] != '\t') ++gap;
    }
    if (gap >= text.size()) gap = kNone;
    const bool tab = gap != kNone && gap > 0 && text[gap] == '\t';
    std::size_t blank = gap;
    if (gap == 0 && text[0] == '\t') blank = text.find(' ');

    const std::size_t field_size = 3 + delimiters_.size();

    // The new line: the text up to where the field goes, blanks up to column 13, the field,
    // and the rest of the text (less one blank that would follow the field directly).
    std::size_t head;
    std::size_t fill;
    std::size_t tail_from;
    if (blank == kNone) {
      head = text.size();
      fill = text.size() + 1 > kFieldColumn ? 1 : kFieldColumn - text.size();
      tail_from = text.size();
    } else if (blank >= kFieldColumn) {
      // A first word of 13 characters or more: the field follows its blank, where tiklog will
      // look for it.
      head = blank + 1;
      fill = 0;
      tail_from = head;
    } else {
      // The description starts after the blanks that follow the name, but no later than column
      // 14; a blank right after the field (the description began further on) goes.
      std::size_t at = blank + 1;
      while (at < kFieldColumn && at < text.size() && text[at] == ' ') ++at;
      head = at;
      fill = kFieldColumn - at;
      tail_from = at < text.size() && text[at] == ' ' ? at + 1 : at;
    }
    const std::size_t start = out.size();
    const std::size_t tail = text.size() - tail_from;
    out.resize(start + head + fill + field_size + tail);
    char* to = out.data() + start;
    // Most names are short: their bytes go in one move of a fixed size, the fill and the field
    // then written over what it took beyond the name.
    if (head <= 16 && text.size() >= 16 && out.size() - start >= 16)
      std::memcpy(to, text.data(), 16);
    else
      std::memcpy(to, text.data(), head);
    if (tab) to[gap] = ' ';
    to += head;
    std::memset(to, ' ', fill);
    to += fill;
    // The opening delimiter, the count in three places, the closing delimiter.
    *to++ = delimiters_[0];
    *to++ = count_ >= 100 ? static_cast<char>('0' + count_ / 100) : ' ';
    *to++ = count_ >= 10 ? static_cast<char>('0' + count_ / 10 % 10) : ' ';
    *to++ = static_cast<char>('0' + count_ % 10);
    for (std::size_t i = 1; i < delimiters_.size(); ++i) *to++ = delimiters_[i];
    std::memcpy(to, text.data() + tail_from, tail);
  }

  std::string_view line_;
  std::string_view delimiters_;
  std::size_t name_end_ = kNone;  // the line's first blank or tab, or its end; kNone: look again
  int count_ = 0;
  std::string joined_;
};

}  // namespace

bool AppendFixedLine(std::string_view line, std::string_view delimiters, std::string& out) {
  return Converter(line, delimiters).AppendTo(out);
}

bool FIXLINE(std::string& line, std::string_view delimiters) {
  std::string fixed;
  fixed.reserve(line.size() + 16);
  if (!AppendFixedLine(line, delimiters, fixed)) return false;
  line = std::move(fixed);
  return true;
}

}  // namespace tik::tikflip
