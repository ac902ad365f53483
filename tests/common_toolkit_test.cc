// The string toolkit as the counter field, the log pass and the area scan use it, and the
// number rules of counts, columns and style options.
#include <gtest/gtest.h>

#include <string>

#include "common/text/toolkit.h"

namespace tik {
namespace {

TEST(ToolkitTest, UpperChangesOnlyAsciiLetters) {
  EXPECT_EQ(UPPER("files.bbs"), "FILES.BBS");
  EXPECT_EQ(UPPER("azAZ09"), "AZAZ09");
  // The neighbours of the letter ranges ("`{" and "@[") and every byte above 127, whether a
  // code-page 437 accented letter or part of a UTF-8 sequence, stay as they are.
  EXPECT_EQ(UPPER("`{@[~"), "`{@[~");
  const std::string high = "caf\xe9 \x82t\xc3\xa9 \x81\xa4\xff";
  EXPECT_EQ(UPPER(high), "CAF\xe9 \x82T\xc3\xa9 \x81\xa4\xff");
  EXPECT_EQ(UPPER(""), "");
  std::string in_place = "new.arc \xe9";
  UpperInPlace(in_place);
  EXPECT_EQ(in_place, "NEW.ARC \xe9");
}

TEST(ToolkitTest, StripRemovesEveryOrTrailingCharacter) {
  struct Case {
    char mode;
    char c;
    const char* s;
    const char* want;
  };
  const Case cases[] = {
      {'A', ' ', " 1 2 ", "12"},     // every blank, wherever it stands
      {'a', ' ', " 1 2 ", "12"},     // the mode letter in either case
      {'R', ' ', " 1 2  ", " 1 2"},  // only the trailing ones
      {'r', ' ', " 1 2  ", " 1 2"}, {'R', ' ', "   ", ""},
      {'A', ' ', "", ""},           {'R', ' ', "a\t ", "a\t"},  // a tab is not the blank
      {'A', ':', "a:b:", "ab"},                                 // any character
      {'L', ' ', " 1 2 ", " 1 2 "},                             // an unknown mode changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "STRIP('" << c.mode << "', '" << c.c << "', \"" << c.s << "\")");
    EXPECT_EQ(STRIP(c.mode, c.c, c.s), c.want);
  }
}

TEST(ToolkitTest, FirstAndLastTakeWholeTextWhenShorter) {
  struct Case {
    std::size_t count;
    const char* s;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {3, "abcdef", "abc", "def"},
      {6, "abcdef", "abcdef", "abcdef"},
      {7, "abcdef", "abcdef", "abcdef"},
      {0, "abcdef", "", ""},
      {2, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " of \"" << c.s << "\"");
    EXPECT_EQ(FIRST(c.count, c.s), c.first);
    EXPECT_EQ(LAST(c.count, c.s), c.last);
  }
}

TEST(ToolkitTest, PadLeftGivesExactLength) {
  EXPECT_EQ(PADLEFT("FILE.ZIP", 12, ' '), "FILE.ZIP    ");
  EXPECT_EQ(PADLEFT("FILE.ZIP", 8, ' '), "FILE.ZIP");
  EXPECT_EQ(PADLEFT("", 3, '.'), "...");
  EXPECT_EQ(PADLEFT("", 0, ' '), "");
  EXPECT_EQ(PADLEFT("FILE.ZIP", 4, ' '), "FILE");
}

TEST(ToolkitTest, LastPosFindsLastOccurrence) {
  EXPECT_EQ(LASTPOS(':', "a:b:c"), 4u);
  EXPECT_EQ(LASTPOS(':', ":"), 1u);
  EXPECT_EQ(LASTPOS(':', "abc"), 0u);
  EXPECT_EQ(LASTPOS(':', ""), 0u);
  EXPECT_EQ(LASTPOS('\\', "D:\\UPLOAD\\NEW.ARC"), 10u);
}

TEST(ToolkitTest, ReplicateRepeatsCharacter) {
  EXPECT_EQ(REPLICATE(13, ' '), std::string(13, ' '));
  EXPECT_EQ(REPLICATE(1, '-'), "-");
  EXPECT_EQ(REPLICATE(0, ' '), "");
  EXPECT_EQ(REPLICATE(-4, ' '), "");
}

TEST(ToolkitTest, TextToNumberAcceptsNumbers) {
  struct Case {
    const char* s;
    Int16 want;
  };
  const Case cases[] = {
      {"0", 0},
      {"7", 7},
      {"  5", 5},  // leading blanks are skipped
      {" 42", 42},
      {"123", 123},
      {"+7", 7},
      {"-7", -7},
      {"  -0", 0},
      {"007", 7},
      {"0000000000032767", 32767},  // leading zeros never overflow
      {"32767", 32767},             // the 16-bit limits
      {"-32768", -32768},
      {"$0", 0},
      {"$1a", 26},  // hexadecimal digits in either case
      {"$1A", 26},
      {"$ff", 255},
      {"$7FFF", 32767},
      {"$8000", -32768},  // the upper half of a 16-bit word is negative
      {"$FFFF", -1},
      {"-$10", -16},
      {" +$F", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "\"" << c.s << "\"");
    NumberReading r = TextToNumber(c.s);
    EXPECT_EQ(r.error_pos, 0u);
    EXPECT_EQ(r.value, c.want);
    EXPECT_EQ(STR_TO_INT(c.s), c.want);
  }
}

TEST(ToolkitTest, TextToNumberRejectsWithPositionOfFirstMisfit) {
  struct Case {
    const char* s;
    std::size_t error_pos;
  };
  const Case cases[] = {
      {"", 1},     // an empty text
      {"   ", 4},  // blanks alone: the digit is missing after them
      {"+", 2},    // a sign alone
      {"-", 2},
      {"$", 2},  // "$" alone
      {"-$", 3},
      {"a", 1},
      {"1 2", 2},  // a blank after a digit: the end form's "1 2" is no
                   // number
      {"5 ", 2},   // trailing blanks are not skipped
      {"12a", 3},  // trailing junk
      {"1.5", 2},
      {"+-1", 2},  // one sign only
      {"--1", 2},
      {"\t5", 1},  // a tab is not a blank
      {"$G", 2},
      {"$-1", 2},
      {"0x10", 2},
      {"32768", 5},  // past the 16-bit limits, at the
                     // digit that overflows
      {"-32769", 6},
      {"99999", 5},
      {"100000", 6},
      {"$10000", 6},
      {"$FFFFF", 6},
      {"<", 1},  // a delimiter where a count belongs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "\"" << c.s << "\"");
    NumberReading r = TextToNumber(c.s);
    EXPECT_EQ(r.error_pos, c.error_pos);
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(STR_TO_INT(c.s), 0);
  }
}

TEST(ToolkitTest, NumberToTextRightJustifies) {
  struct Case {
    long n;
    std::size_t width;
    const char* want;
  };
  const Case cases[] = {
      {5, 3, "  5"},       {42, 3, " 42"},
      {999, 3, "999"},     {1000, 3, "1000"},  // longer than the width: written whole
      {0, 3, "  0"},       {-5, 3, " -5"},     // the sign takes a place
      {-42, 3, "-42"},     {-100, 3, "-100"},
      {32767, 0, "32767"}, {-32768, 1, "-32768"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << " in " << c.width);
    EXPECT_EQ(NumberToText(c.n, c.width), c.want);
  }
}

}  // namespace
}  // namespace tik
