// What every program's `main` is: the stop handling, standard error for the diagnostics, the host
// disk with its drive table and the mistakes in its setup told, standard output as the console,
// and the run itself.
#pragma once

#include <string>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "common/run/console.h"

namespace tik {

// A program's run: the command line as the host shell passed it, the disk, the console and the
// diagnostics in; the exit code out.
using ProgramEntry = int (*)(const std::vector<std::string>& words, DosFiles& files,
                             Console& console, Diagnostics& diagnostics);

// Runs `run` as the program `name` ("tiklog", which begins each line on standard error) on the
// command line of `argv`, the disk of the environment's `TIK_DRIVE_X` variables and standard
// output, with the stop signals installed; returns the exit code.
int RunMain(const char* name, int argc, char** argv, ProgramEntry run);

// Makes Ctrl-C, SIGTERM and SIGHUP ask for a stop instead of killing the program, so that a list
// being rewritten is always finished first, and cut a wait for another run short; ignores SIGPIPE
// (a console write that fails then reaches the error stop) and SIGXFSZ (a file size limit then
// fails the write, code 101).
void InstallStopSignals();

}  // namespace tik
