// The lines of a FILES.BBS list as the programs see them:
//   FOO.ZIP      <  7>Nice file        a file entry: its name, then what follows the name
//   README.1ST<tab>Read this first     a tab, like a blank, ends the name
//                continued description a blank first: no entry
//   -----------------------------      a "-" first: no entry
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/text/text.h"

namespace tik {

// Whether a list line is a file entry: not empty, not beginning with a blank or "-".
inline bool IsFileEntry(std::string_view line) {
  return !line.empty() && line[0] != ' ' && line[0] != '-';
}

// The first blank or tab of `line`, or npos: where the counter takes a name to end (a plain loop:
// the standard search for either of two bytes asks about each byte of the line in turn).
inline std::size_t FirstBlankOrTab(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == ' ' || line[i] == '\t') return i;
  return std::string_view::npos;
}

// Whether `c` ends an entry's name: a blank, a tab or any other control character.
inline bool EndsName(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

// Whether `line` is the entry of the file `filename` (upper case, no path): its first
// characters, upper-cased, are the name, none of them a blank, and the name ends there (the line
// ends, or a blank or control character follows, or the opening delimiter with a field's three
// places after it), so README never counts for README.TXT, nor FOO for FOO(1).ZIP. An empty
// name belongs to no line.
bool BelongsToFile(std::string_view filename, std::string_view line, char opening);

// The characters that begin every line `BelongsToFile` accepts for `filename`: its first
// character and, for a letter, the lower-case one. Empty for an empty name.
std::string FirstCharactersOf(std::string_view filename);

// Whether the file entry `line` already holds a start-form field in `delimiters`, as the
// counter finds it at column 0: its name runs to its first blank or tab, or to an opening
// delimiter that three places and the closing delimiter follow; the first opening delimiter
// from there on starts a field when three places and the closing delimiter follow it.
bool HoldsStartForm(std::string_view line, std::string_view delimiters);

// Makes the tab that ends `line`'s name, when its first blank or tab is a tab, a blank: a start-
// form field is put in after a name as after a blank. Other tabs stay, and so does a tab in the
// first place, which ends no name.
void BlankTabAfterName(std::string& line);

// A file entry with its count, as views into the line read; valid as long as the line is.
struct EntryReading {
  std::string_view name;          // up to the first blank or control character
  Int16 count = 0;                // 0..999
  std::string_view before_field;  // between the name and the field
  std::string_view after_field;   // behind the field

  // The description: the text around the field, without the blanks and control characters
  // (a tab after the name) at either end.
  std::string Description() const;
};

// Reads `line` as the counters see it: a file entry's count is the start-form field in
// `delimiters` found after the name, the way the counter finds it, else the end-form field at
// the end of the line (a board not yet converted). Nothing for a line that is no file entry, or
// whose entry carries no field.
std::optional<EntryReading> ReadListEntry(std::string_view line, std::string_view delimiters);

}  // namespace tik
