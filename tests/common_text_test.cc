// The text rules every operation on a list line or a log line relies on: 1-based positions,
// silent cuts at a declared maximum, and copies, inserts and deletes that never fail.
#include <gtest/gtest.h>

#include <string>

#include "common/text/text.h"

namespace tik {
namespace {

const std::string k255(255, 'x');
const std::string k256 = k255 + "y";

TEST(TextTest, PosFindsFirstOccurrenceCaseSensitively) {
  struct Case {
    const char* needle;
    std::string hay;
    std::size_t want;
  };
  const Case cases[] = {
      {"b", "abcb", 2},    // first of two
      {"abc", "abc", 1},   // the whole text
      {"B", "abc", 0},     // case counts
      {"abcd", "abc", 0},  // longer than the text
      {"", "abc", 0},      // nothing is found of an empty text
      {"a", "", 0},        // nothing is found in an empty text
      {"", "", 0},
      {" DL-", "= DL-X", 2},
      {"c", std::string("ab\0c", 4), 4},  // a NUL is an ordinary character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Pos(\"" << c.needle << "\", \"" << c.hay << "\")");
    EXPECT_EQ(Pos(c.needle, c.hay), c.want);
  }
}

TEST(TextTest, CopyClampsPositionAndCount) {
  struct Case {
    long pos;
    long count;
    const char* want;
  };
  const Case cases[] = {
      {1, 3, "abc"},         // from the start
      {2, 2, "bc"},          // from inside
      {0, 2, "ab"},          // a position of 0 counts as 1
      {-5, 2, "ab"},         // and so does one below 0
      {4, 10, "def"},        // a count past the end yields the rest
      {1, 32767, "abcdef"},  // the largest count
      {6, 1, "f"},           // the last character
      {7, 1, ""},            // one past the end
      {300, 1, ""},          // far beyond the end
      {2, 0, ""},            // nothing taken
      {2, -1, ""},           // a negative count takes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Copy(\"abcdef\", " << c.pos << ", " << c.count << ")");
    EXPECT_EQ(Copy("abcdef", c.pos, c.count), c.want);
  }
  EXPECT_EQ(Copy("", 1, 1), "");
}

TEST(TextTest, InsertPlacesTextAndKeepsMaximum) {
  struct Case {
    std::string what;
    std::string into;
    long pos;
    std::size_t max;
    std::string want;
  };
  const Case cases[] = {
      {"XY", "abc", 1, kMaxText, "XYabc"},
      {"XY", "abc", 2, kMaxText, "aXYbc"},
      {"XY", "abc", 3, kMaxText, "abXYc"},
      {"XY", "abc", 4, kMaxText, "abcXY"},   // right after the end
      {"XY", "abc", 99, kMaxText, "abcXY"},  // beyond the end appends
      {"XY", "abc", 0, kMaxText, "XYabc"},   // at or below 1: in front
      {"XY", "abc", -3, kMaxText, "XYabc"},
      {"XY", "", 5, kMaxText, "XY"},
      {"", "abc", 2, kMaxText, "abc"},
      {"XY", k255, 1, kMaxText, "XY" + k255.substr(0, 253)},     // the tail falls off
      {"XY", k255, 256, kMaxText, k255},                         // appended, then cut away
      {"<  1>", "FILE.ZIP    desc", 9, 16, "FILE.ZIP<  1>   "},  // a smaller maximum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Insert(\"" << c.what << "\", \"" << c.into << "\", "
                                      << c.pos << ", " << c.max << ")");
    std::string s = c.into;
    Insert(c.what, s, c.pos, c.max);
    EXPECT_EQ(s, c.want);
  }
}

TEST(TextTest, DeleteIgnoresPositionsBeyondEnd) {
  struct Case {
    long pos;
    long count;
    const char* want;
  };
  const Case cases[] = {
      {1, 2, "cdef"},      // from the start
      {3, 2, "abef"},      // from inside
      {5, 10, "abcd"},     // a count past the end deletes to the end
      {6, 1, "abcde"},     // the last character
      {7, 1, "abcdef"},    // beyond the end: nothing changes
      {300, 5, "abcdef"},  // far beyond the end
      {2, 0, "abcdef"},    // nothing deleted
      {2, -1, "abcdef"},   // a negative count deletes nothing
      {0, 2, "abcdef"},    // no position 0 to delete at
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Delete(\"abcdef\", " << c.pos << ", " << c.count << ")");
    std::string s = "abcdef";
    Delete(s, c.pos, c.count);
    EXPECT_EQ(s, c.want);
  }
}

TEST(TextTest, JoinKeepsFirst255Characters) {
  EXPECT_EQ(Join("D:\\UPLOAD\\", "FILES.BBS"), "D:\\UPLOAD\\FILES.BBS");
  EXPECT_EQ(Join("", ""), "");
  EXPECT_EQ(Join(k255, "z"), k255);
  EXPECT_EQ(Join("z", k255), "z" + k255.substr(0, 254));
  EXPECT_EQ(Join(k256, k256), k255);
}

TEST(TextTest, TextKeepsDeclaredMaximumOnEveryAssignment) {
  const std::string path65 = "D:\\" + std::string(62, 'P');
  Text<64> path(path65);
  EXPECT_EQ(path.str(), path65.substr(0, 64));
  path = std::string_view("C:\\SHORT\\");
  EXPECT_EQ(path.str(), "C:\\SHORT\\");
  path = std::string_view(path65);
  EXPECT_EQ(path.size(), 64u);
  path = std::string_view(std::string(64, 'q'));
  EXPECT_EQ(path.str(), std::string(64, 'q'));  // exactly the maximum stays whole

  // A longer text assigned to a shorter one: the log line's path into a 64-character name.
  const Text<128> line(k256.c_str());
  EXPECT_EQ(line.str(), k255.substr(0, 128));
  const Text<64> name(line);
  EXPECT_EQ(name.str(), k255.substr(0, 64));
  const Text<255> longest(k256);
  EXPECT_EQ(longest.str(), k255);
  Text<5> count;
  EXPECT_TRUE(count.empty());
  count = std::string_view("  123>");
  EXPECT_EQ(count.str(), "  123");
}

TEST(TextTest, BlankIsCharacter32Only) {
  EXPECT_TRUE(IsBlank(' '));
  for (char c : {'\t', '\0', '\r', '\n', '\x1a', '\x1f', '\x21', '\xff', '\xa0'}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
    EXPECT_FALSE(IsBlank(c));
  }
}

TEST(TextTest, AtOutsideTextHoldsNoCharacter) {
  EXPECT_EQ(At("abc", 1), 'a');
  EXPECT_EQ(At("abc", 3), 'c');
  EXPECT_EQ(At("abc", 0), '\0');
  EXPECT_EQ(At("abc", 4), '\0');
  EXPECT_EQ(At("", 1), '\0');
}

}  // namespace
}  // namespace tik
