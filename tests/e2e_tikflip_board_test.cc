// tikflip over a board whose AREAS.CTL names an area that is gone, one without a list, one with
// an old backup and one twice; then tiklog with column 0 and the same style raises the counts
// tikflip put after the names. Run in every bracket style, with the AREAS.CTL directory named
// the ways a sysop names it.
#include <algorithm>

#include "tests/e2e_child.h"

namespace tik::e2e {
namespace {

constexpr std::string_view kIncremented = "       Incremented successfully";

const std::string kAreas = Crlf({
    "% File areas of a test board",
    "Area ARC",
    "        FileInfo        Archivers",
    "        Download        C:\\FILES\\ARC\\",
    "End Area",
    "Area GONE",
    "        Download        C:\\FILES\\GONE\\",
    "End Area",
    "Area EMPTY",
    "        Download        C:\\FILES\\EMPTY\\",
    "End Area",
    "Area OLD",
    "        Download        C:\\FILES\\OLD\\",
    "End Area",
    "% The archivers once more, under another name",
    "Area ARC2",
    "        Download        c:\\files\\arc\\",
    "End Area",
});

const std::string kArcList = Crlf({
    "FOO.ZIP      Nice file                             :  5",
    "                               | with a second line",
    "BAR.ZIP      Plain entry",
});
// Spelled files.bbs and files.bak on the host below, as some boards' own programs make them.
const std::string kOldList = Crlf({"OLDGAME.ZIP  Old game                              : 17"});
const std::string kStaleBackup = Crlf({"a backup nobody needs"});
const std::string kEmptyArea = Crlf({"No list here: the files are on CD."});

const std::string kLog = Crlf({
    "= 14 Dec 21:05:47 MAX  DL-Z C:\\FILES\\OLD\\OLDGAME.ZIP",
    "= 14 Dec 21:07:02 MAX  DL-Z C:\\FILES\\ARC\\FOO.ZIP",
    "+ 15 Dec 03:25:31 BINK Sent-Z/32 C:\\FILES\\ARC\\BAR.ZIP",
});

// `text` with the start form's "<" and ">" turned into the pair `delimiters`.
std::string InStyle(std::string text, std::string_view delimiters) {
  std::replace(text.begin(), text.end(), '<', delimiters[0]);
  std::replace(text.begin(), text.end(), '>', delimiters[1]);
  return text;
}

struct FlipRun {
  const char* what;
  const char* style;       // the style option of both programs, or "" for none
  const char* delimiters;  // the pair it selects
  std::string directory;   // tikflip's parameter; "@" stands for the scratch path
};

using E2eTikflipBoardTest = ScratchTest;

TEST_F(E2eTikflipBoardTest, ConvertsEveryAreaThenTiklogRaisesTheConvertedCounts) {
  const FlipRun cases[] = {
      {"default style, DOS name of the directory", "", "<>", "C:\\MAX"},
      {"/S2, Linux relative name", "/S2", "()", "../c/MAX"},
      {"/S3, Linux absolute name", "/S3", "{}", "@/c/MAX"},
      {"/S4, DOS name in lower case", "/S4", "::", "c:\\max"},
  };
  for (const FlipRun& row : cases) {
    SCOPED_TRACE(row.what);
    fs::remove_all(root() / "c");
    WriteFile(root() / "c/MAX/AREAS.CTL", kAreas);
    WriteFile(root() / "c/MAX/MAX.LOG", kLog);
    WriteFile(root() / "c/FILES/ARC/FILES.BBS", kArcList);
    WriteFile(root() / "c/FILES/EMPTY/README.TXT", kEmptyArea);
    WriteFile(root() / "c/FILES/OLD/files.bbs", kOldList);
    WriteFile(root() / "c/FILES/OLD/files.bak", kStaleBackup);
    fs::create_directories(root() / "run");
    const fs::path drive_c = root() / "c";
    Files expected = FilesOf(Snapshot(drive_c));
    std::string directory = row.directory;
    if (directory[0] == '@') directory = root().string() + directory.substr(1);
    std::vector<std::string> flip_args{kTikflip, directory};
    std::vector<std::string> log_args{kTiklog, "--no-state", "C:\\MAX\\MAX.LOG", "0"};
    if (*row.style) {
      flip_args.push_back(row.style);
      log_args.push_back(row.style);
    }
    const std::string_view pair = row.delimiters;

    ChildResult flip = RunChild(flip_args, Job({Drive('C', "c")}, root() / "run"));

    EXPECT_EQ(flip.exit_code, 0);
    EXPECT_EQ(flip.output, kTikflipBanner + Crlf({
                                                "       Converting C:\\FILES\\ARC\\FILES.BBS",
                                                "Directory path C:\\FILES\\GONE\\ does not exist",
                                                "Directory path C:\\FILES\\EMPTY\\ does not exist",
                                                "       Converting C:\\FILES\\OLD\\FILES.BBS",
                                            }));
    // Named twice, the area is converted once, and the backup holds the original list.
    expected["FILES/ARC/FILES.BBS"] =
        InStyle(Crlf({
                    "FOO.ZIP      <  5>Nice file",
                    "                               | with a second line",
                    "BAR.ZIP      <  0>Plain entry",
                }),
                pair);
    expected["FILES/ARC/FILES.BAK"] = kArcList;
    // The old backup made way for the list; the list keeps its spelling on the host.
    expected.erase("FILES/OLD/files.bak");
    expected["FILES/OLD/files.bbs"] = InStyle(Crlf({"OLDGAME.ZIP  < 17>Old game"}), pair);
    expected["FILES/OLD/FILES.BAK"] = kOldList;
    EXPECT_TRUE(SameFiles(FilesOf(Snapshot(drive_c)), expected));

    ChildResult log = RunChild(log_args, Job({Drive('C', "c")}, root() / "run"));

    EXPECT_EQ(log.exit_code, 0);
    EXPECT_EQ(log.output,
              kTiklogBanner +
                  Crlf({"Searching for OLDGAME.ZIP in C:\\FILES\\OLD\\FILES.BBS", kIncremented,
                        "Searching for FOO.ZIP in C:\\FILES\\ARC\\FILES.BBS", kIncremented,
                        "Searching for BAR.ZIP in C:\\FILES\\ARC\\FILES.BBS", kIncremented}));
    // tiklog raises the field after the name and erases the backups it finds.
    expected["FILES/ARC/FILES.BBS"] =
        InStyle(Crlf({
                    "FOO.ZIP      <  6>Nice file",
                    "                               | with a second line",
                    "BAR.ZIP      <  1>Plain entry",
                }),
                pair);
    expected.erase("FILES/ARC/FILES.BAK");
    expected["FILES/OLD/files.bbs"] = InStyle(Crlf({"OLDGAME.ZIP  < 18>Old game"}), pair);
    expected.erase("FILES/OLD/FILES.BAK");
    EXPECT_TRUE(SameFiles(FilesOf(Snapshot(drive_c)), expected));
  }
}

}  // namespace
}  // namespace tik::e2e
