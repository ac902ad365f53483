#include "tikflip/fix_line.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <experimental/simd>
#include <utility>

#include "common/dos/text_file.h"
#include "common/dos/text_lines.h"
#include "counterfield/list_entry.h"

namespace tik::tikflip {

namespace {

// Where the start-form field begins: column 14, 0-based.
constexpr std::size_t kFieldColumn = 13;
constexpr std::size_t kNone = std::string_view::npos;

// Every entry of every list passes here once: its bytes are looked through a vector at a time,
// and the new line is put together in pieces of fixed size. Both may run past the line's end
// into the padding behind it (`kLinePad`), and past the new line's end into the room the writer
// gives (`kConvertRoom`); what lies there is never taken.
using Bytes = std::experimental::fixed_size_simd<unsigned char, 16>;
constexpr std::size_t kWidth = Bytes::size();
static_assert(kLinePad >= kWidth);

Bytes Load(const char* at) {
  return Bytes(reinterpret_cast<const unsigned char*>(at), std::experimental::element_aligned);
}

Bytes Splat(char c) {
  return Bytes(static_cast<unsigned char>(c));
}

// The first blank or tab in [0, size) of the padded `text`, or `size`.
[[gnu::always_inline]] inline std::size_t FindBlankOrTab(const char* text, std::size_t size) {
  const Bytes blank = Splat(' ');
  const Bytes tab = Splat('\t');
  for (std::size_t from = 0; from < size; from += kWidth) {
    const Bytes bytes = Load(text + from);
    const auto hits = bytes == blank || bytes == tab;
    if (std::experimental::any_of(hits))
      return std::min(size,
                      from + static_cast<std::size_t>(std::experimental::find_first_set(hits)));
  }
  return size;
}

// `size` less the blanks that end [0, size) of `text`: sixteen at a time where the line holds
// them (an end-form field mostly follows a column of blanks).
[[gnu::always_inline]] inline std::size_t WithoutBlanksBehind(const char* text, std::size_t size) {
  const Bytes blank = Splat(' ');
  while (size >= kWidth) {
    const auto other = Load(text + size - kWidth) != blank;
    if (std::experimental::any_of(other))
      return size - kWidth + 1 + static_cast<std::size_t>(std::experimental::find_last_set(other));
    size -= kWidth;
  }
  while (size > 0 && text[size - 1] == ' ') --size;
  return size;
}

// Sixteen bytes from `from` to `to`, in one move.
void Copy16(char* to, const char* from) {
  std::memcpy(to, from, 16);
}

// 32 bytes from `from` to `to`, in one move.
void Copy32(char* to, const char* from) {
  std::memcpy(to, from, 32);
}

// The places of an entry without an end-form count.
constexpr char kNoCount[3] = {' ', ' ', '0'};

constexpr char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                              ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsBlankOrDigit(char c) {
  return c == ' ' || IsDigit(c);
}

// 1 for a place that may stand in a field's hundreds or tens, else 0.
[[gnu::always_inline]] inline unsigned BlankOrDigit(char c) {
  return static_cast<unsigned>(c == ' ') | static_cast<unsigned>(IsDigit(c));
}

// The last colon in [0, length) of the line `marks` shows, or `kNone`. Lines of up to two
// words of places, nearly all, are looked at whole, the later word first.
[[gnu::always_inline]] inline std::size_t LastColon(const LineMarks& marks, std::size_t length) {
  if (length > 2 * kMarksFrom) {
    const std::size_t last = LastMark(marks.seconds, marks.at, marks.at + length);
    return last == kNoMark ? kNone : last - marks.at;
  }
  const std::size_t low = std::min(length, kMarksFrom);
  const std::uint64_t first = MarksFrom(marks.seconds, marks.at) & LowBitsBelow64(low);
  const std::uint64_t second =
      MarksFrom(marks.seconds, marks.at + kMarksFrom) & LowBitsBelow64(length - low);
  const std::uint64_t bits = second != 0 ? second : first;
  const std::size_t base = second != 0 ? kMarksFrom : 0;
  if (bits == 0) return kNone;
  return base + 63 - static_cast<std::size_t>(std::countl_zero(bits));
}

// Whether a start-form field in `open`, `close` begins at `at`: three places and the closing
// delimiter after the opening one. `line` has `kLinePad` readable bytes behind it: the five
// places are all looked at, and the answer taken once (whether an entry holds a field is the
// list's own mix, which no guess follows).
[[gnu::always_inline]] inline bool FieldAt(std::string_view line, std::size_t at, char open,
                                           char close) {
  const char* const places = line.data() + at;
  return (static_cast<unsigned>(at + 4 < line.size()) & static_cast<unsigned>(places[0] == open) &
          static_cast<unsigned>(places[4] == close) & BlankOrDigit(places[1]) &
          BlankOrDigit(places[2]) & static_cast<unsigned>(IsDigit(places[3]))) != 0;
}

// `line` with `kLinePad` bytes behind it, in `padded`.
std::string_view Padded(std::string_view line, std::string& padded) {
  padded.assign(line).append(kLinePad, '\0');
  return std::string_view(padded.data(), line.size());
}

}  // namespace

ListConversion::ListConversion(std::string_view delimiters)
    : open_(delimiters[0]), close_(delimiters[1]) {}

bool ListConversion::HoldsStartForm(std::string_view line, const LineMarks& marks) {
  // As the counter finds it at column 0: one opening delimiter with its field inside the name
  // ends the name there; else the first opening delimiter after the name's first blank or tab is
  // the one looked at.
  const std::size_t size = line.size();
  name_end_ = FindBlankOrTab(line.data(), size);
  // A converted entry has its field right after the name's blank: whatever opening delimiters
  // the name holds, the answer is yes.
  if (FieldAt(line, name_end_ + 1, open_, close_)) return true;
  // An entry in the end form mostly holds no opening delimiter at all: the first two words of
  // places are looked at together, whatever the entry's length.
  if (size <= 2 * kMarksFrom) {
    const std::size_t low = std::min(size, kMarksFrom);
    const std::uint64_t any =
        (MarksFrom(marks.firsts, marks.at) & LowBitsBelow64(low)) |
        (MarksFrom(marks.firsts, marks.at + kMarksFrom) & LowBitsBelow64(size - low));
    if (any == 0) return false;
  }
  for (std::size_t piece = 0; piece < size; piece += kMarksFrom) {
    std::uint64_t opens = MarksFrom(marks.firsts, marks.at + piece) & LowBits(size - piece);
    while (opens != 0) {
      const std::size_t at = piece + static_cast<std::size_t>(std::countr_zero(opens));
      opens &= opens - 1;
      if (FieldAt(line, at, open_, close_)) return true;
      if (at > name_end_) return false;
    }
  }
  return false;
}

bool ListConversion::Changes(std::string_view line, const LineMarks& marks) {
  // Comment and continuation lines begin with a blank or "-", and empty lines are no entries.
  if (!IsFileEntry(line)) return false;
  if (!HoldsStartForm(line, marks)) return true;
  ++left_;
  return false;
}

bool ListConversion::Changes(std::string_view line) {
  const std::size_t words = MarkWords(line.size());
  marked_.resize(3 * words);
  MarkText(line.data(), line.size(), open_, ':',
           MarkOut{marked_.data(), marked_.data() + words, marked_.data() + 2 * words});
  own_marks_ = LineMarks{marked_.data() + words, marked_.data() + 2 * words, 0};
  return Changes(line, own_marks_);
}

char* ListConversion::Write(std::string_view line, char* out) {
  return Write(line, own_marks_, out);
}

[[gnu::always_inline]] inline char* ListConversion::Compose(std::string_view text,
                                                            std::size_t name_end,
                                                            const char* places, char* out) const {
  // The name's end: its first blank or tab; a tab there stands for a blank. A tab in the first
  // place ends no name, and the first blank is then looked for.
  std::size_t gap = name_end;
  if (gap == kNone) gap = FindBlankOrTab(text.data(), text.size());
  if (gap >= text.size()) gap = kNone;
  const bool tab = gap != kNone && gap > 0 && text[gap] == '\t';
  std::size_t blank = gap;
  if (gap == 0 && text[0] == '\t') blank = text.find(' ');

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
  // Most names are short and most fills are: each goes in one move of a fixed size, the next
  // piece written over what it took beyond its own bytes.
  char* to = out;
  if (head <= 16)
    Copy16(to, text.data());
  else
    std::memcpy(to, text.data(), head);
  if (tab) to[gap] = ' ';
  to += head;
  // The fill is at most 13 blanks: it stops at the field's column.
  static_assert(kFieldColumn <= sizeof kBlanks);
  Copy16(to, kBlanks);
  to += fill;
  // The opening delimiter, the count in three places, the closing delimiter.
  to[0] = open_;
  to[1] = places[0];
  to[2] = places[1];
  to[3] = places[2];
  to[4] = close_;
  to += 5;
  // The description: most fit in the first two moves, made whatever its length.
  const std::size_t tail = text.size() - tail_from;
  const char* from = text.data() + tail_from;
  Copy32(to, from);
  Copy32(to + 32, from + 32);
  for (std::size_t at = 64; at < tail; at += 32) Copy32(to + at, from + at);
  return to + tail;
}

char* ListConversion::Write(std::string_view line, const LineMarks& marks, char* out) {
  // The line without its trailing blanks and, when it ends in one, without its end-form field
  // and the blanks in front of that. A field with text behind it leaves two pieces, joined.
  const char* data = line.data();
  std::size_t length = line.size();
  length = WithoutBlanksBehind(data, length);
  const std::size_t colon = LastColon(marks, length);
  if (colon == kNone || colon < 1 || colon + 3 >= length || data[colon - 1] != ' ' ||
      !IsBlankOrDigit(data[colon + 1]) || !IsBlankOrDigit(data[colon + 2]) ||
      !IsDigit(data[colon + 3]))
    return Compose(std::string_view(data, length), name_end_, kNoCount, out);
  // The places as the toolkit reads a number: blanks first, then digits, and nothing after
  // (else 0); written back right-justified, without leading zeros.
  char places[3] = {kNoCount[0], kNoCount[1], kNoCount[2]};
  char hundreds = data[colon + 1];
  char tens = data[colon + 2];
  if (hundreds == ' ' || tens != ' ') {
    if (hundreds == '0') hundreds = ' ';
    if (hundreds == ' ' && tens == '0') tens = ' ';
    places[0] = hundreds;
    places[1] = tens;
    places[2] = data[colon + 3];
  }
  const std::size_t field = colon - 1;
  if (field + 5 < length) {
    joined_.assign(data, field).append(data + field + 5, length - field - 5);
    const std::size_t joined = joined_.size();
    joined_.append(kLinePad, '\0');
    return Compose(std::string_view(joined_.data(), joined), kNone, places, out);
  }
  const std::size_t kept = WithoutBlanksBehind(data, field);
  return Compose(std::string_view(data, kept), name_end_, places, out);
}

[[gnu::flatten]] void ListConversion::CopyLines(TextReader& reader, TextWriter& writer) {
  reader.CopyLinesTo(writer, *this);
}

bool ListConversion::AppendTo(std::string_view line, std::string& out) {
  std::string padded;
  const std::string_view view = Padded(line, padded);
  if (!Changes(view)) return false;
  const std::size_t start = out.size();
  out.resize(start + line.size() + kConvertRoom);
  char* const end = Write(view, out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return true;
}

bool FIXLINE(std::string& line, std::string_view delimiters) {
  ListConversion conversion(delimiters);
  std::string fixed;
  if (!conversion.AppendTo(line, fixed)) return false;
  line = std::move(fixed);
  return true;
}

}  // namespace tik::tikflip
