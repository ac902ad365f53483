// The bulletin as the boards display it: a DOS text file in CP437 with CR LF line ends and at
// most 79 columns (screen_line.h), the heading and then one line per row:
//
//    The 3 most downloaded files
//     1. PKZ204G.EXE   42 Utilities        PKZIP 2.04g, the archiver everyone needs
//
// With ANSI, each part of a line is coloured in the board's manner and a bar of CP437 blocks,
// scaled to the top count, stands after the count.
#pragma once

#include <string>

#include "tiktop/bulletin.h"

namespace tik::tiktop {

// `bulletin` as the text file's bytes: plain, or with ANSI colours and bars when `ansi`.
std::string RenderBulletinText(const Bulletin& bulletin, bool ansi);

}  // namespace tik::tiktop
