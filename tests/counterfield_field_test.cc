// The download counter field: how the start form and the end form are read and raised. Lines are
// written with "·" for each blank so the columns can be counted by eye.
#include <gtest/gtest.h>

#include <string>

#include "counterfield/counter_field.h"
#include "counterfield/increment.h"
#include "counterfield/list_entry.h"
#include "tests/dotted_text.h"

namespace tik {
namespace {

using testing::Dots;

// `s` (with "·" for blanks) filled with blanks to `width` characters.
std::string Padded(std::string_view s, std::size_t width) {
  // The "·" marks become blanks before the resize, so `width` is counted on the line as
  // CHECKFILENAME will see it.
  std::string out = Dots(s);
  // resize fills with blanks up to `width`, or cuts a longer text down to it. Padded(text, 51)
  // followed by "·:··1" puts the field's leading blank at column 52, which is how a `where` of 52
  // is written in the tables below.
  out.resize(width, ' ');
  return out;
}

// Both programs' /S1 to /S4 choose the pair from this one table; any other style is none.
TEST(DelimitersOfStyleTest, FourStylesAndNoOther) {
  // Pairs are compared as string_view, so the empty pair of styles 0, 5 and -1 is what stands for
  // "no delimiters".
  const struct {
    Int16 style;
    std::string_view pair;
  } cases[] = {{1, "<>"}, {2, "()"}, {3, "{}"}, {4, "::"}, {0, ""}, {5, ""}, {-1, ""}};
  // The style is streamed into each failure so the broken row can be told apart from the others.
  for (const auto& c : cases) EXPECT_EQ(DelimitersOfStyle(c.style), c.pair) << c.style;
  // The default pair has to equal style 1's pair, "<>".
  EXPECT_EQ(kDefaultDelimiters, DelimitersOfStyle(1));
}

// One CHECKFILENAME call on one list line.
struct FieldCase {
  const char* note;
  // Cases with 0 or -1 expect the start form, inserted after the name. Cases with 50, 52 or 75
  // expect the end form, whose leading blank stands at that column.
  Int16 where;
  const char* name;
  // Two characters, opening then closing; only the opening one is handed to BelongsToFile.
  const char* delimiters;
  // Built with Dots by each case, so this is already the exact line CHECKFILENAME receives, with
  // real blanks.
  std::string before;
  std::string after;  // equal to `before` when the line does not belong to the file
};

// Lets SCOPED_TRACE name a failing case by its note, column, pair and the line before the call.
std::ostream& operator<<(std::ostream& os, const FieldCase& c) {
  return os << c.note << " (column " << c.where << ", " << c.delimiters << ") \"" << c.before
            << "\"";
}

// Runs each case and checks the line and that a raise is reported exactly when the line is the
// file's.
void ExpectFieldCases(const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c);
    // CHECKFILENAME edits the line through its reference, so it gets a copy and `c` stays the
    // expectation.
    std::string line = c.before;
    // BelongsToFile is asked on the untouched line, before CHECKFILENAME can change it, and the
    // raise report must agree with it. So "another file's line" expects false and an unchanged
    // line.
    const bool belongs = BelongsToFile(c.name, c.before, c.delimiters[0]);
    EXPECT_EQ(CHECKFILENAME(c.where, c.name, line, c.delimiters), belongs);
    EXPECT_EQ(line, c.after);
  }
}

// Start form traced: "FOO.ZIP" plus six blanks fills columns 1 to 13, so "<··1>" goes in at 14 in
// front of "Nice". With eleven blanks the field still goes in at 14, and the five blanks it does
// not use stay after it. An existing count of 41 becomes 42 in place, but 999 is not raised
// further.
TEST(CheckFileNameTest, StartFormReadAndRaised) {
  // A field that does not close before the line end, holds a letter or uses another style's pair
  // is text, and a new field goes in front of it. Blanks inside the places are skipped, so "1·2"
  // reads 12 and becomes 13. A name of 12 to 14 characters standing alone gets one blank and then
  // the field. A 14-character name followed by a description gets the field right after the name,
  // with no blank between.
  ExpectFieldCases({
      {"description at column 14", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP······Nice·file"),
       Dots("FOO.ZIP······<··1>Nice·file")},
      {"description at column 9", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP·Nice·file"),
       Dots("FOO.ZIP·<··1>Nice·file")},
      {"description at column 19", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP···········Nice·file"),
       Dots("FOO.ZIP······<··1>·····Nice·file")},
      {"field raised in place", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP······<·41>Nice·file"),
       Dots("FOO.ZIP······<·42>Nice·file")},
      {"lower-case line keeps its case", -1, "FOO.ZIP", "<>", Dots("foo.zip······<··9>Nice"),
       Dots("foo.zip······<·10>Nice")},
      {"another style's field is text", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP······(··5)Nice·file"),
       Dots("FOO.ZIP······<··1>(··5)Nice·file")},
      {"angle field under parentheses", 0, "FOO.ZIP", "()", Dots("FOO.ZIP······<··5>Nice"),
       Dots("FOO.ZIP······(··1)<··5>Nice")},
      {"parentheses", 0, "FOO.ZIP", "()", Dots("FOO.ZIP······(·17)Nice"),
       Dots("FOO.ZIP······(·18)Nice")},
      {"curly brackets", 0, "FOO.ZIP", "{}", Dots("FOO.ZIP······{··3}Nice"),
       Dots("FOO.ZIP······{··4}Nice")},
      {"colons", 0, "FOO.ZIP", "::", Dots("FOO.ZIP······:·12:Nice·file"),
       Dots("FOO.ZIP······:·13:Nice·file")},
      {"998 becomes 999", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP······<998>Nice"),
       Dots("FOO.ZIP······<999>Nice")},
      {"999 stays 999", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP······<999>Nice"),
       Dots("FOO.ZIP······<999>Nice")},
      {"places 1 2 read 12", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP······<1·2>Nice"),
       Dots("FOO.ZIP······<·13>Nice")},
      {"places 000 read 0", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP······<000>Nice"),
       Dots("FOO.ZIP······<··1>Nice")},
      {"field cut short by the line end", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP······<··4"),
       Dots("FOO.ZIP······<··1><··4")},
      {"letter in the places", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP······<·a4>Nice"),
       Dots("FOO.ZIP······<··1><·a4>Nice")},
      {"only the first opening is looked at", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP······<x>·<··5>"),
       Dots("FOO.ZIP······<··1><x>·<··5>")},
      {"end-form field left alone", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP······Nice·file·:··7"),
       Dots("FOO.ZIP······<··1>Nice·file·:··7")},
      {"end-form field is no colon field", 0, "FOO.ZIP", "::", Dots("FOO.ZIP······Nice·:··7"),
       Dots("FOO.ZIP······:··1:Nice·:··7")},
      {"only blanks after a short name", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP···"),
       Dots("FOO.ZIP···<··1>")},
      {"name alone: field at column 14", 0, "FOO.ZIP", "<>", "FOO.ZIP", Dots("FOO.ZIP······<··1>")},
      {"name alone of 12 characters", 0, "ABCDEFGH.ZIP", "<>", "ABCDEFGH.ZIP",
       Dots("ABCDEFGH.ZIP·<··1>")},
      {"name alone of 13 characters: one blank", 0, "ABCDEFGHI.ZIP", "<>", "ABCDEFGHI.ZIP",
       Dots("ABCDEFGHI.ZIP·<··1>")},
      {"name alone of 14 characters: one blank", 0, "ABCDEFGHIJ.ZIP", "<>", "ABCDEFGHIJ.ZIP",
       Dots("ABCDEFGHIJ.ZIP·<··1>")},
      {"first word past column 13", 0, "ABCDEFGHIJ.ZIP", "<>", Dots("ABCDEFGHIJ.ZIP·Nice"),
       Dots("ABCDEFGHIJ.ZIP<··1>·Nice")},
      {"opening character inside the name", 0, "FOO(1).ZIP", "()", Dots("FOO(1).ZIP···(··4)Nice"),
       Dots("FOO(1).ZIP···(··5)Nice")},
      {"opening character inside a name alone", 0, "FOO(1).ZIP", "()", "FOO(1).ZIP",
       Dots("FOO(1).ZIP···(··1)")},
      {"another file's line", 0, "FOO.ZIP", "<>", Dots("BAR.ZIP······<··3>Nice"),
       Dots("BAR.ZIP······<··3>Nice")},
      {"a longer name's line", 0, "FOO.ZIP", "<>", Dots("FOO.ZIPX·····<··3>Nice"),
       Dots("FOO.ZIPX·····<··3>Nice")},
  });
}

// End form: a blank, a colon and three places, with the text padded so the blank stands at column
// `where`. The start of the description moves that column: a description at column 9 puts the
// blank at 47, five before 52. "ABCDEFGHIJ.ZIP·Nice" puts it at 53.
TEST(CheckFileNameTest, EndFormReadAndRaised) {
  // "FOO.ZIP", six blanks and 38 x's make 51 characters, so the field follows at once with its
  // blank at 52. With 39 x's the text is 52 characters long and the blank lands at 53. An old
  // field is taken out, with any text after it kept in front of the new one, so a field at column
  // 50 moves out to 52. Unlike the start form, places reading "1·2" count as 0. A tab before the
  // colon makes it no field.
  ExpectFieldCases({
      {"column 52", 52, "FOO.ZIP", "<>", Dots("FOO.ZIP······Nice·file"),
       Padded("FOO.ZIP······Nice·file", 51) + Dots("·:··1")},
      {"field raised at column 52", 52, "FOO.ZIP", "<>",
       Padded("FOO.ZIP······Nice·file", 51) + Dots("·:··1"),
       Padded("FOO.ZIP······Nice·file", 51) + Dots("·:··2")},
      {"column 75", 75, "FOO.ZIP", "<>", Dots("FOO.ZIP······Nice·file"),
       Padded("FOO.ZIP······Nice·file", 74) + Dots("·:··1")},
      {"column 50", 50, "FOO.ZIP", "<>", Padded("FOO.ZIP······Nice", 49) + Dots("·:·41"),
       Padded("FOO.ZIP······Nice", 49) + Dots("·:·42")},
      {"field moved from column 50 to 52", 52, "FOO.ZIP", "<>",
       Padded("FOO.ZIP······Nice", 49) + Dots("·:··4"),
       Padded("FOO.ZIP······Nice", 51) + Dots("·:··5")},
      // Nothing is cut, not even blanks: the field stays where an earlier run put it.
      {"field at column 60 stays with column 52", 52, "FOO.ZIP", "<>",
       Padded("FOO.ZIP······Nice", 59) + Dots("·:··4"),
       Padded("FOO.ZIP······Nice", 59) + Dots("·:··5")},
      {"description at column 9", 52, "FOO.ZIP", "<>", Dots("FOO.ZIP·Nice·file"),
       Padded("FOO.ZIP·Nice·file", 46) + Dots("·:··1")},
      {"first word ends past column 13", 52, "ABCDEFGHIJ.ZIP", "<>", Dots("ABCDEFGHIJ.ZIP·Nice"),
       Padded("ABCDEFGHIJ.ZIP·Nice", 52) + Dots("·:··1")},
      // A line longer than W keeps its text whole, and the field follows it.
      {"W characters: filled to nothing", 52, "FOO.ZIP", "<>",
       Dots("FOO.ZIP······") + std::string(38, 'x'),
       Dots("FOO.ZIP······") + std::string(38, 'x') + Dots("·:··1")},
      {"W + 1 characters stay whole", 52, "FOO.ZIP", "<>",
       Dots("FOO.ZIP······") + std::string(39, 'x'),
       Dots("FOO.ZIP······") + std::string(39, 'x') + Dots("·:··1")},
      {"description longer than W stays whole", 52, "FOO.ZIP", "<>",
       Dots("FOO.ZIP······") + std::string(60, 'x'),
       Dots("FOO.ZIP······") + std::string(60, 'x') + Dots("·:··1")},
      {"long description raised again", 52, "FOO.ZIP", "<>",
       Dots("FOO.ZIP······") + std::string(60, 'x') + Dots("·:··1"),
       Dots("FOO.ZIP······") + std::string(60, 'x') + Dots("·:··2")},
      {"long description, blanks before the old field stay", 52, "FOO.ZIP", "<>",
       Dots("FOO.ZIP······") + std::string(60, 'x') + Dots("···:··4"),
       Dots("FOO.ZIP······") + std::string(60, 'x') + Dots("···:··5")},
      {"long description: a field after blanks stays where it stood", 52, "FOO.ZIP", "<>",
       Padded("FOO.ZIP······" + std::string(60, 'x'), 74) + Dots("·:··4"),
       Padded("FOO.ZIP······" + std::string(60, 'x'), 74) + Dots("·:··5")},
      {"size and date before the description", 52, "13QUES.ROY", "<>",
       Dots("13QUES.ROY······13696·01-01-89··One·persons·answers·to·the·thirteen·questions"),
       Dots("13QUES.ROY······13696·01-01-89··One·persons·answers·to·the·thirteen·questions·:··1")},
      {"description at column 9, longer than W", 52, "FOO.ZIP", "<>",
       Dots("FOO.ZIP·") + std::string(46, 'x'),
       Dots("FOO.ZIP·") + std::string(46, 'x') + Dots("·:··1")},
      {"mistyped column on a start-form list", 52, "FOO.ZIP", "<>",
       Dots("FOO.ZIP······<·12>") + std::string(40, 'x'),
       Dots("FOO.ZIP······<·12>") + std::string(40, 'x') + Dots("·:··1")},
      {"places 1 2 read 0", 52, "FOO.ZIP", "<>", Padded("FOO.ZIP······Nice", 51) + Dots("·:1·2"),
       Padded("FOO.ZIP······Nice", 51) + Dots("·:··1")},
      {"two places are no field", 52, "FOO.ZIP", "<>", Dots("FOO.ZIP······Nice·:·5"),
       Padded("FOO.ZIP······Nice·:·5", 51) + Dots("·:··1")},
      {"colon of the description", 52, "FOO.ZIP", "<>", Dots("FOO.ZIP······Time:·5·min"),
       Padded("FOO.ZIP······Time:·5·min", 51) + Dots("·:··1")},
      {"field after a colon of the description", 52, "FOO.ZIP", "<>",
       Padded("FOO.ZIP······Time:·5·min", 51) + Dots("·:··3"),
       Padded("FOO.ZIP······Time:·5·min", 51) + Dots("·:··4")},
      {"tab in front of the colon", 52, "FOO.ZIP", "<>", Dots("FOO.ZIP······Nice\t:··5"),
       Padded("FOO.ZIP······Nice\t:··5", 51) + Dots("·:··1")},
      {"trailing blanks after the field", 52, "FOO.ZIP", "<>",
       Padded("FOO.ZIP······Nice", 51) + Dots("·:··6····"),
       Padded("FOO.ZIP······Nice", 51) + Dots("·:··7")},
      // The count is the field's own, not the last three characters of the line (123).
      {"text after the field", 52, "FOO.ZIP", "<>", Dots("FOO.ZIP······Nice·:··7·Rev·123"),
       Padded("FOO.ZIP······Nice·Rev·123", 51) + Dots("·:··8")},
      {"998 becomes 999", 52, "FOO.ZIP", "<>", Padded("FOO.ZIP······Nice", 51) + Dots("·:998"),
       Padded("FOO.ZIP······Nice", 51) + Dots("·:999")},
      {"999 stays 999", 52, "FOO.ZIP", "<>", Padded("FOO.ZIP······Nice", 51) + Dots("·:999"),
       Padded("FOO.ZIP······Nice", 51) + Dots("·:999")},
      {"start-form field left alone", 52, "FOO.ZIP", "<>", Dots("FOO.ZIP······<··5>Nice"),
       Padded("FOO.ZIP······<··5>Nice", 51) + Dots("·:··1")},
      {"name alone", 52, "FOO.ZIP", "<>", "FOO.ZIP", Padded("FOO.ZIP", 51) + Dots("·:··1")},
      {"name alone of 14 characters", 52, "ABCDEFGHIJ.ZIP", "<>", "ABCDEFGHIJ.ZIP",
       Padded("ABCDEFGHIJ.ZIP", 52) + Dots("·:··1")},
      {"name alone, field raised in place", 52, "FOO.ZIP", "<>",
       Padded("FOO.ZIP", 51) + Dots("·:··1"), Padded("FOO.ZIP", 51) + Dots("·:··2")},
      {"only blanks after a short name", 52, "FOO.ZIP", "<>", Dots("FOO.ZIP····"),
       Padded("FOO.ZIP", 51) + Dots("·:··1")},
      {"another file's line", 52, "FOO.ZIP", "<>", Dots("FOOBAR.ZIP···Nice"),
       Dots("FOOBAR.ZIP···Nice")},
  });
}

// Lines longer than the 128 characters a DOS-era buffer held go through whole.
TEST(CheckFileNameTest, LongLinesStayWhole) {
  // With a 64-character name and `where` 75, the expected blank stands at column 126, because the
  // text before it is padded to 125.
  const std::string tail(290, 'd');
  const std::string long_name(64, 'N');
  // "FOO.ZIP" and six blanks are 13 characters, so the first line is 303 long. In the second case
  // the field's opening sits at column 268, past the 255 characters that Join and Text<255> keep.
  ExpectFieldCases({
      {"start form on a 303-character line", 0, "FOO.ZIP", "<>", Dots("FOO.ZIP······") + tail,
       Dots("FOO.ZIP······<··1>") + tail},
      {"start form found past column 255", 0, "FOO.ZIP", "<>",
       Dots("FOO.ZIP") + std::string(260, ' ') + Dots("<··8>x"),
       Dots("FOO.ZIP") + std::string(260, ' ') + Dots("<··9>x")},
      {"end form after a 64-character name", 75, long_name.c_str(), "<>", long_name + Dots("·Nice"),
       Padded(long_name + Dots("·Nice"), 125) + Dots("·:··1")},
      {"end form after a 64-character name, raised", 75, long_name.c_str(), "<>",
       Padded(long_name + Dots("·Nice"), 125) + Dots("·:··1"),
       Padded(long_name + Dots("·Nice"), 125) + Dots("·:··2")},
      {"someone else's 300-character line", 52, "FOO.ZIP", "<>", std::string(300, 'c'),
       std::string(300, 'c')},
  });
}

// Each line is raised three times. All but one start with no field, so the count ends at 3.
TEST(CheckFileNameTest, RepeatedIncrementsKeepOneField) {
  struct Case {
    Int16 where;
    const char* name;
    const char* delimiters;
    const char* line;
    std::string after_three;
  };
  // A line that already holds a field keeps its tab, since no field is inserted. "<··4>" raised
  // three times reads 7.
  const Case cases[] = {
      {0, "FOO.ZIP", "<>", "FOO.ZIP", Dots("FOO.ZIP······<··3>")},
      {0, "FOO(1).ZIP", "()", "FOO(1).ZIP", Dots("FOO(1).ZIP···(··3)")},
      {0, "FOO{1}.ZIP", "{}", "FOO{1}.ZIP·Nice", Dots("FOO{1}.ZIP·{··3}Nice")},
      {0, "A.ZIP", "::", "A.ZIP·Time:·5", Dots("A.ZIP·:··3:Time:·5")},
      // An opening character before the description: the field goes in front of it, and the
      // tab that ends the name becomes a blank when the first field goes in.
      {0, "FOO.ZIP", "()", "FOO.ZIP\t(C)1994·Foo", Dots("FOO.ZIP·(··3)(C)1994·Foo")},
      {0, "FOO.ZIP", "::", "FOO.ZIP\tTime:·5·min", Dots("FOO.ZIP·:··3:Time:·5·min")},
      {0, "FOO.ZIP", "<>", "FOO.ZIP\t<··4>Foo\tBar", Dots("FOO.ZIP\t<··7>Foo\tBar")},
      {52, "FOO.ZIP", "<>", "FOO.ZIP", Padded("FOO.ZIP", 51) + Dots("·:··3")},
      {52, "FOO.ZIP", "<>", "FOO.ZIP·Nice", Padded("FOO.ZIP·Nice", 46) + Dots("·:··3")},
      {52, "FOO.ZIP", "<>",
       "FOO.ZIP······13696·01-01-89··One·persons·answers·to·the·thirteen·questions",
       Dots("FOO.ZIP······13696·01-01-89··One·persons·answers·to·the·thirteen·questions·:··3")},
      {75, "ABCDEFGHIJ.ZIP", "<>", "ABCDEFGHIJ.ZIP", Padded("ABCDEFGHIJ.ZIP", 75) + Dots("·:··3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Here the table holds raw "·" notation, converted on the copy. after_three was converted when
    // the table was built.
    std::string line = Dots(c.line);
    // The first call inserts the field and so may lengthen the line. Only the later calls are held
    // to the same size.
    EXPECT_TRUE(CHECKFILENAME(c.where, c.name, line, c.delimiters));
    for (int i = 2; i <= 3; ++i) {
      const std::size_t size_before = line.size();
      EXPECT_TRUE(CHECKFILENAME(c.where, c.name, line, c.delimiters)) << "increment " << i;
      // An equal size after the second and third calls shows the field was rewritten where it
      // stood, not inserted again or moved.
      EXPECT_EQ(line.size(), size_before) << "the field moved at increment " << i;
    }
    EXPECT_EQ(line, c.after_three);
  }
}

// READENDFORM needs a blank, the line's last colon and three places right after it. It takes that
// field and the one blank in front of it out of the line, and returns the places' count.
TEST(ReadEndFormTest, FindsOnlyAFieldAtTheLastColon) {
  struct Case {
    std::string line;
    bool found;
    Int16 count;
    std::string rest;
  };
  // "X·:·42···" leaves "X" with 42, and "X··:··7" leaves "X·". Places that are no number, such as
  // "1·2", still give a found field with count 0. Blanks at the line's end are trimmed even when
  // nothing is found, as "Time:·5·min···" shows.
  const Case cases[] = {
      {Dots("FOO.ZIP······Nice·:··7"), true, 7, Dots("FOO.ZIP······Nice")},
      {Dots("X·:·42···"), true, 42, "X"},
      {Dots("X·:123"), true, 123, "X"},
      {Dots("X·:000"), true, 0, "X"},
      {Dots("X··:··7"), true, 7, Dots("X·")},  // blanks in front of the field stay
      {Dots("X·:1·2"), true, 0, "X"},          // a blank between digits: no number
      {Dots("X·:··5x"), true, 5, "Xx"},        // the field's own places, text after kept
      {Dots("·:··5"), true, 5, ""},
      {Dots(":··5"), false, 0, Dots(":··5")},  // no room for the blank in front
      {Dots("X:··5"), false, 0, Dots("X:··5")},
      {Dots("X·:·5"), false, 0, Dots("X·:·5")},
      {Dots("X·:·a5"), false, 0, Dots("X·:·a5")},
      {Dots("X·:··5·y:·7"), false, 0, Dots("X·:··5·y:·7")},  // only the last colon counts
      {Dots("Time:·5·min···"), false, 0, Dots("Time:·5·min")},
      {"", false, 0, ""},
      {std::string(300, 'x') + Dots("·:·42"), true, 42, std::string(300, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.line + "\"");
    // READENDFORM cuts the field out of its argument, so it works on a copy and `rest` is compared
    // with what is left.
    std::string line = c.line;
    EndFormReading reading = READENDFORM(line);
    // When nothing is found the count is 0 and only trailing blanks may have gone from the line.
    EXPECT_EQ(reading.found, c.found);
    EXPECT_EQ(reading.count, c.count);
    EXPECT_EQ(line, c.rest);
  }
}

}  // namespace
}  // namespace tik
