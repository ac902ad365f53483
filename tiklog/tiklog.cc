#include "tiklog/tiklog.h"

#include "common/run/dry_run_files.h"
#include "common/run/program.h"
#include "tiklog/log_pass.h"
#include "tiklog/settings.h"

namespace tik::tiklog {

int RunTiklog(const std::vector<std::string>& params, DosFiles& files, Console& console,
              Diagnostics& diagnostics) {
  std::vector<std::string> dos_params = params;
  const LongOptions options = TakeLongOptions(dos_params);
  const ProgramTexts texts{
      "tiklog",
      [&] {
        PrintBanner(console);
        INSTRUCTIONS(console);
      },
      [&] { PrintHelp(console); },
      VersionLine,
  };
  if (const auto code = RunLongOptions(options, texts, console, diagnostics)) return *code;

  DryRunFiles overlay(files);
  DosFiles& disk = options.dry_run ? static_cast<DosFiles&>(overlay) : files;
  Settings settings;
  LogPass pass(disk, console, settings, diagnostics);
  bool began = false;
  const int code = RunProgram(
      console,
      [&] {
        FileHandle log = StartUp(dos_params, disk, console, settings, diagnostics);
        began = true;
        pass.Run(log);
      },
      diagnostics);
  if (began) {
    if (options.dry_run) overlay.Report(diagnostics);
    diagnostics.Line(SummaryHead(code, options.dry_run) + pass.tally().Summary());
  }
  return code;
}

}  // namespace tik::tiklog
