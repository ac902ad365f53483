// The bulletin as a web page for the board's site: one HTML5 file in UTF-8 with its style inline,
// no script and nothing fetched from elsewhere. A heading, the day it was made, and a table of
// the rows (rank, file, downloads, area, description), each file over a bar whose width is its
// count's share of the top count. It fits a phone's 360 pixels as well as a desktop: long names
// and descriptions wrap. Light or dark as the reader's system is.
#pragma once

#include <string>
#include <string_view>

#include "tiktop/bulletin.h"
#include "tiktop/dates.h"

namespace tik::tiktop {

// `text`, CP437 as the lists hold it, as UTF-8 escaped for HTML (& < > " '); control bytes are
// dropped.
std::string HtmlText(std::string_view text);

// The page of `bulletin`, made on `day`.
std::string RenderBulletinHtml(const Bulletin& bulletin, Day day);

}  // namespace tik::tiktop
