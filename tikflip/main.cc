// tikflip: moves the download counts at the end of every FILES.BBS line named in AREAS.CTL to
// the start form after the file name.
#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files_posix.h"
#include "common/run/console.h"
#include "common/run/program.h"
#include "tikflip/tikflip.h"

int main(int argc, char** argv) {
  tik::InstallStopSignals();
  tik::StderrDiagnostics diagnostics("tikflip");
  tik::PosixDosFiles files(tik::DriveRootFromEnvironment, diagnostics);
  tik::StdoutConsole console;
  std::vector<std::string> args(argv + 1, argv + argc);
  return tik::tikflip::RunTikflip(tik::SplitCommandLine(args), files, console, diagnostics);
}
