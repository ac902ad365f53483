#include "tiklog/tiklog.h"

#include "common/run/program.h"
#include "tiklog/log_pass.h"
#include "tiklog/settings.h"

namespace tik::tiklog {

int RunTiklog(const std::vector<std::string>& words, DosFiles& files, Console& console,
              Diagnostics& diagnostics) {
  ProgramRun run(Texts(), words, files, console, diagnostics);
  if (const auto code = run.Begin()) return *code;
  Settings settings;
  LogPass pass(run.disk(), console, settings, diagnostics);
  StartUpOutcome<Settings> started;
  int code = 0;
  try {
    started = StartUp(run.params(), run.disk(), console, diagnostics);
    if (!started) return run.ShowUsage();
    settings = started->settings;
    pass.Run(started->input);
  } catch (...) {
    code = run.Stopped();
  }
  if (started) run.Summarize(code, pass.tally().Summary());
  return code;
}

}  // namespace tik::tiklog
