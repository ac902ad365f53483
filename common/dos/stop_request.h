// A stop asked for by the sysop (Ctrl-C, SIGTERM, SIGHUP), as DOS's Ctrl-Break check gave it:
// a flag that a signal sets and the run looks at only where no list is half written.
#pragma once

#include <cstddef>

namespace tik {

// Throws `BreakStop` when a stop was asked for. Called only where no list is half written.
void CheckBreak();

// Asks for a stop, as the signals do. Safe to call from a signal handler.
void RequestBreak();

// Forgets a stop asked for; for tests.
void ClearBreak();

}  // namespace tik

namespace tik {

// Whether a stop was asked for.
bool BreakRequested();

// How a `WriteUnlessStopped` ended.
enum class WriteEnd { kDone, kStopped, kFailed };

// Writes all `size` bytes to `fd` (standard output or error), going on after interruptions. A
// write that cannot go on (a pipe nobody reads, a terminal held by XOFF) waits only until a stop
// is asked for, also one asked for just before the wait: then kStopped, the rest unwritten. A
// failed write gives kFailed with its errno in `*err` (0 when the write wrote nothing). A regular
// file or /dev/null is written straight away: it never waits.
WriteEnd WriteUnlessStopped(int fd, const char* data, std::size_t size, int* err);

}  // namespace tik
