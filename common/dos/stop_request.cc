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

namespace {

// Whether a write to `fd` can never wait: a regular file or /dev/null takes every write at once;
// a pipe or a terminal may hold it. Standard output's and error's kind is learnt at their first
// write and kept for the run (nothing in a run puts another file under them); the console
// writes a line for every event, and the look would cost a call each time.
bool NeverWaits(int fd) {
  static signed char known[3] = {0, 0, 0};  // 0 not looked at yet, 1 never waits, -1 may wait
  signed char* kept = fd >= 0 && fd < 3 ? &known[fd] : nullptr;
  if (kept != nullptr && *kept != 0) return *kept > 0;
  struct stat st;
  bool never = false;
  if (::fstat(fd, &st) == 0) {
    struct stat null_device;
    never =
        S_ISREG(st.st_mode) || (S_ISCHR(st.st_mode) && ::stat("/dev/null", &null_device) == 0 &&
                                S_ISCHR(null_device.st_mode) && null_device.st_rdev == st.st_rdev);
    if (kept != nullptr) *kept = never ? 1 : -1;
  }
  return never;
}

}  // namespace

WriteEnd WriteUnlessStopped(int fd, const char* data, std::size_t size, int* err) {
  *err = 0;
  const bool never_waits = NeverWaits(fd);
  const sigset_t stops = StopSignals();
  while (size > 0) {
    pollfd now{fd, POLLOUT, 0};
    if (!never_waits && ::poll(&now, 1, 0) <= 0) {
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
