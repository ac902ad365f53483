// A board appending to a list while it is rewritten: an upload line appended at each step of
// the rewrite, by a board that may hold the old list open across the rename or write its line
// in two parts, ends up in the new list exactly once and whole; carried lines are fixed only
// when the rewrite says so; an unended line stays unended. A run cut short after the rename
// leaves a note from which the next run carries the rest over from FILES.BAK, once.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "common/dos/diagnostics.h"
#include "common/run/list_rewrite.h"
#include "tests/fake_dos_files.h"

namespace tik {
namespace {

using ::tik::testing::FakeDosFiles;

constexpr char kList[] = "D:\\UPLOAD\\FILES.BBS";
constexpr char kBackup[] = "D:\\UPLOAD\\FILES.BAK";
constexpr char kOld[] = " Files\r\nA.ZIP one\r\nB.ZIP two\r\n";
constexpr char kNew[] = " Files\r\nA.ZIP one!\r\nB.ZIP two!\r\n";
constexpr char kUpload[] = "UP.ZIP new upload\r\n";
constexpr RewriteSites kSites{
    {1, 1}, {1, 2}, {1, 3}, {1, 4},  {1, 5},  {1, 6},
    {1, 7}, {1, 8}, {1, 9}, {1, 10}, {1, 11}, {1, 12},
};

// Entries (lines not beginning with a blank) get a "!" at the end.
ListRewrite Job(bool fix_carried) {
  ListRewrite job;
  job.list_name = kList;
  job.backup_name = kBackup;
  job.fix = [](std::string& line) { line += "!"; };
  job.may_change = [](std::string_view line) { return !line.empty() && line[0] != ' '; };
  job.fix_carried = fix_carried;
  return job;
}

// Runs `hook` once, before the first operation that follows one whose call begins with `after`.
std::function<void()> OnceAfter(FakeDosFiles& files, std::string after,
                                std::function<void()> hook) {
  return [&files, after, hook, done = false]() mutable {
    if (done || files.calls().empty() || files.calls().back().rfind(after, 0) != 0) return;
    done = true;
    hook();
  };
}

struct Case {
  const char* why;
  std::string old_list;
  // Sets the board to work on `files`, the list's old file being FILES.BAK after the link.
  std::function<void(FakeDosFiles& files)> board;
  std::string carried;  // what ends the new list, after the fixed old lines
  std::string carried_fixed;
};

TEST(ListRewriteAppendsTest, EveryAppendedLineEndsUpInTheNewListOnce) {
  const std::string up = kUpload;
  const Case cases[] = {
      {"nothing appended", kOld, [](FakeDosFiles&) {}, "", ""},
      {"appended while a board held the list before the first read", kOld,
       [](FakeDosFiles& files) {
         files.HoldForWriting(kList, 1, [&files] { files.AppendToFile(kList, kUpload); });
       },
       up, "UP.ZIP new upload!\r\n"},
      {"appended during the copy", kOld,
       [](FakeDosFiles& files) {
         files.SetReadSizes({5});
         files.set_before_operation(
             OnceAfter(files, "read", [&files] { files.AppendToFile(kList, kUpload); }));
       },
       up, "UP.ZIP new upload!\r\n"},
      {"appended between the sync and the rename", kOld,
       [](FakeDosFiles& files) {
         files.set_before_operation(
             OnceAfter(files, "sync", [&files] { files.AppendToFile(kList, kUpload); }));
       },
       up, "UP.ZIP new upload!\r\n"},
      {"appended after the rename through a handle opened before", kOld,
       [](FakeDosFiles& files) {
         files.set_before_operation(
             OnceAfter(files, "replace", [&files] { files.AppendToFile(kBackup, kUpload); }));
       },
       up, "UP.ZIP new upload!\r\n"},
      {"written in two parts around the rename", kOld,
       [](FakeDosFiles& files) {
         files.set_before_operation(OnceAfter(files, "sync", [&files] {
           files.AppendToFile(kList, "UP.ZIP new ");
           files.set_before_operation(OnceAfter(
               files, "replace", [&files] { files.AppendToFile(kBackup, "upload\r\n"); }));
         }));
       },
       up, "UP.ZIP new upload!\r\n"},
      {"held open across the rename, written in two parts", kOld,
       [](FakeDosFiles& files) {
         files.set_before_operation(OnceAfter(files, "sync", [&files] {
           files.AppendToFile(kList, "UP.ZIP new ");
           files.HoldForWriting(kList, 1, [&files] { files.AppendToFile(kBackup, "upload\r\n"); });
         }));
       },
       up, "UP.ZIP new upload!\r\n"},
      {"the list's unended last line finished during the rewrite", " Files\r\nUP.ZIP new ",
       [](FakeDosFiles& files) {
         files.set_before_operation(
             OnceAfter(files, "read", [&files] { files.AppendToFile(kList, "upload\r\n"); }));
       },
       "UP.ZIP new upload!\r\n", "UP.ZIP new upload!\r\n"},
      {"a line the board has not ended stays unended", kOld,
       [](FakeDosFiles& files) {
         files.set_before_operation(
             OnceAfter(files, "replace", [&files] { files.AppendToFile(kBackup, "UP.ZIP new"); }));
       },
       "UP.ZIP new", "UP.ZIP new"},
      {"a board holding the list past the wait: what it wrote is carried", kOld,
       [](FakeDosFiles& files) {
         files.set_before_operation(OnceAfter(files, "replace", [&files] {
           files.HoldForWriting(kBackup, -1, [&files] {
             if (files.Content(kBackup)->find("UP.ZIP") == std::string::npos)
               files.AppendToFile(kBackup, kUpload);
           });
         }));
       },
       up, "UP.ZIP new upload!\r\n"},
  };
  for (const Case& c : cases) {
    for (const bool fix_carried : {false, true}) {
      SCOPED_TRACE(std::string(c.why) + (fix_carried ? ", carried lines fixed" : ""));
      FakeDosFiles files;
      files.AddDirectory("D:\\UPLOAD");
      files.AddFile(kList, c.old_list);
      c.board(files);
      ListRewrite job = Job(fix_carried);
      RewriteList(files, job, kSites);
      const std::string head = c.old_list == kOld ? std::string(kNew) : std::string(" Files\r\n");
      EXPECT_EQ(files.Content(kList), head + (fix_carried ? c.carried_fixed : c.carried));
      EXPECT_TRUE(files.Notes().empty()) << "the note is gone";
      EXPECT_EQ(files.open_count(), 0);
      if (c.carried.empty()) {
        EXPECT_EQ(files.calls_of(testing::DosOp::kSync), 1) << "no sync beyond the new list's";
      }
    }
  }
}

// The list's own last line, held back while the board finished it, is fixed like any line of
// the list (the case above); a line the board appended is fixed only when carried lines are.

// A list whose last line has no line end, with no board writing it, gets its line end as always.
TEST(ListRewriteAppendsTest, AnUnendedLastLineNobodyWritesGetsItsLineEnd) {
  FakeDosFiles files;
  files.AddDirectory("D:\\UPLOAD");
  files.AddFile(kList, " Files\r\nA.ZIP one");
  ListRewrite job = Job(false);
  RewriteList(files, job, kSites);
  EXPECT_EQ(files.Content(kList), " Files\r\nA.ZIP one!\r\n");
}

// A list longer than the read buffer whose last line has no end is read line by line (its
// last line might be the board's, half written): every line comes back once, in its place, for
// either way of fixing a line. Asking whether a line was the last once read on over it.
TEST(ListRewriteAppendsTest, ALongListWithAnUnendedLastLineComesBackLineForLine) {
  std::string old_list;
  std::string expected;
  // Lines of 32 bytes with their CR LF: some end exactly where a read buffer ends.
  for (int i = 0; i < 20000; ++i) {
    const std::string line =
        "F" + std::to_string(100000 + i) + ".ZIP   file number " + std::to_string(1000 + i % 9000);
    old_list += (i > 0 ? "\r\n" : "") + line;
    expected += line + "!\r\n";
  }
  for (const bool into : {false, true}) {
    SCOPED_TRACE(into ? "fixed into the new list's buffer" : "fixed in place");
    FakeDosFiles files;
    files.AddDirectory("D:\\UPLOAD");
    files.AddFile(kList, old_list);
    ListRewrite job = Job(false);
    if (into) {
      job.fix = nullptr;
      job.may_change = nullptr;
      job.fix_into = [](std::string_view line, std::string& out) {
        out.append(line).append("!");
        return true;
      };
    }
    RewriteList(files, job, kSites);
    EXPECT_TRUE(files.Content(kList) == expected) << "the new list differs from the old one";
  }
}

// A run cut short between the rename and the end of its carry-over leaves its note; the next run
// in the directory carries the board's bytes over from FILES.BAK before anything else, once.
TEST(ListRewriteAppendsTest, TheNextRunCarriesOverWhatACutRunLeftInTheBackup) {
  struct Cut {
    const char* why;
    const char* appended;  // what the board appended to the old list after the rename
  };
  const Cut cuts[] = {
      {"a whole line", kUpload},
      {"nothing", ""},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.why);
    FakeDosFiles files;
    files.AddDirectory("D:\\UPLOAD");
    files.AddFile(kList, kOld);
    files.set_before_operation(
        OnceAfter(files, "replace", [&] { files.AppendToFile(kBackup, cut.appended); }));
    // The run is killed as it looks for the old list's writers after the rename.
    int looks = 0;
    files.set_on_step([&](const std::string& step) {
      if (step == "holders" && ++looks == 2) throw std::runtime_error("killed");
    });
    ListRewrite job = Job(false);
    EXPECT_THROW(RewriteList(files, job, kSites), std::runtime_error);
    files.set_on_step({});
    files.set_before_operation({});
    EXPECT_EQ(files.Content(kList), kNew);
    EXPECT_EQ(files.Notes().size(), 1u) << "a killed run leaves its note";

    files.NextRun();
    CapturedDiagnostics told;
    for (int run = 0; run < 2; ++run) CarryOverLeftAppends(files, kList, kBackup, kSites, told);
    EXPECT_EQ(files.Content(kList), std::string(kNew) + cut.appended);
    EXPECT_TRUE(files.Notes().empty());
    EXPECT_EQ(told.lines().size(), std::string(cut.appended).empty() ? 0u : 1u);
  }
}

// A power cut at the rename or just after it, the board having appended a line to the old list
// before: whichever of the disks the cut can leave, the next run finds the line in the list once.
TEST(ListRewriteAppendsTest, APowerCutAroundTheRenameLosesAndDoublesNoLine) {
  for (const char* before : {"replace", "syncdir"}) {
    int at = 0;
    {
      FakeDosFiles files;
      files.AddDirectory("D:\\UPLOAD");
      files.AddFile(kList, kOld);
      ListRewrite job = Job(false);
      RewriteList(files, job, kSites);
      for (int n = 1; n <= files.operation_count() && at == 0; ++n)
        if (files.calls()[static_cast<std::size_t>(n - 1)].rfind(before, 0) == 0) at = n;
    }
    ASSERT_GT(at, 0);
    FakeDosFiles files;
    files.AddDirectory("D:\\UPLOAD");
    files.AddFile(kList, kOld);
    files.set_on_step([&](const std::string& step) {
      if (step == "note") files.AppendToFile(kList, kUpload);
    });
    files.CutPowerBefore(at);
    ListRewrite job = Job(false);
    RewriteList(files, job, kSites);
    ASSERT_FALSE(files.power_cut_images().empty());
    for (const FakeDosFiles::Image& image : files.power_cut_images()) {
      SCOPED_TRACE(std::string("cut before ") + before);
      FakeDosFiles next;
      next.Load(image);
      CapturedDiagnostics told;
      CarryOverLeftAppends(next, kList, kBackup, kSites, told);
      const std::string list = next.Content(kList).value_or("");
      EXPECT_EQ(list.find(kUpload), list.rfind(kUpload)) << list;
      EXPECT_NE(list.find(kUpload), std::string::npos) << list;
      // Where the rename was lost, the list itself is the old file and keeps its note: the next
      // rewrite notes it afresh before its own rename.
      for (const std::string& note : next.Notes()) EXPECT_EQ(note, FakeDosFiles::Normal(kList));
    }
  }
}

}  // namespace
}  // namespace tik
