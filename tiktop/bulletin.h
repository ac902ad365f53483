// The bulletin of the most downloaded files as rows, built once from the ranking: what callers
// are told, before a renderer lays it out (bulletin_text.h: the DOS text file, plain or ANSI).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/text/text.h"
#include "tiktop/ranking.h"

namespace tik::tiktop {

struct BulletinRow {
  std::size_t rank = 0;  // from 1
  std::string name;      // as its list spells it
  Int16 count = 0;
  std::string area;  // the title of its area
  std::string description;
};

struct Bulletin {
  // "The 3 most downloaded files", "The most downloaded file" or, without rows, "No file has
  // been downloaded yet"; for a period, "... of the last 7 days" or "... since 2026-12-10".
  std::string heading;
  std::string note;               // one more line under the heading, or none
  std::vector<BulletinRow> rows;  // best first
};

// What the counts of the rows are.
struct CountsOf {
  int days = 0;                 // 0: all time; else the downloads of the last `days` days,
  std::string since;            // or since this day (ISO) when the history reaches no further back
  bool first_run = false;       // a period was asked for and no earlier record has it: all time
  bool history_unread = false;  // a period was asked for and the history is unreadable: all time
};

// An entry's description as callers are shown it: without the flags some lists put first ("/b",
// "/tb") and without the size and date of a list-dated entry ("13696 01-01-89").
std::string ShownDescription(std::string_view description);

// The bulletin of `ranked`, the entries best first; `area_titles` holds each area's title by its
// place in AREAS.CTL (an area it does not hold has an empty title); `counts` tells the heading.
Bulletin BuildBulletin(const std::vector<RankedEntry>& ranked,
                       const std::vector<std::string>& area_titles, const CountsOf& counts = {});

}  // namespace tik::tiktop
