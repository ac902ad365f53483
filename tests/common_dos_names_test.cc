// Where the DOS names of a board's logs and lists, and the names a sysop types, lie on the host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/dos_names.h"

namespace tik {
namespace {

// Drive X lies at "/drv/X"; the letter passed shows which drive a name was put on.
std::string TestRoot(char letter) {
  return std::string("/drv/") + letter;
}

TEST(DosNamesTest, MapDosNameResolvesDrivesAndDots) {
  struct Case {
    const char* name;
    const char* base;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      // Drives, either case, with or without the backslash after the colon.
      {"D:\\UPLOAD\\NEW.ARC", "/drv/D", {"UPLOAD", "NEW.ARC"}},
      {"d:\\upload\\new.arc", "/drv/D", {"upload", "new.arc"}},
      {"c:\\MAX\\", "/drv/C", {"MAX"}},
      {"D:FILES.BBS", "/drv/D", {"FILES.BBS"}},
      {"D:", "/drv/D", {}},
      {"D:\\", "/drv/D", {}},
      {"z:/files/x", "/drv/Z", {"files", "x"}},
      // ".." stops at a drive's root, as on DOS.
      {"D:\\..\\..\\ETC\\PASSWD", "/drv/D", {"ETC", "PASSWD"}},
      {"D:\\A\\..\\..\\B", "/drv/D", {"B"}},
      {"D:..", "/drv/D", {}},
      {"D:\\A\\B\\..\\C", "/drv/D", {"A", "C"}},
      // A backslash without a drive: the current drive, whose root is the current directory.
      {"\\MAX\\FILES.BBS", ".", {"MAX", "FILES.BBS"}},
      {"\\..\\..\\X", ".", {"X"}},
      {"\\", ".", {}},
      // A slash without a drive: a host absolute name.
      {"/var/bbs/log/max.log", "/", {"var", "bbs", "log", "max.log"}},
      {"/../x", "/", {"x"}},
      {"/", "/", {}},
      // Anything else is relative to the current directory, and ".." climbs as on the host.
      {"max.log", ".", {"max.log"}},
      {"log/max.log", ".", {"log", "max.log"}},
      {"../log/max.log", "./..", {"log", "max.log"}},
      {"../../x", "./../..", {"x"}},
      {"a/../../x", "./..", {"x"}},
      {"a/b/../../..", "./..", {}},
      {"", ".", {}},
      // "." and empty components are dropped; "\" and "/" both separate.
      {"D:\\.\\A\\\\B\\.", "/drv/D", {"A", "B"}},
      {"D:/UP\\DIR/NEW.ARC", "/drv/D", {"UP", "DIR", "NEW.ARC"}},
      {"./a//b/", ".", {"a", "b"}},
      // Components that merely start with dots are names.
      {"D:\\...\\.A\\..B", "/drv/D", {"...", ".A", "..B"}},
      // Only a letter and a colon make a drive.
      {"1:\\X", ".", {"1:", "X"}},
      {"DD:\\X", ".", {"DD:", "X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostName host = MapDosName(c.name, TestRoot);
    EXPECT_EQ(host.base, c.base);
    EXPECT_EQ(host.parts, c.parts);
  }
}

TEST(DosNamesTest, DriveRootComesFromEnvironmentOrCurrentDirectory) {
  ::setenv("TIK_DRIVE_Q", "/srv/bbs/q", 1);
  EXPECT_EQ(DriveRootFromEnvironment('Q'), "/srv/bbs/q");
  ::setenv("TIK_DRIVE_Q", "", 1);
  EXPECT_EQ(DriveRootFromEnvironment('Q'), ".");
  ::unsetenv("TIK_DRIVE_Q");
  EXPECT_EQ(DriveRootFromEnvironment('Q'), ".");
}

}  // namespace
}  // namespace tik
