// A file entry of a FILES.BBS list as the bulletin sees it: the name, the download count kept in
// the line, and the description around the count.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/text/text.h"

namespace tik::tiktop {

// Views into the line read; valid as long as the line is.
struct EntryReading {
  std::string_view name;          // up to the first blank or control character
  Int16 count = 0;                // 0..999
  std::string_view before_field;  // between the name and the field
  std::string_view after_field;   // behind the field

  // The description: the text around the field, without the blanks and control characters
  // (a tab after the name) at either end.
  std::string Description() const;
};

// Reads `line` as the counters see it: a file entry is a line that does not begin with a blank
// or "-"; its count is the start-form field in `delimiters` found after the name, the way
// `tiklog` finds it, else the end-form field at the end of the line (a board not yet converted).
// Nothing for a line that is no file entry, or whose entry carries no field.
std::optional<EntryReading> ReadListEntry(std::string_view line, std::string_view delimiters);

}  // namespace tik::tiktop
