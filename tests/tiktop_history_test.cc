// tiktop's history of counts and the downloads of a period reckoned from it; the run's date; and
// whole runs over faked nights on a fake disk, the bulletin's heading and the history file with
// them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/run/console.h"
#include "tests/fake_dos_files.h"
#include "tiktop/dates.h"
#include "tiktop/history.h"
#include "tiktop/tiktop.h"

namespace tik::tiktop {
namespace {

using ::tik::testing::FakeDosFiles;

constexpr char kDir[] = "/srv/bbs/file/util";
const Day kMonday = *ParseIsoDate("2026-12-07");

Day DayOf(int offset) {
  return kMonday + std::chrono::days(offset);
}

// A night of the board: the count of GAME.ZIP read that day, or none when its line was gone.
struct Night {
  int day;
  std::optional<int> count;
};

// Runs the nights through a history as tiktop would (recording, closing the day, writing the file
// and reading it back), then asks for the downloads of the last `days` days on day `today` with
// GAME.ZIP read at `now`.
struct HistoryCase {
  const char* what;
  std::vector<Night> nights;
  int today;
  int days;
  int now;
  Int16 downloads;
  // The period's start: -1 for a first run, else its day and whether it is exactly n days old.
  int baseline;
  bool exact;
};

TEST(TiktopHistoryTest, DownloadsOfThePeriod) {
  const HistoryCase cases[] = {
      {"first run: nothing before today", {}, 7, 7, 12, 12, -1, false},
      {"a record today only: still the first run", {{7, 10}}, 7, 7, 12, 12, -1, false},
      {"a record exactly n days old", {{0, 10}, {3, 12}, {5, 15}}, 7, 7, 20, 10, 0, true},
      {"older records before the baseline count nothing",
       {{0, 1}, {2, 10}, {5, 15}},
       9,
       7,
       20,
       10,
       2,
       true},
      {"no record that old: since the oldest", {{3, 10}, {5, 12}}, 7, 7, 15, 5, 3, false},
      {"a skipped night: the newest record old enough",
       {{0, 10}, {1, 11}, {3, 14}},
       8,
       7,
       16,
       5,
       1,
       true},
      {"a skipped night on the baseline's day: since the record before",
       {{0, 10}, {2, 12}},
       8,
       7,
       15,
       5,
       0,
       false},
      {"two runs in a night: the night's last counts",
       {{0, 10}, {3, 12}, {3, 13}},
       7,
       7,
       13,
       3,
       0,
       true},
      {"a count that goes down adds nothing, the rise after it counts",
       {{0, 10}, {2, 20}, {4, 5}},
       7,
       7,
       8,
       13,
       0,
       true},
      {"an entry that disappears and comes back",
       {{0, 10}, {2, 12}, {3, std::nullopt}, {5, 12}},
       7,
       7,
       14,
       4,
       0,
       true},
      {"an entry absent from the baseline counts from 0",
       {{0, std::nullopt}, {3, 4}},
       7,
       7,
       6,
       6,
       0,
       true},
      {"n = 1", {{5, 10}, {6, 13}}, 7, 1, 20, 7, 6, true},
      {"n = 1 after a skipped night", {{5, 10}}, 7, 1, 20, 10, 5, false},
      {"a record from the future is no baseline", {{0, 10}, {9, 50}}, 7, 7, 12, 2, 0, true},
  };
  for (const HistoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    History history;
    for (const Night& night : c.nights) {
      // Another entry keeps every night's record alive, as on a real board.
      history.Record(kDir, "other.zip", static_cast<Int16>(night.day + 1), DayOf(night.day));
      if (night.count)
        history.Record(kDir, "game.zip", static_cast<Int16>(*night.count), DayOf(night.day));
      history.Close(DayOf(night.day), {kDir});
      HistoryRead read = History::Parse(history.Text());
      ASSERT_TRUE(read.history) << read.error << "\n" << history.Text();
      history = std::move(*read.history);
    }
    const PeriodStart start = history.Start(DayOf(c.today), c.days);
    if (c.baseline < 0) {
      EXPECT_TRUE(start.first_run);
      continue;
    }
    ASSERT_FALSE(start.first_run);
    EXPECT_EQ(IsoDate(start.baseline), IsoDate(DayOf(c.baseline)));
    EXPECT_EQ(start.exact, c.exact);
    EXPECT_EQ(history.Downloads(kDir, "GAME.ZIP", static_cast<Int16>(c.now), DayOf(c.today),
                                start.baseline),
              c.downloads);
  }
}

// A month and more of nights: the longest period still finds its baseline, the file stays small
// (old records are folded), and an entry gone from its list for longer is forgotten.
TEST(TiktopHistoryTest, ThirtyOneDaysAndWhatIsForgotten) {
  History history;
  for (int day = 0; day <= 60; ++day) {
    history.Record(kDir, "DAILY.ZIP", static_cast<Int16>(day), DayOf(day));
    if (day < 10) history.Record(kDir, "OLD.ZIP", 5, DayOf(day));
    history.Record(kDir, "STILL.ZIP", 9, DayOf(day));
    history.Close(DayOf(day), {kDir});
  }
  // The days kept, and the one that holds what was older.
  EXPECT_EQ(history.days().size(), static_cast<std::size_t>(kHistoryDays + 2));
  const PeriodStart start = history.Start(DayOf(61), 31);
  EXPECT_TRUE(start.exact);
  EXPECT_EQ(history.Downloads(kDir, "DAILY.ZIP", 61, DayOf(61), start.baseline), 31);
  // STILL.ZIP has not changed since day 0, folded away: it must not count as new.
  EXPECT_EQ(history.Downloads(kDir, "STILL.ZIP", 9, DayOf(61), start.baseline), 0);
  EXPECT_EQ(history.entries(), 2u) << history.Text();
  // A list not read tonight (passed over) says nothing about its entries.
  history.Close(DayOf(61), {});
  EXPECT_EQ(history.entries(), 2u);
}

TEST(TiktopHistoryTest, ReadsBackOnlyWhatItWrote) {
  History history;
  history.Record("/srv/bbs/my files",
                 "M\x8E"
                 "RCHEN.ZIP",
                 3, DayOf(0));
  history.Record("/srv/bbs/100%", "A\nB", 4, DayOf(0));
  history.Close(DayOf(0), {});
  const std::string text = history.Text();
  EXPECT_NE(text.find("dir /srv/bbs/my%20files\n"), std::string::npos) << text;
  HistoryRead read = History::Parse(text);
  ASSERT_TRUE(read.history) << read.error;
  EXPECT_EQ(read.history->Text(), text);
  EXPECT_EQ(read.history->Downloads("/srv/bbs/100%", "a\nb", 6, DayOf(1), DayOf(0)), 2);

  const std::string good = "tik-history 1\nday 2026-12-07\ndir /d\n= 3 A.ZIP\nend 1\n";
  ASSERT_TRUE(History::Parse(good).history);
  struct Damaged {
    const char* what;
    std::string text;
    const char* error;
  };
  const Damaged damaged[] = {
      {"empty", "", "an empty file"},
      {"foreign", "<html>\n", "line 1: not a tiktop history of this version"},
      {"a later version", "tik-history 2\nend 0\n", "line 1: not a tiktop history"},
      {"cut", good.substr(0, good.size() - 6), "no end: the history was cut"},
      {"cut in a line", good.substr(0, good.size() - 1), "no line end"},
      {"days out of order", "tik-history 1\nday 2026-12-07\nday 2026-12-06\nend 2\n",
       "line 3: a day not after the day before"},
      {"a bad date", "tik-history 1\nday 2026-02-30\nend 1\n", "line 2: no date"},
      {"a count out of range", "tik-history 1\nday 2026-12-07\ndir /d\n= 40000 A.ZIP\nend 1\n",
       "line 4: no count"},
      {"a name in lower case", "tik-history 1\nday 2026-12-07\ndir /d\n= 3 a.zip\nend 1\n",
       "line 4: no name"},
      {"an entry twice in a day",
       "tik-history 1\nday 2026-12-07\ndir /d\n= 3 A.ZIP\n= 4 A.ZIP\nend 1\n",
       "line 5: an entry twice"},
      {"an entry without its directory", "tik-history 1\nday 2026-12-07\n= 3 A.ZIP\nend 1\n",
       "line 3: an entry before its directory"},
      {"a wrong number of days", "tik-history 1\nday 2026-12-07\nend 2\n", "line 3: a wrong end"},
      {"a line after the end", good + "day 2026-12-08\n", "line 6: a line after the end"},
      {"a carriage return", "tik-history 1\r\nend 0\r\n", "line 1: not a tiktop history"},
  };
  for (const Damaged& d : damaged) {
    SCOPED_TRACE(d.what);
    const HistoryRead read = History::Parse(d.text);
    EXPECT_FALSE(read.history);
    EXPECT_NE(read.error.find(d.error), std::string::npos) << read.error;
  }
}

TEST(TiktopDatesTest, OnlyRealIsoDates) {
  EXPECT_EQ(IsoDate(*ParseIsoDate("2024-02-29")), "2024-02-29");
  EXPECT_EQ(IsoDate(*ParseIsoDate("2026-12-31") + std::chrono::days(1)), "2027-01-01");
  for (const char* bad : {"", "2026-2-3", "2026-02-30", "2025-02-29", "20261217", "2026/12/17",
                          "2026-12-17 ", " 2026-12-17", "2026-13-01", "1979-12-31", "+026-12-17"})
    EXPECT_FALSE(ParseIsoDate(bad)) << bad;
  EXPECT_EQ(IsoDate(*RunDay("2026-12-17")), "2026-12-17");
  EXPECT_FALSE(RunDay("17.12.2026"));
  EXPECT_TRUE(RunDay(nullptr));
}

// ---- Whole runs on a fake disk, a night at a time ---------------------------------------------

// TIK_TODAY for the length of a test, as the nightly job would set it.
class TikToday {
 public:
  explicit TikToday(const std::string& day) { setenv("TIK_TODAY", day.c_str(), 1); }
  ~TikToday() { unsetenv("TIK_TODAY"); }
};

// A board with one area, whose list each night sets anew.
class WeekBoard {
 public:
  WeekBoard() {
    for (const char* dir : {"C:\\MAX", "C:\\MAX\\FILE", "C:\\MAX\\FILE\\UTIL", "C:\\MAX\\MISC"})
      files_.AddDirectory(dir);
    files_.AddFile("C:\\MAX\\AREAS.CTL",
                   "Area 1\r\n        FileInfo        Utilities\r\n"
                   "        Download        C:\\MAX\\FILE\\UTIL\\\r\nEnd Area\r\n");
  }

  // The night of `day`: the list holds these counts, then tiktop runs with `options`.
  int Night(const std::string& day, const std::map<std::string, int>& counts,
            const std::vector<std::string>& options = {"/W7"}) {
    std::string list;
    for (const auto& [name, count] : counts) {
      char field[8];
      std::snprintf(field, sizeof field, "<%3d>", count);
      list += name + std::string(13 - name.size(), ' ') + field + "About " + name + "\r\n";
    }
    files_.AddFile("C:\\MAX\\FILE\\UTIL\\FILES.BBS", list);
    const TikToday today(day);
    CapturedConsole console;
    CapturedDiagnostics diagnostics;
    std::vector<std::string> words{"C:\\MAX", "C:\\MAX\\MISC\\WEEK.BBS"};
    words.insert(words.end(), options.begin(), options.end());
    const int code = RunTiktop(words, files_, console, diagnostics);
    diagnostics_ = diagnostics.lines();
    return code;
  }

  std::string Bulletin() const { return *files_.Content("C:\\MAX\\MISC\\WEEK.BBS"); }

  FakeDosFiles files_;
  std::vector<std::string> diagnostics_;
};

class TiktopWeekTest : public ::testing::Test, protected WeekBoard {};

TEST_F(TiktopWeekTest, AWeekOfNightsRanksTheWeeksDownloads) {
  // All time, OLD.ZIP leads; this week, NEW.ZIP does. A night is skipped (the 10th) and one is
  // run twice (the 12th): neither changes a count.
  ASSERT_EQ(Night("2026-12-07", {{"OLD.ZIP", 500}, {"NEW.ZIP", 0}}), 0);
  EXPECT_EQ(Bulletin(),
            "The most downloaded file\r\n"
            "The download history begins today: these are all-time counts\r\n"
            " 1. OLD.ZIP      500 Utilities        About OLD.ZIP\r\n");
  ASSERT_EQ(Night("2026-12-08", {{"OLD.ZIP", 501}, {"NEW.ZIP", 4}}), 0);
  EXPECT_EQ(Bulletin(),
            "The 2 most downloaded files since 2026-12-07\r\n"
            " 1. NEW.ZIP        4 Utilities        About NEW.ZIP\r\n"
            " 2. OLD.ZIP        1 Utilities        About OLD.ZIP\r\n");
  ASSERT_EQ(Night("2026-12-09", {{"OLD.ZIP", 502}, {"NEW.ZIP", 9}}), 0);
  ASSERT_EQ(Night("2026-12-11", {{"OLD.ZIP", 503}, {"NEW.ZIP", 15}}), 0);
  ASSERT_EQ(Night("2026-12-12", {{"OLD.ZIP", 503}, {"NEW.ZIP", 20}}), 0);
  ASSERT_EQ(Night("2026-12-12", {{"OLD.ZIP", 504}, {"NEW.ZIP", 21}}), 0);
  ASSERT_EQ(Night("2026-12-13", {{"OLD.ZIP", 504}, {"NEW.ZIP", 21}}), 0);
  ASSERT_EQ(Night("2026-12-14", {{"OLD.ZIP", 505}, {"NEW.ZIP", 30}}), 0);
  EXPECT_EQ(Bulletin(),
            "The 2 most downloaded files of the last 7 days\r\n"
            " 1. NEW.ZIP       30 Utilities        About NEW.ZIP\r\n"
            " 2. OLD.ZIP        5 Utilities        About OLD.ZIP\r\n");
  // A rerun the same night, and a run without /W: the week stays.
  ASSERT_EQ(Night("2026-12-14", {{"OLD.ZIP", 505}, {"NEW.ZIP", 30}}), 0);
  ASSERT_EQ(Night("2026-12-15", {{"OLD.ZIP", 506}, {"NEW.ZIP", 31}}), 0);
  EXPECT_EQ(Bulletin(),
            "The 2 most downloaded files of the last 7 days\r\n"
            " 1. NEW.ZIP       27 Utilities        About NEW.ZIP\r\n"
            " 2. OLD.ZIP        5 Utilities        About OLD.ZIP\r\n");
  const std::string history = *files_.Content("C:\\MAX\\MISC\\.WEEK.BBS.tik-history");
  EXPECT_EQ(history.rfind("tik-history 1\n", 0), 0u) << history;
  // Without /W and --history, no history is read or written.
  ASSERT_EQ(Night("2026-12-16", {{"OLD.ZIP", 600}, {"NEW.ZIP", 31}}, {}), 0);
  EXPECT_EQ(*files_.Content("C:\\MAX\\MISC\\.WEEK.BBS.tik-history"), history);
  EXPECT_EQ(Bulletin(),
            "The 2 most downloaded files\r\n"
            " 1. OLD.ZIP      600 Utilities        About OLD.ZIP\r\n"
            " 2. NEW.ZIP       31 Utilities        About NEW.ZIP\r\n");
}

TEST_F(TiktopWeekTest, ADamagedHistoryIsToldAndLeftAsItIs) {
  files_.AddFile("C:\\MAX\\MISC\\.WEEK.BBS.tik-history", "tik-history 1\nday 2026-12-07\n");
  ASSERT_EQ(Night("2026-12-08", {{"OLD.ZIP", 5}}), 0);
  EXPECT_EQ(*files_.Content("C:\\MAX\\MISC\\.WEEK.BBS.tik-history"),
            "tik-history 1\nday 2026-12-07\n");
  EXPECT_EQ(Bulletin(),
            "The most downloaded file\r\n"
            "The download history could not be read: these are all-time counts\r\n"
            " 1. OLD.ZIP        5 Utilities        About OLD.ZIP\r\n");
  ASSERT_FALSE(diagnostics_.empty());
  EXPECT_NE(diagnostics_.front().find("no end: the history was cut; not used and left as it is"),
            std::string::npos)
      << diagnostics_.front();
}

// Whichever operation of a night's run fails, the history is the night before's or the new one,
// whole, and nothing of the run is left beside it; a power cut leaves one of the two. A run that
// goes on past the failure (a list it could not open is passed over) writes a whole history that
// still holds the night before.
TEST(TiktopHistoryFaultTest, AFailureAtAnyStepLeavesTheOldHistoryOrTheNewOne) {
  constexpr char kHistory[] = "C:\\MAX\\MISC\\.WEEK.BBS.tik-history";
  const std::map<std::string, int> first = {{"OLD.ZIP", 5}}, second = {{"OLD.ZIP", 8}};
  WeekBoard clean;
  ASSERT_EQ(clean.Night("2026-12-07", first), 0);
  const std::string old_history = *clean.files_.Content(kHistory);
  const int before = clean.files_.operation_count();
  ASSERT_EQ(clean.Night("2026-12-08", second), 0);
  const std::string new_history = *clean.files_.Content(kHistory);
  ASSERT_NE(new_history, old_history);
  const int operations = clean.files_.operation_count() - before;
  for (int n = 1; n <= operations; ++n) {
    SCOPED_TRACE("operation " + std::to_string(n));
    WeekBoard board;
    ASSERT_EQ(board.Night("2026-12-07", first), 0);
    const std::size_t files_before = board.files_.Snapshot().size();
    board.files_.FailOperation(board.files_.operation_count() + n, kWriteError);
    const int code = board.Night("2026-12-08", second);
    const std::optional<std::string> history = board.files_.Content(kHistory);
    ASSERT_TRUE(history);
    if (code != 0) {
      EXPECT_TRUE(*history == old_history || *history == new_history) << *history;
    } else {
      const HistoryRead read = History::Parse(*history);
      ASSERT_TRUE(read.history) << read.error;
      EXPECT_EQ(history->rfind(old_history.substr(0, old_history.find("end ")), 0), 0u) << *history;
    }
    EXPECT_EQ(board.files_.Snapshot().size(), files_before);
  }
  // A power cut at any moment of the night: the disk holds one of the two histories, whole.
  std::set<std::string> seen;
  for (int n = 1; n <= operations + 1; ++n) {
    SCOPED_TRACE("power cut before operation " + std::to_string(n));
    WeekBoard board;
    ASSERT_EQ(board.Night("2026-12-07", first), 0);
    board.files_.CutPowerBefore(board.files_.operation_count() + n);
    ASSERT_EQ(board.Night("2026-12-08", second), 0);
    for (const FakeDosFiles::Image& image : board.files_.power_cut_images()) {
      const auto history = image.files.find(FakeDosFiles::Normal(kHistory));
      ASSERT_NE(history, image.files.end());
      EXPECT_TRUE(history->second == old_history || history->second == new_history)
          << history->second;
      seen.insert(history->second);
    }
  }
  EXPECT_EQ(seen.size(), 2u) << "a cut before the rename keeps the old one, after it the new";
}

}  // namespace
}  // namespace tik::tiktop
