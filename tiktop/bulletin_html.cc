/*
 * Renders the bulletin as one self-contained HTML page. Each CP437 string passes through HtmlText,
 * which maps every byte through kCp437Unicode, escapes the markup characters and writes UTF-8.
 * RenderBulletinHtml lays out the heading (also used as the page title), the optional note, the
 * day the page was made, and a table. Each row of the table carries a bar that BarWidth scales
 * against the first row's count.
 */
#include "tiktop/bulletin_html.h"

#include <cstdio>

#include "tiktop/cp437.h"

namespace tik::tiktop {

namespace {

// Writes one code point in one, two or three bytes according to its range: U+00E9 gives C3 A9, and
// U+2591 gives E2 96 91.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The fixed columns keep their widths, the file and description columns share the rest, and any
// word too long for its column breaks: nothing is ever wider than the window.
constexpr std::string_view kStyle =
    ":root{color-scheme:light dark;--bg:#fbfaf6;--fg:#1e1e1e;--dim:#5d5d5d;--rule:#d9d6cc;"
    "--bar:#b8412c}\n"
    "@media (prefers-color-scheme:dark){:root{--bg:#15171a;--fg:#e6e3dc;--dim:#a4a099;"
    "--rule:#34373c;--bar:#e0674f}}\n"
    "*{box-sizing:border-box}\n"
    "body{margin:0 auto;padding:1rem .5rem;max-width:64rem;background:var(--bg);color:var(--fg);"
    "font:15px/1.4 system-ui,-apple-system,\"Segoe UI\",sans-serif}\n"
    "h1{font-size:1.35rem;margin:0 .25rem .25rem}\n"
    "p{margin:0 .25rem .75rem;color:var(--dim)}\n"
    "table{width:100%;border-collapse:collapse;table-layout:fixed}\n"
    "th,td{padding:.35rem .25rem;border-bottom:1px solid var(--rule);text-align:left;"
    "vertical-align:top;overflow-wrap:anywhere}\n"
    "th{font-size:.8rem;color:var(--dim);font-weight:600}\n"
    ".rank{width:3.2rem;text-align:right}\n"
    ".count{width:6.2rem;padding-right:.8rem;text-align:right;font-variant-numeric:tabular-nums}\n"
    ".file{width:32%}\n"
    ".area{width:22%}\n"
    ".file b{font-weight:600}\n"
    ".bar{height:.4rem;margin-top:.25rem;background:var(--bar);border-radius:.2rem}\n"
    "th{overflow-wrap:normal}\n"
    // A phone's row: rank, file and downloads on one line, area and description under the file.
    "@media (max-width:40rem){table,thead,tbody{display:block}"
    "tr{display:grid;grid-template-columns:2.6rem minmax(0,1fr) 5.2rem;column-gap:.3rem;"
    "padding:.4rem 0;border-bottom:1px solid var(--rule)}"
    "th,td{border:0;padding:0 .1rem}.rank,.count,.file,.area{width:auto}.count{padding-right:.2rem}"
    ".area,.desc{grid-column:2/4}.area{font-size:.85em;color:var(--dim)}}\n";

// The bar's width in percent of its column, to one decimal.
std::string BarWidth(Int16 count, Int16 top) {
  // Tenths of a percent, rounded half up: a count of 7 out of a top of 42 gives (7000 + 21) / 42 =
  // 167, shown as "16.7". The top row gives 1000, shown as "100.0", and a top of zero or less
  // gives "0.0".
  const long tenths = top <= 0 ? 0 : (static_cast<long>(count) * 1000 + top / 2) / top;
  char text[16];
  std::snprintf(text, sizeof text, "%ld.%ld", tenths / 10, tenths % 10);
  return text;
}

}  // namespace

std::string HtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char byte : text) {
    const char32_t c = kCp437Unicode[static_cast<unsigned char>(byte)];
    switch (c) {
      // A zero in the table drops the byte, which is how control bytes leave no trace.
      case 0:
        break;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      // Both quotes are escaped as well as the markup characters, so the same text can stand in an
      // attribute value as well as in an element.
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        AppendUtf8(out, c);
    }
  }
  return out;
}

std::string RenderBulletinHtml(const Bulletin& bulletin, Day day) {
  // Escaped once and used twice, as the page title and as the h1.
  const std::string heading = HtmlText(bulletin.heading);
  std::string page =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
      "<title>" +
      heading + "</title>\n<style>\n" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  page += "<h1>" + heading + "</h1>\n";
  if (!bulletin.note.empty()) page += "<p class=\"note\">" + HtmlText(bulletin.note) + "</p>\n";
  page += "<p class=\"made\">Made on " + IsoDate(day) + "</p>\n";
  page +=
      "<table>\n<thead><tr><th class=\"rank\">Rank</th><th class=\"file\">File</th>"
      "<th class=\"count\">Downloads</th><th class=\"area\">Area</th><th class=\"desc\">"
      "Description</th></tr></thead>\n<tbody>\n";
  // Rows come best first, so the first count is the largest and each bar shows its share of it.
  // With no rows the table body stays empty and top is never used.
  const Int16 top = bulletin.rows.empty() ? 0 : bulletin.rows.front().count;
  for (const BulletinRow& row : bulletin.rows) {
    // The bar sits under the name inside the file cell, and its width is a percentage of that
    // cell.
    page += "<tr><td class=\"rank\">" + std::to_string(row.rank) + "</td><td class=\"file\"><b>" +
            HtmlText(row.name) +
            "</b><div class=\"bar\" style=\"width:" + BarWidth(row.count, top) +
            "%\"></div></td><td class=\"count\">" + std::to_string(row.count) +
            "</td><td class=\"area\">" + HtmlText(row.area) + "</td><td class=\"desc\">" +
            HtmlText(row.description) + "</td></tr>\n";
  }
  page += "</tbody>\n</table>\n</body>\n</html>\n";
  return page;
}

}  // namespace tik::tiktop
