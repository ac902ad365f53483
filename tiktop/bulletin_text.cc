#include "tiktop/bulletin_text.h"

#include <algorithm>
#include <string_view>

#include "common/text/toolkit.h"
#include "tiktop/cp437.h"
#include "tiktop/screen_line.h"

namespace tik::tiktop {

namespace {

constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kAreaWidth = 16;
constexpr std::size_t kBarWidth = 10;

// The colours a Maximus board's own screens use, one for each part of a line.
struct Colours {
  std::string_view heading, rank, name, count, bar, area, description, reset;
};
constexpr Colours kColours{
    .heading = "\x1B[1;36m",
    .rank = "\x1B[0;37m",
    .name = "\x1B[1;33m",
    .count = "\x1B[1;37m",
    .bar = "\x1B[1;31m",
    .area = "\x1B[0;36m",
    .description = "\x1B[0;32m",
    .reset = "\x1B[0m",
};

// A screen line built part by part, each part in its colour when the bulletin has colours.
class TextLine {
 public:
  explicit TextLine(bool ansi) : ansi_(ansi) {}

  void Part(std::string_view colour, std::string_view text) {
    if (ansi_) line_.AddCode(colour);
    line_.Add(text);
  }

  // Plain lines lose their trailing blanks; coloured ones end their colours instead.
  std::string Finish() {
    if (ansi_) {
      line_.AddCode(kColours.reset);
    } else {
      line_.TrimBlanks();
    }
    return line_.Finish();
  }

 private:
  bool ansi_;
  ScreenLine line_;
};

// `text` in at most `width` columns: whole when it fits, else cut after its last whole word that
// leaves room for the mark "...", which shows the cut (mid-word only for a first word that long).
std::string CutAtWord(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  constexpr std::string_view kMark = "...";
  if (width <= kMark.size()) return std::string(text.substr(0, width));
  const std::size_t room = width - kMark.size();
  std::size_t cut = room;
  // A cut at a blank keeps the word before it whole.
  if (text[room] != ' ') {
    const std::size_t blank = text.substr(0, room).find_last_of(' ');
    if (blank != std::string_view::npos && blank > 0) cut = blank;
  }
  std::string_view kept = text.substr(0, cut);
  while (!kept.empty() && (kept.back() == ' ' || kept.back() == ',' || kept.back() == ':' ||
                           kept.back() == ';' || kept.back() == '-'))
    kept.remove_suffix(1);
  return std::string(kept) + std::string(kMark);
}

// `count` scaled to `top` in half blocks, filled with blanks to the bar's width.
std::string Bar(Int16 count, Int16 top) {
  const std::size_t halves =
      top <= 0 ? 0 : (static_cast<std::size_t>(count) * 2 * kBarWidth + top / 2) / top;
  std::string bar(halves / 2, kFullBlock);
  if (halves % 2 == 1) bar.push_back(kLeftHalfBlock);
  bar.resize(kBarWidth, ' ');
  return bar;
}

}  // namespace

std::string RenderBulletinText(const Bulletin& bulletin, bool ansi) {
  std::string text;
  TextLine heading(ansi);
  heading.Part(kColours.heading, bulletin.heading);
  text += heading.Finish();
  if (!bulletin.note.empty()) {
    TextLine note(ansi);
    note.Part(kColours.description, bulletin.note);
    text += note.Finish();
  }
  const Int16 top = bulletin.rows.empty() ? 0 : bulletin.rows.front().count;
  for (const BulletinRow& row : bulletin.rows) {
    TextLine line(ansi);
    line.Part(kColours.rank, NumberToText(static_cast<long>(row.rank), 2) + ". ");
    // A longer name is shown whole and pushes the rest of the line along.
    line.Part(kColours.name, PADLEFT(row.name, std::max(kNameWidth, row.name.size()), ' ') + " ");
    line.Part(kColours.count, NumberToText(row.count, 3) + " ");
    if (ansi) line.Part(kColours.bar, Bar(row.count, top) + " ");
    line.Part(kColours.area, PADLEFT(CutAtWord(row.area, kAreaWidth), kAreaWidth, ' ') + " ");
    const std::size_t used = 4 + std::max(kNameWidth, row.name.size()) + 1 + 4 +
                             (ansi ? kBarWidth + 1 : 0) + kAreaWidth + 1;
    if (used < kBulletinWidth)
      line.Part(kColours.description, CutAtWord(row.description, kBulletinWidth - used));
    text += line.Finish();
  }
  return text;
}

}  // namespace tik::tiktop
