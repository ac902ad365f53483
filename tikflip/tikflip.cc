#include "tikflip/tikflip.h"

#include "common/run/dry_run_files.h"
#include "common/run/program.h"
#include "tikflip/area_scan.h"
#include "tikflip/settings.h"

namespace tik::tikflip {

int RunTikflip(const std::vector<std::string>& params, DosFiles& files, Console& console,
               Diagnostics& diagnostics) {
  std::vector<std::string> dos_params = params;
  const LongOptions options = TakeLongOptions(dos_params);
  const ProgramTexts texts{
      "tikflip",
      [&] {
        PrintBanner(console);
        INSTRUCTIONS(console);
      },
      [](Console& out) { PrintHelp(out); },
      VersionLine,
  };
  if (const auto code = RunLongOptions(options, texts, console, diagnostics)) return *code;

  DryRunFiles overlay(files);
  DosFiles& disk = options.dry_run ? static_cast<DosFiles&>(overlay) : files;
  Settings settings;
  AreaTally tally;
  bool began = false;
  const int code = RunProgram(
      console,
      [&] {
        const FileHandle area_file = StartUp(dos_params, disk, console, settings, diagnostics);
        began = true;
        ScanAreas(area_file, disk, console, settings, &tally, diagnostics, options.wait_seconds);
      },
      diagnostics);
  if (began) {
    if (options.dry_run) overlay.Report(diagnostics);
    diagnostics.Line(SummaryHead(code, options.dry_run) + tally.Summary());
  }
  return code;
}

}  // namespace tik::tikflip
