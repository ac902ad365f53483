// The log's state with the built tiklog on a real disk: where it lies and how it is made, a
// rerun, a state that is a link, and a download an unmapped drive kept pending, counted once the
// drive is mapped, after a rotation of the log.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/e2e_child.h"

namespace tik::e2e {
namespace {

using E2eLogStateTest = ScratchTest;

const char kList[] = "A.ZIP        <  0> Alpha\r\nB.ZIP        <  0> Beta\r\n";

std::string Download(const std::string& path) {
  return "= 14 Dec 21:05:47 MAX  DL-Z " + path + "\r\n";
}

TEST_F(E2eLogStateTest, TheStateLiesBesideTheLogAndARerunCountsNothing) {
  WriteFile(root() / "c/MAX/MAX.LOG", Download("C:\\FILE\\A.ZIP"));
  WriteFile(root() / "c/FILE/FILES.BBS", kList);
  // The log's name as the sysop types it, in another case: the state follows its host spelling.
  const ChildResult first =
      RunChild({kTiklog, "c:\\max\\max.log", "0"}, Job({Drive('C', "c")}, root()));
  EXPECT_EQ(first.exit_code, 0);
  const fs::path state = root() / "c/MAX/.MAX.LOG.tik-state";
  struct stat st {};
  ASSERT_EQ(::lstat(state.c_str(), &st), 0) << first.errors;
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(state).rfind("tik-state 1\n", 0), 0u);

  const ChildResult again =
      RunChild({kTiklog, "C:\\MAX\\MAX.LOG", "0"}, Job({Drive('C', "c")}, root()));
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.output, kTiklogBanner);
  EXPECT_NE(again.errors.find("going on after line 1 (byte "), std::string::npos) << again.errors;
  EXPECT_EQ(ReadFile(root() / "c/FILE/FILES.BBS"),
            "A.ZIP        <  1> Alpha\r\nB.ZIP        <  0> Beta\r\n");
}

TEST_F(E2eLogStateTest, AStateThatIsALinkIsNotFollowed) {
  WriteFile(root() / "c/MAX/MAX.LOG", Download("C:\\FILE\\A.ZIP"));
  WriteFile(root() / "c/FILE/FILES.BBS", kList);
  WriteFile(root() / "elsewhere", "precious\n");
  fs::create_symlink(root() / "elsewhere", root() / "c/MAX/.MAX.LOG.tik-state");
  const ChildResult run =
      RunChild({kTiklog, "C:\\MAX\\MAX.LOG", "0"}, Job({Drive('C', "c")}, root()));
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.output.substr(kTiklogBanner.size(), 18), "Runtime error 005 ");
  EXPECT_NE(run.errors.find("symbolic link"), std::string::npos) << run.errors;
  EXPECT_EQ(ReadFile(root() / "elsewhere"), "precious\n");
  EXPECT_EQ(ReadFile(root() / "c/FILE/FILES.BBS"), kList);
}

TEST_F(E2eLogStateTest, AnUnmappedDriveKeepsTheDownloadPendingUntilItIsMapped) {
  WriteFile(root() / "c/MAX/MAX.LOG", Download("E:\\FILE\\A.ZIP"));
  WriteFile(root() / "e/FILE/FILES.BBS", kList);
  const ChildResult first =
      RunChild({kTiklog, "C:\\MAX\\MAX.LOG", "0"}, Job({Drive('C', "c")}, root()));
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.output, kTiklogBanner + Crlf({"Directory path E:\\FILE\\ does not exist"}));
  EXPECT_NE(first.errors.find("E:\\FILE\\: unmapped drive"), std::string::npos) << first.errors;
  EXPECT_NE(first.errors.find("pending: 1 unmapped drive"), std::string::npos) << first.errors;

  // The log is rotated by cron, with a new download in the new one; the sysop maps drive E:.
  fs::rename(root() / "c/MAX/MAX.LOG", root() / "c/MAX/MAX.001");
  WriteFile(root() / "c/MAX/MAX.LOG", Download("E:\\FILE\\B.ZIP"));
  const std::vector<std::string> mapped = {Drive('C', "c"), Drive('E', "e")};
  const ChildResult second = RunChild({kTiklog, "C:\\MAX\\MAX.LOG", "0"}, Job(mapped, root()));
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.output, kTiklogBanner + Crlf({"Searching for A.ZIP in E:\\FILE\\FILES.BBS",
                                                 "       Incremented successfully",
                                                 "Searching for B.ZIP in E:\\FILE\\FILES.BBS",
                                                 "       Incremented successfully"}));
  const ChildResult third = RunChild({kTiklog, "C:\\MAX\\MAX.LOG", "0"}, Job(mapped, root()));
  EXPECT_EQ(third.output, kTiklogBanner);
  EXPECT_EQ(ReadFile(root() / "e/FILE/FILES.BBS"),
            "A.ZIP        <  1> Alpha\r\nB.ZIP        <  1> Beta\r\n");
}

}  // namespace
}  // namespace tik::e2e
