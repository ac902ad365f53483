#include "counterfield/log_line.h"

#include <array>
#include <iterator>

#include "common/text/text.h"
#include "common/text/toolkit.h"

namespace tik {

namespace {

constexpr std::size_t kFormats = std::size(kLogLineFormats);
// Not looked for yet.
constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

// The 1-based place of the first `marker` in `line`, 0 when it holds none. The blanks a marker
// begins with stand everywhere in a log line, its first letter seldom: the letter is looked for,
// and the blanks checked before it.
std::size_t MarkerAt(std::string_view line, std::string_view marker) {
  std::size_t blanks = 0;
  while (blanks < marker.size() && marker[blanks] == ' ') ++blanks;
  const std::string_view letters = marker.substr(blanks);
  for (std::size_t at = line.find(letters, blanks); at != std::string_view::npos;
       at = line.find(letters, at + 1)) {
    if (line.substr(at - blanks, blanks) == marker.substr(0, blanks)) return at - blanks + 1;
  }
  return 0;
}

// The first bytes a counting line may have: its format's lead.
constexpr auto kLeads = [] {
  std::array<bool, 256> leads{};
  for (const LogLineFormat& format : kLogLineFormats)
    leads[static_cast<unsigned char>(format.lead)] = true;
  return leads;
}();

}  // namespace

LoggedPlaces FindLoggedFile(std::string_view line, bool include_display) {
  LoggedPlaces places;
  if (line.empty() || !kLeads[static_cast<unsigned char>(line[0])]) return places;
  // Markers are looked for only as far as they are needed: most lines of a log begin with no
  // format's lead and need no look at all.
  std::size_t at[kFormats];
  for (std::size_t i = 0; i < kFormats; ++i) {
    const LogLineFormat& format = kLogLineFormats[i];
    at[i] = format.display && !include_display ? 0 : kUnknown;
  }
  auto marker_at = [&](std::size_t i) {
    if (at[i] == kUnknown) at[i] = MarkerAt(line, kLogLineFormats[i].marker);
    return at[i];
  };
  for (std::size_t i = 0; i < kFormats && !places.counted; ++i)
    if (line[0] == kLogLineFormats[i].lead && marker_at(i) != 0) places.counted = true;
  if (!places.counted) return places;

  // The first format whose marker the line holds gives the path's start, whatever the line's
  // first character. A board writes one display marker per line; the first counter added their
  // positions up, so a line holding both still reads as it always did.
  std::size_t start = 0;  // 1-based: where the path text begins
  for (std::size_t i = 0; i < kFormats && start == 0; ++i) {
    if (marker_at(i) == 0) continue;
    const LogLineFormat& format = kLogLineFormats[i];
    std::size_t from = at[i];
    if (format.display) {
      from = 0;
      for (std::size_t j = 0; j < kFormats; ++j)
        if (kLogLineFormats[j].display) from += marker_at(j);
    }
    start = from + format.skip;
  }

  // The whole path text, so a name too long for the lists is noticed rather than cut.
  const std::string_view text =
      Copy(line, static_cast<long>(start), static_cast<long>(line.size()));
  places.too_long = text.size() > kNameMax;
  // Whatever stands before a drive letter is dropped.
  const std::size_t colon = Pos(":", text);
  const std::size_t dropped = colon >= 2 ? colon - 2 : 0;
  const std::string_view path = text.substr(dropped);
  // DOS takes "/" for "\" too, and a board running on Linux logs host paths.
  std::size_t split = path.size();
  while (split > 0 && path[split - 1] != '\\' && path[split - 1] != '/' && path[split - 1] != ':')
    --split;
  places.path_size = split;
  places.path_at = text.empty() ? line.size() : start - 1 + dropped;
  if (places.path_size + 9 > kNameMax) places.too_long = true;
  return places;
}

LoggedFile ReadLogLine(std::string_view line, bool include_display) {
  LoggedFile logged;
  const LoggedPlaces places = FindLoggedFile(line, include_display);
  if (!places.counted) return logged;
  logged.counted = true;
  logged.too_long = places.too_long;
  logged.path = UPPER(line.substr(places.path_at, places.path_size));
  logged.filename = UPPER(line.substr(places.path_at + places.path_size));
  return logged;
}

}  // namespace tik
