// What a FILES.BBS line is to the programs: a file entry or not, the file it belongs to, and
// the name, count and description read from it. Lines in the matching table are written with
// "·" for each blank so the columns can be counted by eye.
#include <gtest/gtest.h>

#include <string>

#include "counterfield/list_entry.h"
#include "tests/dotted_text.h"

namespace tik {
namespace {

using testing::Dots;

TEST(IsFileEntryTest, NoBlankOrDashFirst) {
  const struct {
    const char* line;
    bool entry;
  } kCases[] = {
      {"", false},
      {" ", false},
      {"                               continued description", false},
      {"-", false},
      {"------------------------------", false},
      {"-FOO.ZIP  Text :  5", false},
      {"\tFOO.ZIP", true},
      {"*** New files ***", true},
      {"FOO.ZIP      Text", true},
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(IsFileEntry(row.line), row.entry) << '"' << row.line << '"';
  }
}

struct MatchCase {
  const char* name;
  const char* line;
  char opening;
  bool belongs;
};

std::ostream& operator<<(std::ostream& os, const MatchCase& c) {
  return os << c.name << " / \"" << Dots(c.line) << "\"";
}

TEST(BelongsToFileTest, WholeNameAtLineStartOnly) {
  const MatchCase cases[] = {
      {"FOO.ZIP", "foo.zip····x", '<', true},  // the line keeps its case; compared upper
      {"FOO.ZIP", "Foo.Zip", '<', true},       // the name alone
      {"FOO.ZIP", "FOO.ZIP······<··3>x", '<', true},
      {"FOO.ZIP", "FOO.ZIP\tTab-separated description", '<', true},
      {"FOO.ZIP", "FOO.ZIP\x01", '<', true},  // any control character ends the name
      {"FOO.ZIP", "FOO.ZIP<··3>x", '<', true},
      {"FOO.ZIP", "FOO.ZIP(··3)x", '(', true},
      {"FOO.ZIP", "FOO.ZIP:··3:x", ':', true},
      {"FOO.ZIP", "FOO.ZIP(··3)x", '<', false},  // another style's opening is part of a name
      {"FOO.ZIP", "·FOO.ZIP·x", '<', false},     // a leading blank: a comment or continuation
      {"FOO.ZIP", "FOO.ZI", '<', false},
      {"FOO.ZIP", "", '<', false},
      {"FOO.ZIP", "FOO.ZIPPED·x", '<', false},
      {"FOO.ZIP", "FOO.ZIP\xB3", '<', false},  // a box-drawing byte above 127 is no separator
      {"FOO.ZIP", "FOO.ZAP······x", '<', false},
      {"FOO.ZI", "FOO.ZIP······x", '<', false},
      {"README", "README.TXT···x", '<', false},
      {"README", "README·······x", '<', true},
      {"FOO·ZIP", "FOO·ZIP······x", '<', false},  // a name holding a blank matches nothing
      {"FOO.ZIP·", "FOO.ZIP······x", '<', false},
      {"", "FOO.ZIP······x", '<', false},  // an empty name would match every line
      {"", "", '<', false},
      {"FOO(1).ZIP", "foo(1).zip···(··4)x", '(', true},
      {"FOO", "FOO(1).ZIP···x", '(', false},  // the opening ends a name only before a count
      {"FOO.ZIP", "FOO.ZIP<new>", '<', false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(BelongsToFile(Dots(c.name), Dots(c.line), c.opening), c.belongs) << c;
  }
}

struct EntryCase {
  const char* line;
  const char* delimiters;
  bool entry;  // whether a count is read at all
  const char* name;
  Int16 count;
  const char* description;
};

TEST(ReadListEntryTest, ReadsTheCountInEitherFormAndStyle) {
  const EntryCase kCases[] = {
      // The start form in every style, where tikflip and tiklog put it.
      {"FOO.ZIP      <  7>Nice file", "<>", true, "FOO.ZIP", 7, "Nice file"},
      {"FOO.ZIP      ( 42)Nice file", "()", true, "FOO.ZIP", 42, "Nice file"},
      {"FOO.ZIP      {999}Nice file", "{}", true, "FOO.ZIP", 999, "Nice file"},
      {"FOO.ZIP      :  3:Nice file", "::", true, "FOO.ZIP", 3, "Nice file"},
      // Another style's field is no field; the end form is then looked for.
      {"FOO.ZIP      (  7)Nice file", "<>", false, "", 0, ""},
      // The end form of a board not yet converted, whatever the style.
      {"FOO.ZIP  Nice file                           :  5", "<>", true, "FOO.ZIP", 5, "Nice file"},
      {"FOO.ZIP  Nice file :123   ", "{}", true, "FOO.ZIP", 123, "Nice file"},
      // The start form wins over an end form in the same line.
      {"FOO.ZIP      <  2>Text :  9", "<>", true, "FOO.ZIP", 2, "Text :  9"},
      // A 13-character name: the field follows one blank.
      {"LONGNAME1.ZIP <  4>Thirteen", "<>", true, "LONGNAME1.ZIP", 4, "Thirteen"},
      // The name alone with its field; a tab after the name.
      {"BARE.ZIP     < 11>", "<>", true, "BARE.ZIP", 11, ""},
      {"TAB.ZIP\t<  6>Tabbed", "<>", true, "TAB.ZIP", 6, "Tabbed"},
      // A name holding the opening bracket: the field is sought after the name.
      {"FOO(1).ZIP   (  8)Copy", "()", true, "FOO(1).ZIP", 8, "Copy"},
      // Three places with a blank between two digits read 0, as the converter reads them.
      {"FOO.ZIP  Text :1 2", "<>", true, "FOO.ZIP", 0, "Text"},
      // No field at all, and lines that are no file entries.
      {"FOO.ZIP      Never counted", "<>", false, "", 0, ""},
      {"FOO.ZIP  Text:  5", "<>", false, "", 0, ""},
      {" Continued <  5> description", "<>", false, "", 0, ""},
      {"------------------------ :  1", "<>", false, "", 0, ""},
      {"", "<>", false, "", 0, ""},
      // A heading that got a field from the converter counts like an entry.
      {"***          <  0>New files ***", "<>", true, "***", 0, "New files ***"},
      // The field away from its usual place behind the name: found by the search of the line,
      // at its end too, and past an opening delimiter in a long name.
      {"FOO.ZIP  Text <  3>more", "<>", true, "FOO.ZIP", 3, "Text more"},
      {"FOO.ZIP  one two three four five six <  7>", "<>", true, "FOO.ZIP", 7,
       "one two three four five six"},
      {"FOO(1).ZIP  x (  3)", "()", true, "FOO(1).ZIP", 3, "x"},
      {"VERYLONGFILENAME.ZIP <  8>x", "<>", true, "VERYLONGFILENAME.ZIP", 8, "x"},
      // Only the first opening delimiter behind the name is looked at: when it opens no field,
      // a later one does not count, and the end form is read.
      {"FOO.ZIP  a<b text <  3> :  4", "<>", true, "FOO.ZIP", 4, "a<b text <  3>"},
      {"FOO.ZIP  Text : 12 :  5", "::", true, "FOO.ZIP", 5, "Text : 12"},
      // A field cut by the line's end is none.
      {"FOO.ZIP  Text <  5", "<>", false, "", 0, ""},
      // The end form followed by text, and lines shorter than a look of sixteen bytes.
      {"FOO.ZIP  Text :  5 x", "<>", true, "FOO.ZIP", 5, "Text x"},
      {"A <  5>", "<>", true, "A", 5, ""},
      {"A.ZIP :  5", "<>", true, "A.ZIP", 5, ""},
      // A colon in the name alone is no end form.
      {"A:B.ZIP  text", "<>", false, "", 0, ""},
  };
  for (const EntryCase& c : kCases) {
    SCOPED_TRACE(c.line);
    const auto reading = ReadListEntry(c.line, c.delimiters);
    ASSERT_EQ(reading.has_value(), c.entry);
    if (!reading) continue;
    EXPECT_EQ(reading->name, c.name);
    EXPECT_EQ(reading->count, c.count);
    EXPECT_EQ(reading->Description(), c.description);
  }
}

}  // namespace
}  // namespace tik
