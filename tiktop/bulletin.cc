#include "tiktop/bulletin.h"

#include <string_view>

namespace tik::tiktop {

namespace {

// The heading says how many rows follow and, for a period, which: "of the last 7 days", or
// "since 2026-12-10" when the history reaches no further back.
std::string Heading(std::size_t entries, const CountsOf& counts) {
  std::string period;
  if (counts.first_run || counts.history_unread || counts.days == 0) {
    if (entries == 0) return "No file has been downloaded yet";
  } else if (!counts.since.empty()) {
    period = " since " + counts.since;
  } else {
    period = counts.days == 1 ? " of the last day"
                              : " of the last " + std::to_string(counts.days) + " days";
  }
  if (entries == 0)
    return "No file has been downloaded" +
           (period.starts_with(" of") ? " in" + period.substr(3) : period);
  if (entries == 1) return "The most downloaded file" + period;
  return "The " + std::to_string(entries) + " most downloaded files" + period;
}

// A period asked for and ranked all time instead says so under the heading.
std::string Note(const CountsOf& counts) {
  if (counts.history_unread)
    return "The download history could not be read: these are all-time counts";
  if (counts.first_run) return "The download history begins today: these are all-time counts";
  return "";
}

bool IsDigits(std::string_view word) {
  return !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos;
}

// A list date: dd-dd-dd, dd/dd/dd, with a year of two or four digits.
bool IsDate(std::string_view word) {
  if (word.size() != 8 && word.size() != 10) return false;
  const char sep = word[2];
  if ((sep != '-' && sep != '/' && sep != '.') || word[5] != sep) return false;
  return IsDigits(word.substr(0, 2)) && IsDigits(word.substr(3, 2)) && IsDigits(word.substr(6));
}

// The first word of `text` (up to a blank or tab), and `text` past it and the blanks after it.
std::string_view TakeWord(std::string_view& text) {
  std::size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
  const std::string_view word = text.substr(0, end);
  std::size_t next = end;
  while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
  text.remove_prefix(next);
  return word;
}

}  // namespace

std::string ShownDescription(std::string_view description) {
  std::string_view text = description;
  for (std::string_view rest = text; !rest.empty();) {
    const std::string_view word = TakeWord(rest);
    if (word.size() < 2 || word.size() > 4 || word[0] != '/') break;
    text = rest;
  }
  std::string_view rest = text;
  const std::string_view size = TakeWord(rest);
  if (IsDigits(size) && IsDate(TakeWord(rest))) text = rest;
  return std::string(text);
}

Bulletin BuildBulletin(const std::vector<RankedEntry>& ranked,
                       const std::vector<std::string>& area_titles, const CountsOf& counts) {
  Bulletin bulletin;
  bulletin.heading = Heading(ranked.size(), counts);
  bulletin.note = Note(counts);
  bulletin.rows.reserve(ranked.size());
  for (const RankedEntry& entry : ranked) {
    BulletinRow row;
    row.rank = bulletin.rows.size() + 1;
    row.name = entry.name;
    row.count = entry.count;
    if (entry.area < area_titles.size()) row.area = area_titles[entry.area];
    row.description = ShownDescription(entry.description);
    bulletin.rows.push_back(std::move(row));
  }
  return bulletin;
}

}  // namespace tik::tiktop
