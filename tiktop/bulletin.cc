#include "tiktop/bulletin.h"

#include <algorithm>

#include "common/text/toolkit.h"

namespace tik::tiktop {

namespace {

constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kAreaWidth = 16;
constexpr std::size_t kBarWidth = 10;
constexpr char kFullBlock = '\xDB';  // CP437
constexpr char kHalfBlock = '\xDD';  // CP437, the left half

// The colours a Maximus board's own screens use.
constexpr char kHeadingColour[] = "\x1B[1;36m";
constexpr char kRankColour[] = "\x1B[0;37m";
constexpr char kNameColour[] = "\x1B[1;33m";
constexpr char kCountColour[] = "\x1B[1;37m";
constexpr char kBarColour[] = "\x1B[1;31m";
constexpr char kAreaColour[] = "\x1B[0;36m";
constexpr char kDescriptionColour[] = "\x1B[0;32m";
constexpr char kReset[] = "\x1B[0m";

// A line of at most `kBulletinWidth` visible characters; colour changes take no column.
class Line {
 public:
  explicit Line(bool ansi) : ansi_(ansi) {}

  // Appends `text` in `colour`, cut where the line is full. Control characters from the lists
  // (a tab, or an escape that would colour the caller's screen) show as blanks.
  void Add(const char* colour, std::string_view text) {
    if (ansi_) bytes_.append(colour);
    for (char c : text) {
      if (width_ == kBulletinWidth) break;
      bytes_.push_back(static_cast<unsigned char>(c) < 32 ? ' ' : c);
      ++width_;
    }
  }

  // The line with its CR LF; the colours end with it.
  std::string Finish() {
    while (!ansi_ && !bytes_.empty() && bytes_.back() == ' ') bytes_.pop_back();
    if (ansi_) bytes_.append(kReset);
    return bytes_ + "\r\n";
  }

 private:
  bool ansi_;
  std::string bytes_;
  std::size_t width_ = 0;
};

// `count` scaled to `top` in half blocks, filled with blanks to the bar's width.
std::string Bar(Int16 count, Int16 top) {
  const std::size_t halves =
      top <= 0 ? 0 : (static_cast<std::size_t>(count) * 2 * kBarWidth + top / 2) / top;
  std::string bar(halves / 2, kFullBlock);
  if (halves % 2 == 1) bar.push_back(kHalfBlock);
  bar.resize(kBarWidth, ' ');
  return bar;
}

std::string Heading(std::size_t entries) {
  if (entries == 0) return "No file has been downloaded yet";
  if (entries == 1) return "The most downloaded file";
  return "The " + std::to_string(entries) + " most downloaded files";
}

}  // namespace

std::string FormatBulletin(const std::vector<RankedEntry>& ranked,
                           const std::vector<std::string>& areas, bool ansi) {
  std::string bulletin;
  Line heading(ansi);
  heading.Add(kHeadingColour, Heading(ranked.size()));
  bulletin += heading.Finish();
  const Int16 top = ranked.empty() ? 0 : ranked.front().count;
  std::size_t rank = 0;
  for (const RankedEntry& entry : ranked) {
    Line line(ansi);
    line.Add(kRankColour, NumberToText(static_cast<long>(++rank), 2) + ". ");
    // A longer name is shown whole and pushes the rest of the line along.
    line.Add(kNameColour, PADLEFT(entry.name, std::max(kNameWidth, entry.name.size()), ' ') + " ");
    line.Add(kCountColour, NumberToText(entry.count, 3) + " ");
    if (ansi) line.Add(kBarColour, Bar(entry.count, top) + " ");
    const std::string& area = entry.area < areas.size() ? areas[entry.area] : std::string();
    line.Add(kAreaColour, PADLEFT(area, kAreaWidth, ' ') + " ");
    line.Add(kDescriptionColour, entry.description);
    bulletin += line.Finish();
  }
  return bulletin;
}

}  // namespace tik::tiktop
