// FIXLINE moves an entry's end-form count into the start form at columns 14 to 18, where tiklog
// run with column 0 finds and raises it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/text_file.h"
#include "common/text/toolkit.h"
#include "counterfield/counter_field.h"
#include "counterfield/increment.h"
#include "counterfield/list_entry.h"
#include "tikflip/fix_line.h"

namespace tik::tikflip {
namespace {

constexpr const char* kStyles[] = {"<>", "()", "{}", "::"};

struct FixCase {
  const char* what;
  std::string line;
  // The converted line with the "<>" pair; the first "<" in it opens the new field, whose pair
  // is swapped for each style in turn.
  std::string expected;
  // The upper-case name tiklog would count for this entry; empty where no name is tried.
  std::string name;
};

std::vector<FixCase> FixCases() {
  const std::string long_text(200, 'x');
  const std::string longer_text(300, 'y');
  return {
      {"description at column 14", "FOO.ZIP      Some text :  5", "FOO.ZIP      <  5>Some text",
       "FOO.ZIP"},
      {"description at column 10 gets fill blanks up to column 13", "FOO.ZIP  Short text :123",
       "FOO.ZIP      <123>Short text", "FOO.ZIP"},
      {"description at column 15", "FOO.ZIP       Some text :  7", "FOO.ZIP      <  7>Some text",
       "FOO.ZIP"},
      {"description at column 16 keeps one of its blanks", "FOO.ZIP        Some text :  7",
       "FOO.ZIP      <  7> Some text", "FOO.ZIP"},
      {"12-character name", "FILENAME.ZIP Text :  1", "FILENAME.ZIP <  1>Text", "FILENAME.ZIP"},
      {"1-character name", "A Text :  9", "A            <  9>Text", "A"},
      {"no end form carries 0", "FOO.ZIP      Some text", "FOO.ZIP      <  0>Some text", "FOO.ZIP"},
      {"blanks in front of the field go with it", "FOO.ZIP      Text    :  5",
       "FOO.ZIP      <  5>Text", "FOO.ZIP"},
      {"trailing blanks removed before the reading", "FOO.ZIP      Some text : 42   ",
       "FOO.ZIP      < 42>Some text", "FOO.ZIP"},
      {"no blank before the colon is no field", "FOO.ZIP      Text:  5",
       "FOO.ZIP      <  0>Text:  5", "FOO.ZIP"},
      {"places 1 2 read 0 and the field goes", "FOO.ZIP      Some text :1 2",
       "FOO.ZIP      <  0>Some text", "FOO.ZIP"},
      {"three-digit count", "FOO.ZIP      Text :999", "FOO.ZIP      <999>Text", "FOO.ZIP"},
      // The places are written back as the number they read: zeros in front go, a zero after a
      // digit stays.
      {"leading zeros go", "FOO.ZIP      Text :007", "FOO.ZIP      <  7>Text", "FOO.ZIP"},
      {"a zero in front of two digits goes", "FOO.ZIP      Text :030", "FOO.ZIP      < 30>Text",
       "FOO.ZIP"},
      {"a blank then a zero then a digit", "FOO.ZIP      Text : 05", "FOO.ZIP      <  5>Text",
       "FOO.ZIP"},
      {"zeros after a hundreds digit stay", "FOO.ZIP      Text :100", "FOO.ZIP      <100>Text",
       "FOO.ZIP"},
      {"a digit, a blank, a digit read 0", "FOO.ZIP      Text :0 5", "FOO.ZIP      <  0>Text",
       "FOO.ZIP"},
      {"heading line is a file entry", "*** New files ***", "***          <  0>New files ***", ""},
      {"name holding the opening delimiter", "FOO(1).ZIP   Text :  4", "FOO(1).ZIP   <  4>Text",
       "FOO(1).ZIP"},
      {"a tab after the name is read as a blank", "FOO.ZIP\tA long\ttext :  5",
       "FOO.ZIP      <  5>A long\ttext", "FOO.ZIP"},
      // The name alone: blanks up to column 13 and the field at 14, or one blank then the field
      // after a longer name.
      {"name alone", "FOO.ZIP", "FOO.ZIP      <  0>", "FOO.ZIP"},
      {"name alone with trailing blanks", "FOO.ZIP     ", "FOO.ZIP      <  0>", "FOO.ZIP"},
      {"name alone with an end form", "FOO.ZIP :  5", "FOO.ZIP      <  5>", "FOO.ZIP"},
      {"1-character name alone", "A", "A            <  0>", "A"},
      {"12-character name alone", "FILENAME.ZIP", "FILENAME.ZIP <  0>", "FILENAME.ZIP"},
      {"13-character name alone", "LONGFILE.LZH1", "LONGFILE.LZH1 <  0>", "LONGFILE.LZH1"},
      {"16-character name alone with an end form", "VERYLONGNAME.ZIP : 12",
       "VERYLONGNAME.ZIP < 12>", "VERYLONGNAME.ZIP"},
      // A first word of 13 characters or more: the name, one blank, the field, then whatever
      // followed the first blank.
      {"13-character first word", "THIRTEEN.CHAR Text :  4", "THIRTEEN.CHAR <  4>Text",
       "THIRTEEN.CHAR"},
      {"16-character first word keeps the blanks after its first", "VERYLONGNAME.ZIP  Text :  3",
       "VERYLONGNAME.ZIP <  3> Text", "VERYLONGNAME.ZIP"},
      // Text after an end-form field: the count is the field's own, not the line's last three
      // characters.
      {"text after the field", "FOO.ZIP      Text :  7 rev 123", "FOO.ZIP      <  7>Text rev 123",
       "FOO.ZIP"},
      // Lines longer than the 128-character buffer, and than 255, are converted whole.
      {"line over 128 characters", "FOO.ZIP      " + long_text + " : 42",
       "FOO.ZIP      < 42>" + long_text, "FOO.ZIP"},
      {"line over 255 characters", "FOO.ZIP  " + longer_text + " :  6",
       "FOO.ZIP      <  6>" + longer_text, "FOO.ZIP"},
      {"line over 255 characters without an end form", "FOO.ZIP      " + longer_text,
       "FOO.ZIP      <  0>" + longer_text, "FOO.ZIP"},
  };
}

// `text` with the field that opens at its first "<" put in `pair`.
std::string InStyle(std::string text, std::string_view pair) {
  const std::size_t open = text.find('<');
  text[open] = pair[0];
  text[open + 4] = pair[1];
  return text;
}

TEST(TikflipFixLineTest, MovesCountIntoStartFormInEveryStyle) {
  for (const FixCase& row : FixCases()) {
    for (const char* pair : kStyles) {
      SCOPED_TRACE(std::string(row.what) + " with " + pair);
      std::string line = row.line;
      FIXLINE(line, pair);
      EXPECT_EQ(line, InStyle(row.expected, pair));
    }
  }
}

// The two programs meet in the list: tiklog with column 0 and the same style must find the
// field FIXLINE wrote and raise it in place, not add another.
TEST(TikflipFixLineTest, TiklogRaisesTheConvertedField) {
  for (const FixCase& row : FixCases()) {
    if (row.name.empty()) continue;
    for (const char* pair : kStyles) {
      SCOPED_TRACE(std::string(row.what) + " with " + pair);
      std::string line = row.line;
      FIXLINE(line, pair);
      EXPECT_TRUE(CHECKFILENAME(0, row.name, line, pair));

      std::string raised = InStyle(row.expected, pair);
      const std::size_t open = row.expected.find('<');
      const long count = std::stol(row.expected.substr(open + 1, 3));
      raised.replace(open + 1, 3, NumberToText(std::min(count + 1, 999L), 3));
      EXPECT_EQ(line, raised);
    }
  }
}

// What a list line becomes by the plain rules, one step after another: nothing for a line that
// stays (no file entry, or one the counter finds a start-form field in); else the end-form field
// read and taken out with the blanks in front of it, a tab ending the name made a blank, and the
// count put in the start form after the name.
std::optional<std::string> PlainConversion(std::string line, std::string_view pair) {
  constexpr std::size_t kColumn = 13;
  if (!IsFileEntry(line) || HoldsStartForm(line, pair)) return std::nullopt;
  const long count = READENDFORM(line).count;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  BlankTabAfterName(line);
  const std::string field = pair[0] + NumberToText(count, 3) + pair[1];
  const std::size_t blank = line.find(' ');
  if (blank == std::string::npos) {
    line.resize(std::max(line.size() + 1, kColumn), ' ');
    return line + field;
  }
  if (blank >= kColumn) return line.insert(blank + 1, field);
  std::size_t at = blank + 1;
  while (at < kColumn && at < line.size() && line[at] == ' ') ++at;
  const bool drop_blank = at < line.size() && line[at] == ' ';
  return line.replace(at, drop_blank ? 1 : 0, std::string(kColumn - at, ' ') + field);
}

std::string Visible(std::string_view line) {
  std::string shown;
  for (char c : line) shown += c == '\t' ? std::string("\\t") : std::string(1, c);
  return "\"" + shown + "\"";
}

// The fast conversion keeps its own copy of the rules, looked through sixteen bytes at a time:
// every three places over blanks, digits, a colon, a tab, delimiters and a letter, standing as
// an end-form field or between the style's delimiters, after every kind of line start and before
// several endings, must come out as the plain rules make it. The bytes behind the line, which
// the conversion may look through, hold field-like junk; its room is filled with "#" first.
TEST(TikflipFixLineTest, ListConversionFollowsThePlainRules) {
  constexpr std::string_view kPlaces = " 0123456789x:\t<>";
  std::string junk;
  while (junk.size() < kLinePad) junk += "<  7>:  9 \t(  1){  2}::  3:";
  for (const std::string_view pair : kStyles) {
    const std::string open(1, pair[0]);
    const std::string close(1, pair[1]);
    const std::vector<std::string> starts = {
        "FOO.ZIP  Some text ",                             // name, blank, description
        "FOO.ZIP\tSome text ",                             // name, tab
        "FOO.ZIP ",                                        // the name alone once the field goes
        "FILENAME.ZIP ",                                   // a name of 12 characters
        "VERYLONGNAME.ZIP Text ",                          // a first word past column 13
        "FOO.ZIP Text",                                    // no blank in front of what follows
        "FOO" + open + "1" + close + ".ZIP  Text ",        // the name holds the delimiters
        "FOO" + open + "  5" + close + ".ZIP Text ",       // ... a whole field
        "FOO.ZIP      " + open + " 12" + close + "Text ",  // already in the start form
        "\tTAB.ZIP Text ",                                 // a tab in the first place
        " continued description ",
        "- a rule ",
    };
    const std::vector<std::pair<std::string, std::string>> fields = {{":", ""}, {open, close}};
    const std::vector<std::string> endings = {"", "   ", " rev 2", " :  7",
                                              " " + open + "  8" + close};
    ListConversion conversion(pair);
    long left = 0;
    std::string padded;
    std::string out;
    for (const std::string& start : starts) {
      for (const auto& [before, after] : fields) {
        for (const char a : kPlaces) {
          for (const char b : kPlaces) {
            for (const char c : kPlaces) {
              for (const std::string& ending : endings) {
                std::string line = start + before + a + b + c + after + ending;
                const std::optional<std::string> want = PlainConversion(line, pair);
                if (!want && IsFileEntry(line)) ++left;
                padded = line + junk.substr(0, kLinePad);
                const std::string_view view(padded.data(), line.size());
                const bool changes = conversion.Changes(view);
                ASSERT_EQ(changes, want.has_value()) << Visible(line) << " with " << pair
                                                     << " should " << (want ? "change" : "stay");
                if (!changes) continue;
                out.assign(line.size() + kConvertRoom + 16, '#');
                const char* const end = conversion.Write(view, out.data());
                ASSERT_EQ(std::string_view(out.data(), static_cast<std::size_t>(end - out.data())),
                          *want)
                    << Visible(line) << " with " << pair;
              }
            }
          }
        }
      }
    }
    EXPECT_EQ(conversion.left(), left) << pair;
  }
}

// FIXLINE is the conversion of one line: an entry already in the start form, or a line that is
// no entry, stays byte for byte.
TEST(TikflipFixLineTest, LeavesStartFormsAndOtherLinesAlone) {
  for (const char* pair : kStyles) {
    const std::string converted = InStyle("FOO.ZIP      < 12>Text :  5", pair);
    for (const std::string& line :
         {converted, std::string(" continued :  5"), std::string("- a rule"), std::string()}) {
      std::string kept = line;
      EXPECT_FALSE(FIXLINE(kept, pair)) << Visible(line) << " with " << pair;
      EXPECT_EQ(kept, line);
    }
  }
}

}  // namespace
}  // namespace tik::tikflip
