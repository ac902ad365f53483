#include "common/dos/stop_request.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "common/dos/dos_error.h"

namespace tik {

namespace {
volatile std::sig_atomic_t g_break_requested = 0;

// The signals that ask for a stop, held back while the flag is looked at, so that none slips in
// between the look and the wait.
sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  return set;
}

}  // namespace

void CheckBreak() {
  if (g_break_requested) throw BreakStop{};
}

void RequestBreak() {
  g_break_requested = 1;
}

void ClearBreak() {
  g_break_requested = 0;
}

bool BreakRequested() {
  return g_break_requested != 0;
}

WriteEnd WriteUnlessStopped(int fd, const char* data, std::size_t size, int* err) {
  *err = 0;
  struct stat st;
  const bool never_waits = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const sigset_t stops = StopSignals();
  while (size > 0) {
    if (!never_waits) {
      // Wait until the write can go on, with the stop signals let through only inside the wait:
      // a stop asked for at any moment before it is seen here or ends the wait.
      sigset_t before;
      ::sigprocmask(SIG_BLOCK, &stops, &before);
      for (;;) {
        pollfd ready{fd, POLLOUT, 0};
        if (::poll(&ready, 1, 0) > 0) break;
        if (g_break_requested) {
          ::sigprocmask(SIG_SETMASK, &before, nullptr);
          return WriteEnd::kStopped;
        }
        // A handler that runs ends the wait with EINTR; the flag is then looked at again.
        if (::ppoll(&ready, 1, nullptr, &before) > 0) break;
        if (errno != EINTR && errno != EAGAIN) break;
      }
      ::sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) {
      if (g_break_requested && !never_waits) return WriteEnd::kStopped;
      continue;
    }
    if (n <= 0) {
      *err = n < 0 ? errno : 0;
      return WriteEnd::kFailed;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return WriteEnd::kDone;
}

}  // namespace tik
