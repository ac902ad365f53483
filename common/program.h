// What every program run shares: the command line as DOS splits it, the break flag, and the top
// of the run that turns the ways a run can stop into exit codes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/console.h"

namespace tik {

// The parameters of a command line: the runs of characters with codes above 32, with every
// character from 0 to 32 separating them and no quoting. `args` are the words the host shell
// passed; they are joined with blanks first, so a tab inside one word still separates.
std::vector<std::string> SplitCommandLine(const std::vector<std::string>& args);

// Makes Ctrl-C, SIGTERM and SIGHUP ask for a stop instead of killing the program, so that a list
// being rewritten is always finished first; ignores SIGPIPE (a console write that fails then
// reaches the error stop) and SIGXFSZ (a file size limit then fails the write, code 101).
void InstallStopSignals();

// Throws `BreakStop` when a stop was asked for. Called only where no list is half written.
void CheckBreak();

// Asks for a stop, as the signals do; for tests.
void RequestBreak();
void ClearBreak();

// Runs `body` and returns the program's exit code: 0 when it returns, 6 after the usage text,
// 255 after a break, the error number after an input/output error stop, whose line is then
// written to `console` as the last line.
int RunProgram(Console& console, const std::function<void()>& body);

}  // namespace tik
