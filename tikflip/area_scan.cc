#include "tikflip/area_scan.h"

#include <optional>
#include <string>

#include "common/run/main_input.h"
#include "counterfield/area_line.h"
#include "tikflip/file_area.h"

namespace tik::tikflip {

namespace {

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
  InputLines lines(files, area_file, kAreaLineMax, kAreaRead, kAreaClose);
  std::string input_line;
  while (lines.Next(input_line)) {
    const std::optional<std::string> path = DownloadPath(input_line);
    if (!path) continue;
    const AreaOutcome outcome =
        FINDFILEAREA(*path, files, console, settings.delimiters, waits, list_buffers);
    if (tally == nullptr) continue;
    ++(outcome == AreaOutcome::kConverted ? tally->converted
       : outcome == AreaOutcome::kMissing ? tally->missing
                                          : tally->too_long);
  }
}

}  // namespace tik::tikflip
