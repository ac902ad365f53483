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
  // been downloaded yet".
  std::string heading;
  std::vector<BulletinRow> rows;  // best first
};

// An entry's description as callers are shown it: without the flags some lists put first ("/b",
// "/tb") and without the size and date of a list-dated entry ("13696 01-01-89").
std::string ShownDescription(std::string_view description);

// The bulletin of `ranked`, the entries best first; `area_titles` holds each area's title by its
// place in AREAS.CTL (an area it does not hold has an empty title).
Bulletin BuildBulletin(const std::vector<RankedEntry>& ranked,
                       const std::vector<std::string>& area_titles);

}  // namespace tik::tiktop
