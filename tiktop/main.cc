// tiktop: writes a bulletin of the board's most downloaded files from the counts in its lists.
#include <string>
#include <vector>

#include "common/console.h"
#include "common/diagnostics.h"
#include "common/dos_files_posix.h"
#include "common/program.h"
#include "tiktop/tiktop.h"

int main(int argc, char** argv) {
  tik::InstallStopSignals();
  tik::PosixDosFiles files;
  tik::StdoutConsole console;
  tik::StderrDiagnostics diagnostics("tiktop");
  std::vector<std::string> args(argv + 1, argv + argc);
  return tik::tiktop::RunTiktop(tik::SplitCommandLine(args), files, console, diagnostics);
}
