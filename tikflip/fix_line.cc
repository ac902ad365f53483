#include "tikflip/fix_line.h"

#include <algorithm>
#include <charconv>

#include "common/text/text.h"
#include "common/text/toolkit.h"
#include "counterfield/counter_field.h"
#include "counterfield/list_entry.h"

namespace tik::tikflip {

namespace {

// Where the start-form field begins: column 14, 0-based.
constexpr std::size_t kFieldColumn = 13;

}  // namespace

bool FIXLINE(std::string& line, std::string_view delimiters) {
  // A list converted before, or an area named twice: the live count is in the start form, and a
  // second field in front of it would hide it.
  if (HoldsStartForm(line, delimiters)) return false;
  const Int16 count = READENDFORM(line).count;
  // The blanks that stood in front of a removed field go too.
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // A name ended by a tab: the field goes after it as after a blank.
  BlankTabAfterName(line);

  // Every entry of a list passes here: the field and the blanks in front of it are made once
  // and go into the line in one move.
  char digits[8];
  const std::size_t length =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, count).ptr - digits);
  std::string field;
  field.push_back(delimiters[0]);
  if (length < 3) field.append(3 - length, ' ');
  field.append(digits, length).append(delimiters.substr(1));

  const std::size_t blank = line.find(' ');
  if (blank == std::string::npos) {
    // The name alone: blanks up to column 13 and the field at 14, or one blank after a longer
    // name.
    line.resize(std::max(line.size() + 1, kFieldColumn), ' ');
    line.append(field);
    return true;
  }
  if (blank >= kFieldColumn) {
    // A first word of 13 characters or more: the field follows its blank, where tiklog will
    // look for it, and whatever followed that blank comes after the field.
    line.insert(blank + 1, field);
    return true;
  }
  // The description starts after the blanks that follow the name, but no later than column 14:
  // blanks fill up to there, the field goes in front of the description, and a blank that
  // stands right after the field (the description began further on) goes.
  std::size_t at = blank + 1;
  while (at < kFieldColumn && line[at] == ' ') ++at;
  const bool drop_blank = at < line.size() && line[at] == ' ';
  field.insert(0, kFieldColumn - at, ' ');
  line.replace(at, drop_blank ? 1 : 0, field);
  return true;
}

}  // namespace tik::tikflip
