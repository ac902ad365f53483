/*
 * Reads AREAS.CTL line by line through InputLines and sorts each line with ReadAreaLine. Download
 * lines go to FINDFILEAREA to convert that area's list. Download lines cut short are reported as
 * too long, and all other lines are skipped. One WaitNotices, one TextBuffers and one
 * ConversionRun serve every area of a single call. When a tally is given, each handled line counts
 * towards exactly one outcome, and Summary turns those counts into one line of text.
 */
#include "tikflip/area_scan.h"

#include <optional>
#include <string>

#include "common/run/main_input.h"
#include "common/text/text.h"
#include "counterfield/area_line.h"
#include "tikflip/file_area.h"

namespace tik::tikflip {

namespace {

constexpr CodeAddress kAreaRead{0x0001, 0x0085};
constexpr CodeAddress kAreaClose{0x0001, 0x00C4};

}  // namespace

// Zero counts are left out. For example, 1 converted and 2 missing with nothing else gives "1 area
// converted; passed over: 2 directory or FILES.BBS not found".
std::string AreaTally::Summary() const {
  std::string text =
      std::to_string(converted) + (converted == 1 ? " area" : " areas") + " converted; ";
  std::string reasons;
  auto reason = [&](int n, const char* why) {
    if (n == 0) return;
    reasons += (reasons.empty() ? "" : ", ") + std::to_string(n) + " " + why;
  };
  reason(missing, "directory or FILES.BBS not found");
  reason(too_long, "path too long");
  reason(again, "directory converted before");
  text += reasons.empty() ? "none passed over" : "passed over: " + reasons;
  if (entries_left > 0)
    text += "; " + std::to_string(entries_left) +
            (entries_left == 1 ? " entry already in the start form left as it was"
                               : " entries already in the start form left as they were");
  return text;
}

void ScanAreas(FileHandle area_file, DosFiles& files, Console& console, const Settings& settings,
               AreaTally* tally, Diagnostics& diagnostics, int wait_seconds) {
  WaitNotices waits(diagnostics, wait_seconds);
  TextBuffers list_buffers;  // lent to every area's rewrite
  InputLines lines(files, area_file, kAreaLineRead, kAreaRead, kAreaClose, diagnostics,
                   "AREAS.CTL");
  ConversionRun run;
  std::string input_line;
  while (lines.Next(input_line)) {
    const AreaLine area = ReadAreaLine(input_line);
    AreaOutcome outcome;
    if (area.kind == AreaLineKind::kDownload) {
      outcome = FINDFILEAREA(area.text, files, console, settings.delimiters, waits, list_buffers,
                             run, diagnostics);
    } else if (area.kind == AreaLineKind::kDownloadCut) {
      // The path ran into the cut: what is left of it could name the parent directory.
      console.WriteLine(Join(Join("Path too long - ", area.text), " bypassed."));
      outcome = AreaOutcome::kTooLong;
    } else {
      continue;
    }
    // With no tally the areas are still converted; only the counting is skipped.
    if (tally == nullptr) continue;
    // Any outcome other than the three named ones counts as too_long, which includes the cut
    // Download lines.
    ++(outcome == AreaOutcome::kConverted         ? tally->converted
       : outcome == AreaOutcome::kMissing         ? tally->missing
       : outcome == AreaOutcome::kConvertedBefore ? tally->again
                                                  : tally->too_long);
    // Assigned rather than added, because run carries its count across all areas, so the latest
    // value is already the total.
    tally->entries_left = run.entries_left;
  }
}

}  // namespace tik::tikflip
