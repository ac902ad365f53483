// tiktop as it ships, on copies of both sample boards: the bulletin, plain and with ANSI colours,
// is compared byte for byte with tests/data/tiktop/, and every other file of the board is left
// exactly as it was; and the mistakes in the drive table it tells on standard error.
#include "common/text/toolkit.h"
#include "tests/e2e_child.h"

namespace tik::e2e {
namespace {

const fs::path kSource = fs::path(TIK_SOURCE_DIR);
const fs::path kExpected = kSource / "tests/data/tiktop";
constexpr char kTiktop[] = TIKTOP_BIN;

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

class E2eTiktopTest : public ScratchTest {};

TEST_F(E2eTiktopTest, BulletinOfEachSampleBoard) {
  struct Board {
    const char* name;     // below examples/, and the bulletins' base name in tests/data/tiktop
    const char* options;  // beyond the directory and the bulletin
  };
  // The bulletin as the board shows it, plain and in colours, and as the web page.
  struct Form {
    const char* name;      // the copy's folder
    const char* option;    // beyond the board's options, or ""
    const char* expected;  // the golden file's ending
  };
  const Form forms[] = {
      {"plain", "", ".bbs"}, {"ansi", "/A", "-ansi.bbs"}, {"html", "--html", ".html"}};
  for (const Board& board : {Board{"board", "/N20"}, Board{"linux-board", "/N20"}}) {
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(board.name) + " " + form.name);
      const fs::path copy = root() / board.name / form.name;
      fs::create_directories(copy);
      fs::copy(kSource / "examples" / board.name, copy, fs::copy_options::recursive);
      std::vector<std::string> command{kTiktop};
      // The page says the day it was made.
      std::vector<std::string> env{"TIK_TODAY=2026-12-17"};
      if (std::string_view(board.name) == "board") {
        env.push_back("TIK_DRIVE_C=" + (copy / "c").string());
        command.insert(command.end(), {"C:\\MAX", "C:\\MAX\\TOPDL.BBS"});
      } else {
        // A board on Linux names its areas by host paths: the copy's own.
        const fs::path areas = copy / "max/areas.ctl";
        WriteFile(areas, Replaced(ReadFile(areas), "/srv/bbs", copy.string()));
        command.insert(command.end(), {(copy / "max").string(), (copy / "max/topdl.bbs").string()});
      }
      command.push_back(board.options);
      if (*form.option != '\0') command.push_back(form.option);
      const Files before = FilesOf(Snapshot(copy));

      const ChildResult run = RunChild(command, Job(env, copy));
      ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;

      Files after = FilesOf(Snapshot(copy));
      const std::string bulletin =
          std::string_view(board.name) == "board" ? "c/MAX/TOPDL.BBS" : "max/topdl.bbs";
      ASSERT_EQ(after.count(bulletin), 1u) << "no bulletin";
      EXPECT_EQ(after[bulletin], ReadFile(kExpected / (std::string(board.name) + form.expected)));
      after.erase(bulletin);
      EXPECT_TRUE(SameFiles(after, before)) << "the lists must stay as they were";
    }
  }
}

// A mistake in the drive table is told on standard error, once, as the other two programs tell
// it: an area on a drive that is not mapped is passed over, an AREAS.CTL there ends in the usage
// text.
TEST_F(E2eTiktopTest, MistakesInTheDriveTableAreTold) {
  struct Row {
    const char* what;
    std::vector<std::string> args;  // after the program
    std::vector<std::string> env;   // "C=c": drive C's root is <scratch>/c
    int exit_code;
    const char* console_has;
    std::vector<std::string> errors;  // standard error, "@" standing for the scratch path
  };
  const Row rows[] = {
      {"an area on a drive with no TIK_DRIVE_X",
       {"C:\\MAX", "C:\\MAX\\TOPDL.BBS"},
       {"C=c"},
       0,
       "Bulletin written to C:\\MAX\\TOPDL.BBS\r\n",
       {"tiktop: drive E: is not mapped: set TIK_DRIVE_E to its directory",
        "tiktop: area E:\\TMP\\: no list E:\\TMP\\FILES.BBS; passed over",
        "tiktop: 1 of 2 areas read, 1 entry in C:\\MAX\\TOPDL.BBS"}},
      {"AREAS.CTL on a drive with no TIK_DRIVE_X",
       {"L:\\MAX", "C:\\MAX\\TOPDL.BBS"},
       {"C=c"},
       6,
       "Unable to locate AreaFile - L:\\MAX\\AREAS.CTL\r\n",
       {"tiktop: drive L: is not mapped: set TIK_DRIVE_L to its directory",
        "tiktop: area file L:\\MAX\\AREAS.CTL: no host path: drive L: is not mapped"}},
      {"a TIK_DRIVE_X naming no directory",
       {"D:\\MAX", "C:\\MAX\\TOPDL.BBS"},
       {"C=c", "D=nowhere"},
       6,
       "Unable to locate AreaFile - D:\\MAX\\AREAS.CTL\r\n",
       {"tiktop: TIK_DRIVE_D=@/nowhere names no directory (No such file or directory): set it to "
        "the directory of drive D:",
        "tiktop: area file D:\\MAX\\AREAS.CTL: tried @/nowhere: the root of drive D: is no "
        "directory"}},
  };
  // As the program sees it: getcwd resolves links.
  const fs::path board = fs::canonical(root());
  WriteFile(board / "c/MAX/AREAS.CTL",
            "Area 1\r\n  Download C:\\FILE\\UTIL\\\r\nArea 2\r\n  Download E:\\TMP\\\r\n");
  WriteFile(board / "c/FILE/UTIL/FILES.BBS", "PKZ204G.EXE  <  7>PKZIP 2.04g\r\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> command{kTiktop};
    command.insert(command.end(), row.args.begin(), row.args.end());
    std::vector<std::string> env;
    for (const std::string& drive : row.env)
      env.push_back(std::string("TIK_DRIVE_") + drive[0] + "=" +
                    (board / drive.substr(2)).string());

    const ChildResult run = RunChild(command, Job(env, board));

    EXPECT_EQ(run.exit_code, row.exit_code);
    EXPECT_NE(run.output.find(row.console_has), std::string::npos) << run.output;
    std::string errors;
    for (const std::string& line : row.errors) errors += Replaced(line, "@", board.string()) + "\n";
    EXPECT_EQ(run.errors, errors);
  }
}

// On the host disk the bulletin never takes the place of an area's FILES.BAK, present or not,
// under any spelling or as a second name of it; a bulletin beside a list, under a name of its
// own, is written.
TEST_F(E2eTiktopTest, TheBulletinNeverTakesABackupListsPlace) {
  struct Row {
    const char* what;
    const char* bulletin;  // as given to the program
    bool backup_there;     // c/FILE/UTIL/FILES.BAK exists
    const char* link;      // under c/: a second name of FILES.BAK to make, or ""
    int exit_code;
  };
  const Row rows[] = {
      {"a backup list that is not there", "C:\\FILE\\UTIL\\FILES.BAK", false, "", 5},
      {"a backup list that is there, in another spelling", "c:\\file\\util\\files.bak", true, "",
       5},
      {"a second name of a backup list", "C:\\MAX\\TOPDL.BBS", true, "MAX/TOPDL.BBS", 5},
      {"a name of its own beside the list", "C:\\FILE\\UTIL\\TOPDL.BBS", true, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path board = fs::canonical(root()) / std::to_string(&row - rows);
    WriteFile(board / "c/MAX/AREAS.CTL", "Area 1\r\n  Download C:\\FILE\\UTIL\\\r\n");
    WriteFile(board / "c/FILE/UTIL/FILES.BBS", "PKZ204G.EXE  <  7>PKZIP 2.04g\r\n");
    if (row.backup_there) WriteFile(board / "c/FILE/UTIL/FILES.BAK", "PKZ204G.EXE  <  6>\r\n");
    if (*row.link != '\0')
      fs::create_hard_link(board / "c/FILE/UTIL/FILES.BAK", board / "c" / row.link);
    const Files before = FilesOf(Snapshot(board));

    const ChildResult run = RunChild({kTiktop, "C:\\MAX", row.bulletin},
                                     Job({"TIK_DRIVE_C=" + (board / "c").string()}, board));

    EXPECT_EQ(run.exit_code, row.exit_code) << run.output << run.errors;
    Files after = FilesOf(Snapshot(board));
    if (row.exit_code == 0) {
      EXPECT_EQ(after.erase("c/FILE/UTIL/TOPDL.BBS"), 1u);
    } else {
      EXPECT_NE(run.errors.find("which this run reads; nothing written"), std::string::npos)
          << run.errors;
    }
    EXPECT_TRUE(SameFiles(after, before));
  }
}

// A week of nights as the board's nightly job runs them: each night tiklog counts that night's
// log, then tiktop writes the week's bulletin (TIK_TODAY standing for the night's date). A skipped
// night and a second run in one night change no count; the history lies beside the bulletin,
// readable by its owner alone.
TEST_F(E2eTiktopTest, AWeekOfNightsWithTiklogInBetween) {
  const fs::path board = fs::canonical(root());
  const std::string files = (board / "file").string();
  WriteFile(board / "max/areas.ctl",
            "Area 1\n  FileInfo Everything\n  Download " + files + "/\nEnd Area\n");
  WriteFile(board / "file/files.bbs",
            "old.zip      <500>The archiver everyone has\n"
            "hot.zip      <  0>This week's game\n"
            "warm.zip     <  0>A utility\n");
  struct Night {
    const char* day;
    std::vector<const char*> downloads;
  };
  // The 10th is skipped, the 12th run twice.
  const Night nights[] = {
      {"2026-12-07", {}},
      {"2026-12-08", {"hot.zip", "hot.zip", "old.zip"}},
      {"2026-12-09", {"warm.zip", "hot.zip"}},
      {"2026-12-11", {"hot.zip", "warm.zip"}},
      {"2026-12-12", {"hot.zip"}},
      {"2026-12-12", {}},
      {"2026-12-14", {"warm.zip", "hot.zip"}},
      {"2026-12-15", {"old.zip", "warm.zip", "warm.zip", "warm.zip"}},
  };
  int number = 0;
  for (const Night& night : nights) {
    SCOPED_TRACE(night.day);
    const fs::path log = board / ("max/night" + std::to_string(++number) + ".log");
    std::string lines;
    for (const char* name : night.downloads)
      lines += std::string("= 14 Dec 21:05:47 MAX  DL-Z ") + files + "/" + name + "\n";
    WriteFile(log, lines);
    const std::vector<std::string> env{std::string("TIK_TODAY=") + night.day};
    const ChildResult counted = RunChild({kTiklog, log.string(), "0"}, Job(env, board));
    ASSERT_EQ(counted.exit_code, 0) << counted.output << counted.errors;
    const ChildResult ranked =
        RunChild({kTiktop, (board / "max").string(), (board / "max/week.bbs").string(), "/W7"},
                 Job(env, board));
    ASSERT_EQ(ranked.exit_code, 0) << ranked.output << ranked.errors;
  }
  // From the record of the 8th, the newest at least 7 days old: hot.zip 2 -> 6, warm.zip 0 -> 6,
  // old.zip 501 -> 502.
  EXPECT_EQ(ReadFile(board / "max/week.bbs"),
            "The 3 most downloaded files of the last 7 days\r\n"
            " 1. warm.zip       6 Everything       A utility\r\n"
            " 2. hot.zip        4 Everything       This week's game\r\n"
            " 3. old.zip        1 Everything       The archiver everyone has\r\n");
  const fs::perms history = fs::status(board / "max/.week.bbs.tik-history").permissions();
  EXPECT_EQ(history & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace tik::e2e
