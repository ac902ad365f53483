/*
 * Runs one tikflip conversion: ProgramRun deals with the common options, then StartUp and the area
 * scan run. Any exception becomes the stopped exit code.
 */
#include "tikflip/tikflip.h"

#include "common/run/program.h"
#include "tikflip/area_scan.h"
#include "tikflip/settings.h"

namespace tik::tikflip {

int RunTikflip(const std::vector<std::string>& words, DosFiles& files, Console& console,
               Diagnostics& diagnostics) {
  ProgramRun run(Texts(), words, files, console, diagnostics);
  if (const auto code = run.Begin()) return *code;
  AreaTally tally;
  StartUpOutcome<Settings> started;
  int code = 0;
  try {
    started = StartUp(run.params(), run.disk(), console, diagnostics);
    if (!started) return run.ShowUsage();
    ScanAreas(started->input, run.disk(), console, started->settings, &tally, diagnostics,
              run.wait_seconds());
  } catch (...) {
    code = run.Stopped();
  }
  // `started` stays empty when StartUp threw, so no summary is written then.
  if (started) run.Summarize(code, tally.Summary());
  return code;
}

}  // namespace tik::tikflip
