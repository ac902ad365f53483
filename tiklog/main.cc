// tiklog: raises the download counts in the board's FILES.BBS lists from its activity log.
#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files_posix.h"
#include "common/run/console.h"
#include "common/run/program.h"
#include "tiklog/state_disk.h"
#include "tiklog/tiklog.h"

int main(int argc, char** argv) {
  tik::InstallStopSignals();
  tik::StderrDiagnostics diagnostics("tiklog");
  tik::PosixDosFiles files(tik::DriveRootFromEnvironment, diagnostics);
  tik::StdoutConsole console;
  std::vector<std::string> args(argv + 1, argv + argc);
  return tik::tiklog::RunTiklog(tik::SplitCommandLine(args), files, console, diagnostics,
                                &tik::tiklog::HostStateDisk());
}
