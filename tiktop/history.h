// The history of the counts tiktop has read, from which it reckons the downloads of the last n
// days. Each run that keeps a history records, under its date, the count of every entry whose
// count changed (or that came back to its list or left it) since the record before. Records are
// kept for 35 days; older ones are folded into the newest of them, which then holds what the board
// held on its day, so that no count standing in a list is ever lost. At most one record a day: a
// second run on the same day replaces that day's record.
//
// An entry is keyed by the host directory of its list and its name, upper-cased (DOS names).
//
// The file, LF-ended lines of text that a sysop can read:
//
//   tik-history 1
//   day 2026-12-16
//   dir /srv/bbs/c/MAX/FILE/UTIL
//   = 42 PKZ204G.EXE          the count read that day
//   - 7 OLDFILE.ZIP           no longer in its list; its last count
//   day 2026-12-17            a day may hold no entry: the run saw no change
//   end 2                     the number of days: a cut history is no history
//
// Bytes of a directory or name below 33, 127 and "%" are written as %XX (hexadecimal).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text/text.h"
#include "tiktop/dates.h"

namespace tik::tiktop {

// How long a record is kept, in days; the longest period asked for is shorter (31 days).
inline constexpr int kHistoryDays = 35;

// What the downloads of a period are reckoned from.
struct PeriodStart {
  bool first_run = true;  // no record before today: there is nothing to reckon from
  Day baseline{};         // the record the period starts from
  bool exact = false;     // the baseline is exactly n days old; else the period is "since" it
};

struct HistoryRead;

class History {
 public:
  // The history in `text`, read strictly: any line out of its form, days out of order, a
  // repeated entry or a missing end makes it no history.
  static HistoryRead Parse(std::string_view text);

  // The history as its file's text.
  std::string Text() const;

  // The start of the period of the `days` days before `today`: the newest record at least that
  // old; when none is, the oldest record before today. Only records before today count.
  PeriodStart Start(Day today, int days) const;

  // The downloads of the entry since `baseline`: the rises of its count from its count then
  // (0 when it had none) through the later records before `today` to `count`, read now. A fall
  // (a list put back from a backup) adds nothing. At most 32767.
  Int16 Downloads(std::string_view directory, std::string_view name, Int16 count, Day today,
                  Day baseline) const;

  // Records the entry's `count`, read `today` in the list of `directory`.
  void Record(std::string_view directory, std::string_view name, Int16 count, Day today) {
    RecordEntry(directory, name, count, today);
  }

  // `Record`, then `Downloads` of the same entry, with one look for it.
  Int16 RecordAndCount(std::string_view directory, std::string_view name, Int16 count, Day today,
                       Day baseline) {
    return Rises(RecordEntry(directory, name, count, today), count, today, baseline);
  }

  // Ends today's record: every entry of the directories in `directories_read` that was not
  // recorded today is marked as gone from its list; records older than `kHistoryDays` are folded
  // into one, and entries gone for longer are forgotten.
  void Close(Day today, const std::set<std::string>& directories_read);

  std::size_t entries() const;
  const std::set<Day>& days() const { return days_; }

 private:
  struct Point {
    Day day;
    Int16 count = 0;
    bool gone = false;
  };
  struct Entry {
    std::vector<Point> points;    // oldest first
    bool recorded_today = false;  // read in its list by this run
  };
  // A directory's entries by upper-cased name. A board has few directories and many entries:
  // the long directory is compared once per list, not once per entry.
  using Entries = std::map<std::string, Entry, std::less<>>;

  // The directory `EntriesOf` found last, as a list's entries come one after another. A copy
  // of the history starts without it: it points into the history's own tree.
  struct LastDirectory {
    std::string name;
    Entries* entries = nullptr;
    LastDirectory() = default;
    LastDirectory(const LastDirectory&) {}
    LastDirectory& operator=(const LastDirectory&) {
      entries = nullptr;
      return *this;
    }
  };

  // `Record`: the entry recorded, or null when it has no record (no name, or never counted).
  const Entry* RecordEntry(std::string_view directory, std::string_view name, Int16 count,
                           Day today);
  // `Downloads` of `entry` (null: one with no record).
  static Int16 Rises(const Entry* entry, Int16 count, Day today, Day baseline);
  // The newest of `points` dated before `day`.
  static const Point* Before(const std::vector<Point>& points, Day day);
  // The entries of `directory`; made when `make`, else null when there are none.
  Entries* EntriesOf(std::string_view directory, bool make) const;
  void Prune(Day today);

  std::set<Day> days_;                                          // the days with a record
  mutable std::map<std::string, Entries, std::less<>> series_;  // by host directory
  mutable LastDirectory last_;
};

// A history read back, or why the text is none.
struct HistoryRead {
  std::optional<History> history;
  std::string error;  // "line 7: a day not after the day before"
};

}  // namespace tik::tiktop
