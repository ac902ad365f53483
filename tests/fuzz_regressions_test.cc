// List lines on which two downloads of one file once went wrong: the second download must find
// the field the first one wrote and raise it in its place, and a line of another file must stay
// as it is.
#include <gtest/gtest.h>

#include <string>

#include "counterfield/increment.h"

namespace tik {
namespace {

std::string Blanks(std::size_t n) {
  return std::string(n, ' ');
}

struct TwoDownloadsCase {
  const char* note;
  Int16 where;
  const char* name;
  const char* delimiters;
  std::string before;
  std::string once;   // after the first download
  std::string twice;  // after the second
};

std::ostream& operator<<(std::ostream& os, const TwoDownloadsCase& c) {
  return os << c.note << " (column " << c.where << ", " << c.delimiters << ")";
}

TEST(TwoDownloadsTest, SecondDownloadRaisesTheFirstOnesField) {
  const std::string long_name = "THE-BOARD-ARCHIVE-OF-1993-SHAREWARE-GAMES-AND-TOOLS-PART1.ZIP";
  const TwoDownloadsCase cases[] = {
      // A name of 14 characters or more alone on its line: the field follows it by the same
      // distance each time, and the name is never cut at the column.
      {"long name alone", 52, "WOLFENSTEIN3D.EXE", "<>", "WOLFENSTEIN3D.EXE",
       "WOLFENSTEIN3D.EXE" + Blanks(38) + " :  1", "WOLFENSTEIN3D.EXE" + Blanks(38) + " :  2"},
      {"name longer than the column", 50, long_name.c_str(), "<>", long_name,
       long_name + Blanks(36) + " :  1", long_name + Blanks(36) + " :  2"},
      {"short name alone", 52, "FOO.ZIP", "<>", "FOO.ZIP", "FOO.ZIP" + Blanks(44) + " :  1",
       "FOO.ZIP" + Blanks(44) + " :  2"},
      // An opening delimiter before the description that starts no field: the new field goes in
      // front of it, where the next download looks first.
      {"tab, then (C)", 0, "FOO.ZIP", "()", "FOO.ZIP\t(C)1994 Acme tools",
       "FOO.ZIP (  1)(C)1994 Acme tools", "FOO.ZIP (  2)(C)1994 Acme tools"},
      {"tab, then a time", 0, "FOO.ZIP", "::", "FOO.ZIP\tTime:5 minutes",
       "FOO.ZIP :  1:Time:5 minutes", "FOO.ZIP :  2:Time:5 minutes"},
      {"name alone with a colon after a tab", 0, "FOO.ZIP", "::", "FOO.ZIP\tv:2",
       "FOO.ZIP :  1:v:2", "FOO.ZIP :  2:v:2"},
      // The opening delimiter ends a name only where a field follows it.
      {"FOO is not FOO(1).ZIP", 0, "FOO", "()", "FOO(1).ZIP    Part one", "FOO(1).ZIP    Part one",
       "FOO(1).ZIP    Part one"},
      {"field right after the name", 0, "FOO.ZIP", "()", "FOO.ZIP(  7)Nice", "FOO.ZIP(  8)Nice",
       "FOO.ZIP(  9)Nice"},
      // A logged name that holds the tab ending the entry's name: the tab is the name's, so it
      // stays, or the next download of that name would no longer find the line.
      {"logged name holding the tab", 0, "W\t", "<>", "W\t Part one", "W\t <  1>Part one",
       "W\t <  2>Part one"},
  };
  for (const TwoDownloadsCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c);
    std::string line = c.before;
    const bool raised = c.before != c.once;
    EXPECT_EQ(CHECKFILENAME(c.where, c.name, line, c.delimiters), raised);
    EXPECT_EQ(line, c.once);
    EXPECT_EQ(CHECKFILENAME(c.where, c.name, line, c.delimiters), raised);
    EXPECT_EQ(line, c.twice);
  }
}

}  // namespace
}  // namespace tik
