#include "tiktop/bulletin.h"

namespace tik::tiktop {

namespace {

std::string Heading(std::size_t entries) {
  if (entries == 0) return "No file has been downloaded yet";
  if (entries == 1) return "The most downloaded file";
  return "The " + std::to_string(entries) + " most downloaded files";
}

}  // namespace

Bulletin BuildBulletin(const std::vector<RankedEntry>& ranked,
                       const std::vector<std::string>& area_titles) {
  Bulletin bulletin;
  bulletin.heading = Heading(ranked.size());
  bulletin.rows.reserve(ranked.size());
  for (const RankedEntry& entry : ranked) {
    BulletinRow row;
    row.rank = bulletin.rows.size() + 1;
    row.name = entry.name;
    row.count = entry.count;
    if (entry.area < area_titles.size()) row.area = area_titles[entry.area];
    row.description = entry.description;
    bulletin.rows.push_back(std::move(row));
  }
  return bulletin;
}

}  // namespace tik::tiktop
