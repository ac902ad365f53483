#include "tiklog/tiklog.h"

#include "common/dry_run_files.h"
#include "common/program.h"
#include "tiklog/log_pass.h"
#include "tiklog/settings.h"

namespace tik::tiklog {

int RunTiklog(const std::vector<std::string>& params, DosFiles& files, Console& console,
              Diagnostics& diagnostics) {
  std::vector<std::string> dos_params = params;
  const LongOptions options = TakeLongOptions(dos_params);
  if (!options.unknown.empty()) {
    diagnostics.Line(options.unknown.front() + ": no such option (tiklog --help lists them)");
    return RunProgram(
        console,
        [&] {
          PrintBanner(console);
          INSTRUCTIONS(console);
        },
        diagnostics);
  }
  if (options.help)
    return RunProgram(
        console, [&] { PrintHelp(console); }, diagnostics);
  if (options.version)
    return RunProgram(
        console, [&] { console.WriteLine(VersionLine()); }, diagnostics);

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
