/*
 * Keeps, for each directory and each upper-cased name, a day-ordered series of counts; it reads
 * and writes the text file and reckons downloads over a period. `Parse` builds the tree through
 * `EntriesOf` with make set. A run calls `Record` or `RecordAndCount` as lists are read, then
 * `Close`, which marks entries not seen as gone and prunes, then `Text`. Each series stays sorted
 * by day with at most one point a day, and `Before` and every `lower_bound` rely on that. `last_`
 * caches a pointer into `series_`, so `Prune` resets it after erasing.
 */
#include "tiktop/history.h"

#include <algorithm>
#include <charconv>

#include "common/text/toolkit.h"

namespace tik::tiktop {

namespace {

// The required first line; `Parse` refuses any other.
constexpr std::string_view kMagic = "tik-history 1";

// Control bytes, the blank, DEL and "%" are escaped; bytes above 127 (CP437) pass as they are.
bool Escaped(unsigned char byte) {
  return byte < 33 || byte == 127 || byte == '%';
}

// A blank (0x20) becomes "%20" and "%" becomes "%25", so a name never holds a blank and `Word` can
// split a line at blanks.
std::string Escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (Escaped(byte)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text `Escape` wrote, or nothing when `text` is not in its form (one spelling per text).
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte != '%') {
      if (Escaped(byte)) return std::nullopt;
      out += text[i];
      continue;
    }
    // Two more characters must follow the "%"; "%2" at the end of the text fails.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
    // Only bytes that `Escape` would escape may be written as %XX. "%41" for "A" and lower-case
    // hex both fail, so each text has one spelling.
    if (high < 0 || low < 0 || !Escaped(static_cast<unsigned char>(high * 16 + low)))
      return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// A count as the history writes it: an optional "-", digits without a leading zero.
std::optional<Int16> ParseCount(std::string_view text) {
  // "007" fails the leading-zero test below, but "0" alone is accepted.
  if (text.empty() || text == "-" || text == "-0") return std::nullopt;
  const std::size_t first = text[0] == '-' ? 1 : 0;
  if (text.size() > first + 1 && text[first] == '0') return std::nullopt;
  int value = 0;
  // The value is parsed as an int and then range-checked to fit Int16.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < -32768 || value > 32767)
    return std::nullopt;
  return static_cast<Int16>(value);
}

// Splits off the first blank-separated word of `text`.
std::string_view Word(std::string_view& text) {
  // With no blank, the whole rest is the word and `text` becomes empty.
  const std::size_t blank = text.find(' ');
  const std::string_view word = text.substr(0, blank);
  text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  return word;
}

}  // namespace

HistoryRead History::Parse(std::string_view text) {
  History history;
  std::size_t number = 0;
  // `number` counts lines from 1 and is the line that failed.
  auto fail = [&](const std::string& why) {
    return HistoryRead{std::nullopt, "line " + std::to_string(number) + ": " + why};
  };
  std::optional<Day> day;
  std::optional<std::string> directory;
  bool ended = false;
  // An empty file is an error, not an empty history; `LoadHistory` gives a new history only when
  // no file exists.
  if (text.empty()) return HistoryRead{std::nullopt, "an empty file"};
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    // Every line, the last included, must end in LF, so a file cut mid-line fails here.
    if (end == std::string_view::npos) return fail("no line end");
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (ended) return fail("a line after the end");
    if (number == 1) {
      if (line != kMagic) return fail("not a tiktop history of this version");
      continue;
    }
    const std::string_view word = Word(line);
    if (word == "day") {
      const std::optional<Day> next = ParseIsoDate(line);
      if (!next) return fail("no date");
      // Days must strictly increase, which keeps each series sorted and makes the `back()` check
      // below find repeats.
      if (day && *next <= *day) return fail("a day not after the day before");
      day = next;
      // Each day must name its directories again.
      directory.reset();
      history.days_.insert(*day);
    } else if (word == "dir") {
      if (!day) return fail("a directory before the first day");
      directory = Unescape(line);
      if (!directory) return fail("no directory");
    } else if (word == "=" || word == "-") {
      if (!directory) return fail("an entry before its directory");
      const std::optional<Int16> count = ParseCount(Word(line));
      if (!count) return fail("no count");
      const std::optional<std::string> name = Unescape(line);
      // Names must already be upper case, as `RecordEntry` keys them.
      if (!name || name->empty() || *name != UPPER(*name)) return fail("no name");
      std::vector<Point>& points = (*history.EntriesOf(*directory, true))[*name].points;
      if (!points.empty() && points.back().day == *day) return fail("an entry twice in a day");
      points.push_back({*day, *count, word == "-"});
    } else if (word == "end") {
      // The count must equal the number of distinct "day" lines read: two days, then "end 2".
      if (number == 1 || line != std::to_string(history.days_.size())) return fail("a wrong end");
      ended = true;
    } else {
      return fail("not a line of a history");
    }
  }
  if (!ended) return fail("no end: the history was cut");
  return HistoryRead{std::move(history), ""};
}

std::string History::Text() const {
  // By day, then directory and name: the order the file is read back in.
  using Lines = std::vector<std::pair<const std::string*, const Point*>>;
  std::map<Day, std::vector<std::pair<const std::string*, Lines>>> by_day;
  // Seeding every known day writes a "day" line even for a day with no point.
  for (const Day day : days_) by_day[day];
  for (const auto& [directory, entries] : series_) {
    for (const auto& [name, entry] : entries) {
      for (const Point& point : entry.points) {
        auto& directories = by_day[point.day];
        // `series_` runs by directory and then by name, so the lines of one directory arrive
        // together for each day, and comparing with the last group is enough to group them.
        if (directories.empty() || directories.back().first != &directory)
          directories.push_back({&directory, {}});
        directories.back().second.push_back({&name, &point});
      }
    }
  }
  std::string text(kMagic);
  text += '\n';
  for (const auto& [day, directories] : by_day) {
    text += "day " + IsoDate(day) + "\n";
    for (const auto& [directory, lines] : directories) {
      text += "dir " + Escape(*directory) + "\n";
      for (const auto& [name, point] : lines)
        text += std::string(point->gone ? "- " : "= ") + std::to_string(point->count) + " " +
                Escape(*name) + "\n";
    }
  }
  // This equals the number of "day" lines written, which `Parse` checks.
  text += "end " + std::to_string(by_day.size()) + "\n";
  return text;
}

PeriodStart History::Start(Day today, int days) const {
  PeriodStart start;
  // Records of today or later are ignored. Days {10, 11}, today 12, 7 days: wanted is the 5th, and
  // no record is that old, so the baseline is the 10th and not exact. With days {1, 5, 10}, the
  // baseline is the 5th and exact.
  const auto first_today = days_.lower_bound(today);
  if (first_today == days_.begin()) return start;
  start.first_run = false;
  const Day wanted = today - std::chrono::days(days);
  auto newer = days_.upper_bound(wanted);  // the first record younger than the period
  start.baseline = newer == days_.begin() ? *days_.begin() : *std::prev(newer);
  start.exact = start.baseline == wanted;
  return start;
}

const History::Point* History::Before(const std::vector<Point>& series, Day day) {
  // The first point on or after `day`; the one before it is the newest older point.
  const auto after = std::lower_bound(series.begin(), series.end(), day,
                                      [](const Point& point, Day d) { return point.day < d; });
  return after == series.begin() ? nullptr : &*std::prev(after);
}

Int16 History::Downloads(std::string_view directory, std::string_view name, Int16 count, Day today,
                         Day baseline) const {
  const Entries* entries = EntriesOf(directory, false);
  if (entries == nullptr) return Rises(nullptr, count, today, baseline);
  const auto found = entries->find(UPPER(name));
  return Rises(found == entries->end() ? nullptr : &found->second, count, today, baseline);
}

Int16 History::Rises(const Entry* entry, Int16 count, Day today, Day baseline) {
  // `previous` starts at 0, so an entry with no earlier point counts its whole count.
  int previous = 0;
  long rises = 0;
  if (entry != nullptr) {
    for (const Point& point : entry->points) {
      // Today's stored point is skipped; the live `count` is added at the end instead.
      if (point.day >= today) break;
      // Points up to the baseline only set `previous`. Points 10 (day 1), 15 (day 5), 12 (day 8),
      // 20 (day 9), baseline day 5, count 22: 0 + 8 + 2 = 10, and the fall adds nothing.
      if (point.day > baseline) rises += std::max(0, point.count - previous);
      previous = point.count;
    }
  }
  rises += std::max(0, count - previous);
  // The sum is kept in a long and capped so it fits Int16.
  return static_cast<Int16>(std::min(rises, 32767L));
}

const History::Entry* History::RecordEntry(std::string_view directory, std::string_view name,
                                           Int16 count, Day today) {
  // An empty name changes nothing, not even `days_`.
  if (name.empty()) return nullptr;  // no entry of a list has none
  days_.insert(today);
  Entries& entries = *EntriesOf(directory, true);
  std::string upper = UPPER(name);
  auto found = entries.find(upper);
  if (found == entries.end()) {
    // An entry never downloaded and never seen before costs no line.
    if (count == 0) return nullptr;
    found = entries.emplace(std::move(upper), Entry()).first;
  }
  Entry& entry = found->second;
  std::vector<Point>& points = entry.points;
  // `Close` reads and clears this flag.
  entry.recorded_today = true;
  // The day's last run makes the day's record.
  std::erase_if(points, [&](const Point& point) { return point.day == today; });
  const Point* before = Before(points, today);
  // A point is written only when the count changed, the entry is new, or it came back after being
  // gone; 42 after 42 writes nothing.
  if (before == nullptr || before->gone || before->count != count) {
    const auto at = std::lower_bound(points.begin(), points.end(), today,
                                     [](const Point& point, Day d) { return point.day < d; });
    points.insert(at, Point{today, count, false});
  }
  return &entry;
}

std::size_t History::entries() const {
  std::size_t count = 0;
  for (const auto& [directory, entries] : series_) count += entries.size();
  return count;
}

History::Entries* History::EntriesOf(std::string_view directory, bool make) const {
  // Pointers into a std::map stay valid across inserts, so the cached pointer survives `make`
  // insertions.
  if (last_.entries != nullptr && last_.name == directory) return last_.entries;
  auto found = series_.find(directory);
  if (found == series_.end()) {
    if (!make) return nullptr;
    found = series_.emplace(std::string(directory), Entries()).first;
  }
  last_.name = directory;
  last_.entries = &found->second;
  return last_.entries;
}

void History::Close(Day today, const std::set<std::string>& directories_read) {
  days_.insert(today);
  for (auto& [directory, entries] : series_) {
    // Entries of directories not read this run are left as they are: their list was not seen.
    const bool read = directories_read.count(directory) > 0;
    for (auto& [name, entry] : entries) {
      const bool recorded = entry.recorded_today;
      entry.recorded_today = false;
      if (recorded || !read) continue;
      std::vector<Point>& points = entry.points;
      std::erase_if(points, [&](const Point& point) { return point.day == today; });
      const Point* before = Before(points, today);
      // A gone point carries the last count, so `Rises` sees no rise from it, and an entry already
      // gone is not marked twice.
      if (before != nullptr && !before->gone) {
        const Point gone{today, before->count, true};
        const auto at = std::lower_bound(points.begin(), points.end(), today,
                                         [](const Point& point, Day d) { return point.day < d; });
        points.insert(at, gone);
      }
    }
    // Removing a today-only point can leave a series empty; such entries are dropped.
    std::erase_if(entries, [](const auto& named) { return named.second.points.empty(); });
  }
  Prune(today);
}

void History::Prune(Day today) {
  // Today 2026-12-17 gives the cutoff 2026-11-12.
  const Day cutoff = today - std::chrono::days(kHistoryDays);
  const auto kept = days_.lower_bound(cutoff);
  if (kept != days_.begin()) {
    // The newest old record takes what every older one held.
    const Day fold = *std::prev(kept);
    // The newest day before the cutoff is kept as the fold day; all older days are erased.
    days_.erase(days_.begin(), std::prev(kept));
    for (auto& [directory, entries] : series_) {
      for (auto& [name, entry] : entries) {
        std::vector<Point>& points = entry.points;
        const auto young =
            std::lower_bound(points.begin(), points.end(), cutoff,
                             [](const Point& point, Day d) { return point.day < d; });
        if (young == points.begin()) continue;
        // Each series keeps its newest point before the cutoff, moved to the fold day, so `Rises`
        // still starts from the count it held.
        Point folded = *std::prev(young);
        folded.day = fold;
        points.erase(points.begin(), young);
        points.insert(points.begin(), folded);
      }
    }
  }
  // An entry gone from its list for longer than the records are kept is forgotten.
  for (auto& [directory, entries] : series_)
    std::erase_if(entries, [&](const auto& named) {
      // `points` is never empty here: `Close` drops empty series first, and folding leaves one
      // point.
      const Point& last = named.second.points.back();
      return last.gone && last.day < cutoff;
    });
  std::erase_if(series_, [](const auto& named) { return named.second.empty(); });
  // Erasing from `series_` can free the map the cache points into.
  last_ = LastDirectory();
}

}  // namespace tik::tiktop
