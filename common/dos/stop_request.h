// A stop asked for by the sysop (Ctrl-C, SIGTERM, SIGHUP), as DOS's Ctrl-Break check gave it:
// a flag that a signal sets and the run looks at only where no list is half written.
#pragma once

namespace tik {

// Throws `BreakStop` when a stop was asked for. Called only where no list is half written.
void CheckBreak();

// Asks for a stop, as the signals do. Safe to call from a signal handler.
void RequestBreak();

// Forgets a stop asked for; for tests.
void ClearBreak();

}  // namespace tik
