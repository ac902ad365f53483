// A dry run answers as the disk would: on the same board it prints the console and ends with the
// exit code of a real run, including where a real run stops, and leaves the disk as it was. Its
// report names each changed list line, old and new.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/run/console.h"
#include "tests/fake_dos_files.h"
#include "tikflip/tikflip.h"
#include "tiklog/tiklog.h"

namespace tik {
namespace {

using tik::testing::FakeDosFiles;

// Two CR LF list lines; the first board gives only D:\UPLOAD this list, so D:\OLD has none and a
// real run meets a missing list there.
constexpr char kList[] = "NEW.ARC      Fresh upload\r\nOLD.ARC      Older upload\r\n";

// One board run both ways: `make` adds its own files on top of Common, and `tikflip` picks which
// program runs on them.
struct Board {
  const char* what;
  std::function<void(FakeDosFiles&)> make;
  bool tikflip;
};

// Every board shares this: the log names NEW.ARC twice, OLD.ARC once and a file under D:\GONE,
// which AREAS.CTL lists as a download directory though no such directory is added.
void Common(FakeDosFiles& disk) {
  disk.AddDirectory("D:\\UPLOAD");
  disk.AddDirectory("D:\\OLD");
  disk.AddFile("MAX.LOG",
               "= 14 Dec 21:05:47 MAX  DL-Z D:\\UPLOAD\\NEW.ARC\r\n"
               "= 14 Dec 21:06:47 MAX  DL-Z D:\\UPLOAD\\NEW.ARC\r\n"
               "= 14 Dec 21:07:47 MAX  DL-Z D:\\OLD\\OLD.ARC\r\n"
               "= 14 Dec 21:08:47 MAX  DL-Z D:\\GONE\\OLD.ARC\r\n");
  disk.AddFile("D:\\AREAS.CTL",
               "  Download D:\\UPLOAD\\\r\n  Download D:\\OLD\\\r\n  Download D:\\GONE\\\r\n");
}

TEST(DryRunFilesTest, ConsoleAndExitCodeAreTheRealRunsAndTheDiskStaysAsItWas) {
  const Board boards[] = {
      {"lists rewritten twice, a list missing, a directory missing",
       [](FakeDosFiles& d) { d.AddFile("D:\\UPLOAD\\FILES.BBS", kList); }, false},
      {"a read-only FILES.BAK: the directory is reported missing",
       [](FakeDosFiles& d) {
         d.AddFile("D:\\UPLOAD\\FILES.BBS", kList);
         // The third argument true makes the file read-only, the case this board's description
         // names.
         d.AddFile("D:\\UPLOAD\\FILES.BAK", "", true);
       },
       false},
      {"a read-only list: its backup cannot be erased, the run stops",
       [](FakeDosFiles& d) {
         d.AddFile("D:\\OLD\\FILES.BBS", kList, true);
         d.AddFile("D:\\UPLOAD\\FILES.BBS", kList);
       },
       false},
      {"a directory in the way of the test file",
       [](FakeDosFiles& d) {
         d.AddFile("D:\\UPLOAD\\FILES.BBS", kList);
         // A directory takes the name FILES.BAK, so no file can be made under that name.
         d.AddDirectory("D:\\UPLOAD\\FILES.BAK");
       },
       false},
      {"tikflip: an older FILES.BAK replaced, a list missing",
       [](FakeDosFiles& d) {
         d.AddFile("D:\\UPLOAD\\FILES.BBS", "NEW.ARC      Fresh upload :  3\r\n");
         d.AddFile("D:\\UPLOAD\\FILES.BAK", "older");
       },
       true},
      {"tikflip: a read-only FILES.BAK stops the run",
       [](FakeDosFiles& d) {
         d.AddFile("D:\\OLD\\FILES.BBS", kList);
         d.AddFile("D:\\OLD\\FILES.BAK", "older", true);
         d.AddFile("D:\\UPLOAD\\FILES.BBS", kList);
       },
       true},
  };
  for (const Board& board : boards) {
    SCOPED_TRACE(board.what);
    // Each program gets its own leading arguments, tikflip the drive "D:" and tiklog the log name
    // and "0", ahead of whatever the caller passes; `params` is taken by value, so the inserts
    // touch only this call's copy.
    auto run = [&](FakeDosFiles& disk, std::vector<std::string> params, Console& console) {
      if (board.tikflip) {
        params.insert(params.begin(), "D:");
        return tikflip::RunTikflip(params, disk, console);
      }
      params.insert(params.begin(), {"MAX.LOG", "0"});
      return tiklog::RunTiklog(params, disk, console);
    };
    // Two disks built the same way, so nothing the real run writes can change what the dry run
    // reads.
    FakeDosFiles real_disk;
    FakeDosFiles dry_disk;
    for (FakeDosFiles* disk : {&real_disk, &dry_disk}) {
      Common(*disk);
      board.make(*disk);
    }
    // Taken before either run; after the dry run its disk must compare equal to this.
    const auto untouched = dry_disk.Snapshot();
    CapturedConsole real_console;
    CapturedConsole dry_console;

    // Separate disks and consoles, so the order of the two runs does not change what either one
    // sees.
    const int real_code = run(real_disk, {}, real_console);
    const int dry_code = run(dry_disk, {"--dry-run"}, dry_console);

    EXPECT_EQ(dry_code, real_code);
    EXPECT_EQ(dry_console.text(), real_console.text());
    EXPECT_EQ(dry_disk.Snapshot(), untouched);
    EXPECT_EQ(dry_disk.open_count(), 0);
  }
}

// The report splits the lists into lines as the programs read them: CR LF, a lone CR and a lone
// LF (a board running natively on Linux) each end a line.
TEST(DryRunFilesTest, ReportNamesEachChangedLineOldAndNew) {
  // Each ending is tried in turn and must give the same report lines.
  for (const char* end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    const std::string list = std::string("NEW.ARC      Fresh upload") + end +
                             "OLD.ARC      Older upload" + end + "LAST.ARC     The last one" + end;
    FakeDosFiles disk;
    disk.AddDirectory("D:\\UPLOAD");
    disk.AddFile("MAX.LOG", "= 14 Dec 21:05:47 MAX  DL-Z D:\\UPLOAD\\OLD.ARC\r\n");
    disk.AddFile("D:\\UPLOAD\\FILES.BBS", list);
    // A backup left by another program, so the report must say it would be erased, while the disk
    // still holds it afterwards.
    disk.AddFile("D:\\UPLOAD\\FILES.BAK", "left by another program");
    CapturedConsole console;
    CapturedDiagnostics diagnostics;

    // The report lines go to `diagnostics`, apart from the console text.
    EXPECT_EQ(tiklog::RunTiklog({"--dry-run", "MAX.LOG", "0"}, disk, console, diagnostics), 0);

    const std::vector<std::string> want = {
        "D:\\UPLOAD\\FILES.BAK would be erased (D:\\UPLOAD\\FILES.BAK)",
        "D:\\UPLOAD\\FILES.BBS would change (D:\\UPLOAD\\FILES.BBS):",
        "  line 2 old: OLD.ARC      Older upload",
        "  line 2 new: OLD.ARC      <  1>Older upload",
        "dry run, nothing written: 1 download counted, 1 line raised; none passed over",
    };
    EXPECT_EQ(diagnostics.lines(), want);
    // The list must still be byte for byte what was written, its own line endings included.
    EXPECT_EQ(disk.Content("D:\\UPLOAD\\FILES.BBS"), list);
    EXPECT_TRUE(disk.HasFile("D:\\UPLOAD\\FILES.BAK"));
  }
}

}  // namespace
}  // namespace tik
