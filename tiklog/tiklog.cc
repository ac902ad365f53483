#include "tiklog/tiklog.h"

#include "common/program.h"
#include "tiklog/log_pass.h"
#include "tiklog/settings.h"

namespace tik::tiklog {

int RunTiklog(const std::vector<std::string>& params, DosFiles& files, Console& console,
              Diagnostics& /*diagnostics*/) {
  return RunProgram(console, [&] {
    Settings settings;
    FileHandle log = StartUp(params, files, console, settings);
    LogPass(files, console, settings).Run(log);
  });
}

}  // namespace tik::tiklog
