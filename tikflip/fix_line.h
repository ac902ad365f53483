// Moving a FILES.BBS entry's end-form count into the start form at columns 14 to 18:
//   FOO.ZIP  Short text :123   becomes   FOO.ZIP      <123>Short text
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text/byte_marks.h"

namespace tik {
class TextReader;
class TextWriter;
}  // namespace tik

namespace tik::tikflip {

// Converts the file entry `line` in place: an end-form count found at its end is taken
// out (with the blanks in front of it) and put, unchanged, between `delimiters` after the file
// name; an entry without one gets the count 0. A name of up to 12 characters is followed by
// blanks up to column 13 and the field at 14; a longer first word by one blank and the field.
// A name ended by a tab gets a blank in its place first. An entry that already holds a start-form
// field in `delimiters` (`HoldsStartForm`) is left as it is, byte for byte, and false returned;
// so is a line that is no file entry. The conversion of a list (`ListConversion`), one line.
bool FIXLINE(std::string& line, std::string_view delimiters);

// The conversion of every line of one list: file entries as `FIXLINE` converts them, every other
// line (empty, or beginning with a blank or "-") as it stands. Counts the entries it leaves as
// they are because they hold a start-form field already.
class ListConversion {
 public:
  // `delimiters`: the start form's pair, two characters.
  explicit ListConversion(std::string_view delimiters);

  // Copies the lines from `reader` to `writer`, converted, as `TextReader::CopyLinesTo` does:
  // it stops in front of the first line the read buffer does not hold whole with an LF after it
  // (and at the end of the text), which the caller takes on its own (`AppendTo`).
  void CopyLines(TextReader& reader, TextWriter& writer);

  // Appends the converted `line` to `out` and returns true; returns false, appending nothing,
  // for a line that stays as it is. `line` must not lie in `out`; it needs nothing behind it.
  // Counts an entry left as it is, as `Changes` does.
  bool AppendTo(std::string_view line, std::string& out);

  // How many entries holding a start-form field were left as they were so far.
  long left() const { return left_; }

  // The reader's side of `CopyLines` (`TextReader::CopyLinesTo`), for a `line` with `kLinePad`
  // readable bytes behind it, whose opening delimiters and colons `marks` shows (the bytes
  // `Marked` names). `Changes`: whether `line` changes; an entry it says no to because it holds
  // a start-form field is counted in `left`, so it is asked once per line of the list. `Write`:
  // the new form of the `line` that `Changes` was last asked about and said yes to, put at `out`
  // (room for the line's size and `kConvertRoom` more); returns the end of what it put.
  std::array<char, 2> Marked() const { return {open_, ':'}; }
  bool Changes(std::string_view line, const LineMarks& marks);
  char* Write(std::string_view line, const LineMarks& marks, char* out);
  // The same for a `line` with `kLinePad` readable bytes behind it and no marks: it is marked
  // first.
  bool Changes(std::string_view line);
  char* Write(std::string_view line, char* out);

 private:
  // Whether the entry `line` holds a start-form field as the counter finds it at column 0;
  // notes its first blank or tab for `Write`.
  bool HoldsStartForm(std::string_view line, const LineMarks& marks);
  char* Compose(std::string_view text, std::size_t name_end, const char* places, char* out) const;

  char open_;
  char close_;
  std::size_t name_end_ = 0;  // the line's first blank or tab, or its end
  long left_ = 0;
  std::string joined_;  // an entry with text behind its end-form field, without the field
  std::vector<std::uint64_t> marked_;  // the marks of a line marked on its own
  LineMarks own_marks_{};
};

}  // namespace tik::tikflip
