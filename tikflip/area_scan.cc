#include "tikflip/area_scan.h"

#include "common/run/program.h"
#include "common/text/text.h"
#include "common/text/toolkit.h"
#include "tikflip/file_area.h"

namespace tik::tikflip {

namespace {

// The longest area line looked at; the rest of a longer line is not seen.
constexpr std::size_t kAreaLineMax = 128;

constexpr CodeAddress kAreaRead{0x0001, 0x0085};
constexpr CodeAddress kAreaClose{0x0001, 0x00C4};

}  // namespace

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
  return text + (reasons.empty() ? "none passed over" : "passed over: " + reasons);
}

void ScanAreas(FileHandle area_file, DosFiles& files, Console& console, const Settings& settings,
               AreaTally* tally, Diagnostics& diagnostics, int wait_seconds) {
  WaitNotices waits(diagnostics, wait_seconds);
  TextBuffers list_buffers;  // lent to every area's rewrite
  ReadInputLines(files, area_file, kAreaLineMax, kAreaRead, kAreaClose,
                 [&](const std::string& input_line, bool) {
                   const std::string area_line = UPPER(input_line);
                   if (Pos(" DOWNLOAD ", area_line) == 0) return;
                   const AreaOutcome outcome = FINDFILEAREA(
                       area_line, files, console, settings.delimiters, waits, list_buffers);
                   if (tally == nullptr) return;
                   ++(outcome == AreaOutcome::kConverted ? tally->converted
                      : outcome == AreaOutcome::kMissing ? tally->missing
                                                         : tally->too_long);
                 });
}

}  // namespace tik::tikflip
