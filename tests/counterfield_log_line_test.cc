// Which activity log lines count as downloads, and the directory and file name taken from them.
#include <gtest/gtest.h>

#include <string>

#include "counterfield/log_line.h"

namespace tik {
namespace {

struct Row {
  std::string line;
  bool include_display;
  bool counted;
  std::string path;
  std::string filename;
  bool too_long;
};

// A line that is passed over; what else it yields does not matter.
Row Ignored(std::string line, bool include_display = true) {
  return {std::move(line), include_display, false, "", "", false};
}

Row Counted(std::string line, std::string path, std::string name, bool include_display = true) {
  return {std::move(line), include_display, true, std::move(path), std::move(name), false};
}

void ExpectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE("\"" + row.line + "\"" + (row.include_display ? "" : " /D"));
    LoggedFile logged = ReadLogLine(row.line, row.include_display);
    ASSERT_EQ(logged.counted, row.counted);
    if (!row.counted) continue;
    EXPECT_EQ(logged.path, row.path);
    EXPECT_EQ(logged.filename, row.filename);
    EXPECT_EQ(logged.too_long, row.too_long);
  }
}

TEST(ReadLogLineTest, BoardPackageLines) {
  ExpectRows({
      Counted(R"(= 14 Dec 21:05:47 MAX  DL-Z C:\MAX\FILE\UTIL\PKZ204G.EXE)", R"(C:\MAX\FILE\UTIL\)",
              "PKZ204G.EXE"),
      Counted(R"(= 14 Dec 21:41:53 MAX  DL-D c:\max\file\newup\FDN203.ARJ)",
              R"(C:\MAX\FILE\NEWUP\)", "FDN203.ARJ"),
      Counted(R"(= 14 Dec 21:52:40 MAX  DL-1 C:\MAX\FILE\UTIL\FV153.ZIP)", R"(C:\MAX\FILE\UTIL\)",
              "FV153.ZIP"),
      Counted(R"(= 14 Dec 21:03:05 MAX  Display C:\MAX\FILE\UTIL\README.1ST)",
              R"(C:\MAX\FILE\UTIL\)", "README.1ST"),
      Counted(R"(= 02 Mar 19:44:10 OPUS Display D:\OPUS\FILES\BULLETIN.TXT)", R"(D:\OPUS\FILES\)",
              "BULLETIN.TXT"),
      Counted(R"(= 02 Mar 19:47:31 OPUS DL-X D:\OPUS\FILES\GAMES\TETRIS.LZH)",
              R"(D:\OPUS\FILES\GAMES\)", "TETRIS.LZH"),
      // Binkley: "/32" or a blank after the protocol letter, "X:" for the fallback protocol;
      // whatever stands before the drive letter is dropped.
      Counted(R"(+ 15 Dec 03:25:31 BINK Sent-Z/32 C:\MAX\FILE\UTIL\PKZ204G.EXE)",
              R"(C:\MAX\FILE\UTIL\)", "PKZ204G.EXE"),
      Counted(R"(+ 15 Dec 05:04:01 BINK Sent-J  C:\FILES\FREQ\ALLFILES.ZIP)", R"(C:\FILES\FREQ\)",
              "ALLFILES.ZIP"),
      Counted(R"(+ 16 Dec 09:15:12.90 BINK Sent-H/32 C:\MAX\FILE\UTIL\ARJ241A.EXE)",
              R"(C:\MAX\FILE\UTIL\)", "ARJ241A.EXE"),
      Counted(R"(+ 15 Dec 05:21:09 BINK Sent-X: C:\BINK\OUTBOUND\2C4E0A11.PKT)",
              R"(C:\BINK\OUTBOUND\)", "2C4E0A11.PKT"),
      // Near misses.
      Ignored(R"(= 14 Dec 21:10:02 MAX  UL-Z C:\MAX\FILE\NEWUP\NEWGAME.ZIP)"),
      Ignored(R"(+ 15 Dec 03:25:33 BINK +CPS: 1650 (52736 bytes) Efficiency: 68%)"),
      Ignored(R"(+ 15 Dec 03:30:02 BINK Received-Z/32 C:\BINK\INBOUND\0000FFFE.MO0)"),
      Ignored(R"(! 14 Dec 21:12:00 MAX  Can't open "R:\DOS\UTIL\4DOS50.ZIP" (2))"),
      Ignored(R"(: 14 Dec 21:00:11 MAX  Given 90 minutes)"),
  });
}

TEST(ReadLogLineTest, MarkersAndFirstCharacter) {
  ExpectRows({
      Counted(R"(= x DL-Z C:\A\B.ZIP)", R"(C:\A\)", "B.ZIP"),
      Ignored(R"(+ x DL-Z C:\A\B.ZIP)"),  // "+" counts only " Sent-"
      Ignored(R"(= x Sent-Z C:\A\B.ZIP)"),
      Ignored(R"(  x DL-Z C:\A\B.ZIP)"),
      Ignored(R"(=x dl-Z C:\A\B.ZIP)"),
      Ignored(R"(=xDL-Z C:\A\B.ZIP)"),  // no blank in front of the marker
      Ignored(R"(+ x sent-Z C:\A\B.ZIP)"),
      Ignored(R"(+ xSent-Z C:\A\B.ZIP)"),
      Ignored(R"(= x MAX Display C:\A\B.TXT)"),  // one blank: no marker
      Ignored(R"(= x max  display C:\A\B.TXT)"),
      Ignored(R"(= x opus Display C:\A\B.TXT)"),
      Ignored(R"(+ x OPUS Display C:\A\B.TXT)"),
      Ignored(""),
      Ignored("="),
      Counted(R"(= x MAX  Display C:\A\B.TXT)", R"(C:\A\)", "B.TXT", true),
      Ignored(R"(= x MAX  Display C:\A\B.TXT)", false),
      Ignored(R"(= x OPUS Display C:\A\B.TXT)", false),
      Counted(R"(= x OPUS DL-Z C:\A\B.ZIP)", R"(C:\A\)", "B.ZIP", false),
      Counted(R"(+ x BINK Sent-Z C:\A\B.ZIP)", R"(C:\A\)", "B.ZIP", false),
  });
}

TEST(ReadLogLineTest, MarkerPrecedence) {
  ExpectRows({
      // " DL-" first, wherever it stands and whatever the first character chose.
      Counted(R"(+ x Sent-Z C:\SENT\A.ZIP DL-Z C:\DL\B.ZIP)", R"(C:\DL\)", "B.ZIP"),
      Counted(R"(= x MAX  Display C:\SHOW\A.TXT DL-Z C:\DL\B.ZIP)", R"(C:\DL\)", "B.ZIP"),
      // The display marker before " Sent-": the path after one blank, not after two places.
      Counted(R"(+ x Sent-Z OPUS Display \SHOW\A.TXT)", R"(\SHOW\)", "A.TXT"),
      Counted(R"(+ x Sent-Z OPUS Display \SHOW\A.TXT)", R"(OPUS DISPLAY \SHOW\)", "A.TXT", false),
      // Both display markers: the path follows their positions added up (5 + 29 + 13).
      Counted(R"(= x MAX  Display C:\A\B.TXT OPUS Display C:\C\D.TXT)", "", "D.TXT"),
  });
}

TEST(ReadLogLineTest, PathAndName) {
  ExpectRows({
      Counted(R"(= x DL-Z X d:\upload\New.arc)", R"(D:\UPLOAD\)", "NEW.ARC"),
      Counted(R"(= x DL-Z \MAX\FILE\A.ZIP)", R"(\MAX\FILE\)", "A.ZIP"),  // the current drive
      Counted(R"(= x DL-Z A.ZIP)", "", "A.ZIP"),                         // the current directory
      Counted(R"(= x DL-Z D:A.ZIP)", "D:", "A.ZIP"),
      Counted(R"(= x DL-Z c:\max\file\util\pkz204g.exe)", R"(C:\MAX\FILE\UTIL\)", "PKZ204G.EXE"),
      Counted(R"(= x DL-Z C:\A\B.ZIP  )", R"(C:\A\)", "B.ZIP  "),  // trailing blanks kept
      Counted(R"(= x DL-Z C:\A\B.ZIP (x))", R"(C:\A\)", "B.ZIP (X)"),
      Counted("= x DL-Z C:\\A\\\xE4.ZIP", R"(C:\A\)", "\xE4.ZIP"),  // high bytes stay
      Counted(R"(= x DL-Z C:\A\)", R"(C:\A\)", ""),                 // no file named
      Counted(R"(= x DL-Z C:)", "C:", ""),
      Counted(R"(= x DL-Z)", "", ""),  // the path would start past the end
  });
}

// "/" separates the name as "\" does: DOS takes either, and a board on Linux logs host paths.
TEST(ReadLogLineTest, SlashSeparatesTheName) {
  ExpectRows({
      Counted(R"(= x DL-Z C:/MAX/FILE/X.ZIP)", "C:/MAX/FILE/", "X.ZIP"),
      Counted(R"(= 14 Dec 21:05:47 MAX  DL-Z /srv/bbs/file/util/pkz204g.exe)",
              "/SRV/BBS/FILE/UTIL/", "PKZ204G.EXE"),
      Counted(R"(= 14 Dec 21:03:05 MAX  Display /srv/bbs/file/util/readme.1st)",
              "/SRV/BBS/FILE/UTIL/", "README.1ST"),
      Counted(R"(+ 15 Dec 03:25:31 BINK Sent-Z /srv/bbs/file/util/pkz204g.exe)",
              "/SRV/BBS/FILE/UTIL/", "PKZ204G.EXE"),
      Counted(R"(= x DL-Z C:\MAX/FILE\X.ZIP)", R"(C:\MAX/FILE\)", "X.ZIP"),
      Counted(R"(= x DL-Z C:\MAX\FILE/X.ZIP)", R"(C:\MAX\FILE/)", "X.ZIP"),
      Counted(R"(= x DL-Z file/util/x.zip)", "FILE/UTIL/", "X.ZIP"),
      Counted(R"(= x DL-Z D:/A.ZIP)", "D:/", "A.ZIP"),
      // Only what follows a drive letter is kept: text before a host path stays part of it.
      Counted(R"(+ x BINK Sent-Z/32 /srv/bbs/file/x.zip)", "32 /SRV/BBS/FILE/", "X.ZIP"),
      Counted(R"(= x DL-Z /srv/bbs/file/)", "/SRV/BBS/FILE/", ""),  // no file named
      Counted(R"(= x DL-Z C:/)", "C:/", ""),
      Counted(R"(= x DL-Z /)", "/", ""),
  });
}

TEST(ReadLogLineTest, NamesThatWouldBeCutAreTooLong) {
  const std::string head = R"(= 14 Dec 21:05:47 MAX  DL-Z )";
  const std::string dir55 = R"(C:\)" + std::string(51, 'D') + "\\";  // 55 characters
  const std::string dir56 = R"(C:\)" + std::string(52, 'D') + "\\";
  const std::string name59(59, 'N');
  ExpectRows({
      {head + dir55 + "A.ZIP", true, true, dir55, "A.ZIP", false},
      {head + dir56 + "A.ZIP", true, true, dir56, "A.ZIP", true},           // PATH + FILES.BBS: 65
      {head + R"(C:\A\)" + name59, true, true, R"(C:\A\)", name59, false},  // path text: 64
      {head + R"(C:\A\)" + name59 + "X", true, true, R"(C:\A\)", name59 + "X", true},
      // Text before the drive letter counts too: it is what a 64-character buffer would hold.
      {head + "........" + R"(C:\A\)" + std::string(52, 'N'), true, true, R"(C:\A\)",
       std::string(52, 'N'), true},
  });
}

}  // namespace
}  // namespace tik
