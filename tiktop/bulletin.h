// The bulletin callers see: a DOS text file as the boards display it, in CP437 with CR LF line
// ends and at most 79 columns, one heading and then one line per entry:
//
//    The 3 most downloaded files
//    1. PKZ204G.EXE  42  Utilities: archi  PKZIP 2.04g, the archiver everyone needs
//
// With ANSI colours, each line is coloured in the board's manner and a bar of CP437 blocks,
// scaled to the top count, stands after the count.
#pragma once

#include <string>
#include <vector>

#include "tiktop/ranking.h"

namespace tik::tiktop {

inline constexpr std::size_t kBulletinWidth = 79;

// `areas` holds each area's title, by its place in AREAS.CTL; `ranked` the entries, best first.
std::string FormatBulletin(const std::vector<RankedEntry>& ranked,
                           const std::vector<std::string>& areas, bool ansi);

}  // namespace tik::tiktop
