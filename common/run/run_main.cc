#include "common/run/run_main.h"

#include <csignal>

#include "common/dos/dos_files_posix.h"
#include "common/dos/dos_names.h"
#include "common/dos/stop_request.h"

namespace tik {

namespace {

extern "C" void OnStopSignal(int) {
  RequestBreak();
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No restart: a stop must end a wait for another run's lock. Every read and write of the
  // programs goes on by itself after an interruption.
  action.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

int RunMain(const char* name, int argc, char** argv, ProgramEntry run) {
  InstallStopSignals();
  StderrDiagnostics diagnostics(name);
  // A drive with no root, or a root that is no directory, is told on standard error when the run
  // first meets it.
  PosixDosFiles files(DriveRootFromEnvironment, diagnostics);
  StdoutConsole console;
  return run(std::vector<std::string>(argv + 1, argv + argc), files, console, diagnostics);
}

}  // namespace tik
