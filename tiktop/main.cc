// tiktop: writes a bulletin of the board's most downloaded files from the counts in its lists.
#include <string>
#include <vector>

#include "common/run/console.h"
#include "common/dos/diagnostics.h"
#include "common/dos/dos_files_posix.h"
#include "common/run/program.h"
#include "tiktop/tiktop.h"

int main(int argc, char** argv) {
  tik::InstallStopSignals();
  tik::PosixDosFiles files;
  tik::StdoutConsole console;
  tik::StderrDiagnostics diagnostics("tiktop");
  std::vector<std::string> args(argv + 1, argv + argc);
  return tik::tiktop::RunTiktop(tik::SplitCommandLine(args), files, console, diagnostics);
}
