// Raising the count of a FILES.BBS line, in both forms and all four bracket styles: a line of
// another file comes back untouched, a line of the file has its count raised by exactly one (or
// kept at 999) and keeps everything else, and the next download finds the field again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text/toolkit.h"
#include "counterfield/counter_field.h"
#include "counterfield/increment.h"
#include "counterfield/list_entry.h"
#include "fuzz/require.h"

namespace tik::fuzzing {
namespace {

constexpr std::string_view kPairs[] = {"<>", "()", "{}", "::"};

bool IsBlankOrDigit(char c) {
  return c == ' ' || IsDigit(c);
}

Int16 Raised(Int16 count) {
  return count < kMaxCount ? static_cast<Int16>(count + 1) : count;
}

// A start-form field found by the reading: the first opening character after the name, with
// blank-or-digit, blank-or-digit, digit and the closing character after it.
struct StartField {
  bool found = false;
  std::size_t at = 0;  // 0-based index of the opening character
  Int16 count = 0;
};

StartField ReadStartForm(std::string_view line, std::size_t name_length, std::string_view pair) {
  StartField field;
  std::size_t at = line.find(pair[0], std::min(name_length, line.size()));
  if (at == std::string_view::npos || at + 4 >= line.size()) return field;
  if (line[at + 4] != pair[1] || !IsBlankOrDigit(line[at + 1]) || !IsBlankOrDigit(line[at + 2]) ||
      !IsDigit(line[at + 3])) {
    return field;
  }
  field.found = true;
  field.at = at;
  for (std::size_t i = at + 1; i <= at + 3; ++i) {
    if (IsDigit(line[i])) field.count = static_cast<Int16>(field.count * 10 + (line[i] - '0'));
  }
  return field;
}

// The whole-name rule, as the board relies on it: the line begins with the name (any letter
// case, no blank in it) and the name ends there: at the line's end, a blank or control
// character, or a field's opening delimiter and three places.
bool ShouldBelong(std::string_view name, std::string_view line, char opening) {
  const std::size_t length = name.size();
  if (length == 0 || line.size() < length) return false;
  std::string_view head = line.substr(0, length);
  if (head.find(' ') != std::string_view::npos || UPPER(head) != name) return false;
  if (line.size() == length) return true;
  if (static_cast<unsigned char>(line[length]) <= 32) return true;
  return line[length] == opening && line.size() >= length + 4 && IsBlankOrDigit(line[length + 1]) &&
         IsBlankOrDigit(line[length + 2]) && IsDigit(line[length + 3]);
}

// Whether the end-form field of `line` is followed directly by further text.
bool JoinsUp(std::string_view line) {
  line = line.substr(0, line.find_last_not_of(' ') + 1);
  const std::size_t colon = line.rfind(':');
  return colon != std::string_view::npos && colon + 4 < line.size() && line[colon + 4] != ' ';
}

// Whether the end-form reading leaves `line` as a word and blanks ending before column 14: the
// first increment then writes the field where the blanks end, the next one as for a name alone.
bool BlanksToTheEnd(std::string line) {
  READENDFORM(line);
  const std::size_t blank = line.find(' ');
  return blank != std::string::npos && line.size() < 13 &&
         line.find_first_not_of(' ', blank) == std::string::npos;
}

void Fail(std::string_view before, std::string_view after, std::string_view property) {
  ShowLine("before", before);
  ShowLine("after ", after);
  Require(false, property);
}

// One start-form increment of `line`, which belongs to `name`; returns the raised line.
std::string CheckStartForm(const std::string& name, const std::string& line,
                           std::string_view pair) {
  const StartField before = ReadStartForm(line, name.size(), pair);
  std::string after = line;
  if (!CHECKFILENAME(0, name, after, pair)) Fail(line, after, "an increment is reported");
  if (!BelongsToFile(name, after, pair[0])) Fail(line, after, "the raised line still belongs");
  const StartField raised = ReadStartForm(after, name.size(), pair);
  if (!raised.found) Fail(line, after, "the next download finds the raised field");
  if (raised.count != Raised(before.count)) Fail(line, after, "the count rises by exactly one");
  std::string rest = after;
  rest.erase(raised.at, 5);
  if (before.found) {
    std::string old = line;
    old.erase(before.at, 5);
    if (raised.at != before.at || rest != old)
      Fail(line, after, "the field is raised in its place and nothing else changes");
  } else {
    // A tab that ends the name becomes a blank where the first field goes in.
    std::string kept = line;
    const std::size_t gap = kept.find_first_of(" \t");
    if (gap != std::string::npos && gap >= name.size() && kept[gap] == '\t') kept[gap] = ' ';
    if (rest != kept) {
      // The name alone gains blanks up to where the field goes; any other line only the field.
      bool name_alone = kept.find(' ') == std::string::npos;
      if (!name_alone || rest.compare(0, kept.size(), kept) != 0 ||
          rest.find_first_not_of(' ', kept.size()) != std::string::npos)
        Fail(line, after, "a new field is inserted and nothing else changes");
    }
  }
  return after;
}

// One end-form increment at `column` of `line`, which belongs to `name`; returns the raised
// line.
std::string CheckEndForm(const std::string& name, const std::string& line, Int16 column,
                         std::string_view pair) {
  std::string text = line;
  const EndFormReading before = READENDFORM(text);
  std::string after = line;
  if (!CHECKFILENAME(column, name, after, pair)) Fail(line, after, "an increment is reported");
  // Text right after an old field's places closes up on what stood before the field, which
  // may be the name itself; any other raised line must still be the file's.
  if (!before.found || !JoinsUp(line)) {
    if (!BelongsToFile(name, after, pair[0])) Fail(line, after, "the raised line still belongs");
  }
  const std::string field = " :" + NumberToText(Raised(before.count), 3);
  if (after.size() < field.size() || after.compare(after.size() - 5, 5, field) != 0)
    Fail(line, after, "the raised field ends the line");
  std::string reread = after;
  const EndFormReading raised = READENDFORM(reread);
  if (!raised.found || raised.count != Raised(before.count))
    Fail(line, after, "the next reading finds the count raised by exactly one");
  // In front of the field: the text without its old field, whole, filled with blanks when short.
  const std::size_t width = after.size() - 5;
  if (width < text.size() || after.compare(0, text.size(), text) != 0 ||
      after.find_first_not_of(' ', text.size()) < width)
    Fail(line, after, "the text in front of the field is the line's, whole or filled");
  return after;
}

}  // namespace
}  // namespace tik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tik;
  using namespace tik::fuzzing;
  FuzzedDataProvider in(data, size);
  const std::string_view pair = kPairs[in.ConsumeIntegralInRange<int>(0, 3)];
  const Int16 column = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<Int16>(50, 75);
  const std::string name = UPPER(in.ConsumeRandomLengthString(64));
  std::string line;
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      line = name;
      break;
    case 1:
      line = name;
      for (char& c : line)
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      break;
    default:
      break;
  }
  line += in.ConsumeRemainingBytesAsString();

  const bool belongs = BelongsToFile(name, line, pair[0]);
  if (belongs != ShouldBelong(name, line, pair[0])) {
    ShowLine("name", name);
    ShowLine("line", line);
    Require(false, "a line belongs to the file exactly when it begins with the whole name");
  }
  if (!belongs) {
    std::string after = line;
    if (CHECKFILENAME(column, name, after, pair) || after != line)
      Fail(line, after, "a line of another file is left untouched and no raise is reported");
    return 0;
  }
  // Twice, as two downloads of the file in one log would: the second must find the first's field.
  std::string once =
      column == 0 ? CheckStartForm(name, line, pair) : CheckEndForm(name, line, column, pair);
  if (!BelongsToFile(name, once, pair[0])) return 0;  // an old field's text closed up on the name
  std::string twice =
      column == 0 ? CheckStartForm(name, once, pair) : CheckEndForm(name, once, column, pair);
  if (twice.size() != once.size() && !(column > 0 && BlanksToTheEnd(line)))
    Fail(once, twice, "the field stays put from one download to the next");
  return 0;
}
