#include "common/dos/directory_lock.h"

#include <chrono>

#include "common/dos/stop_request.h"

namespace tik {

void WaitNotices::Waiting(const std::string& shown) {
  if (!told_.insert(shown).second) return;
  diagnostics_.Line("waiting for another run on " +
                    (shown.empty() ? std::string("the current directory") : shown));
}

DirectoryLock::DirectoryLock(DosFiles& files, WaitNotices& notices, const std::string& list_name,
                             const std::string& shown)
    : files_(files) {
  const int wait_seconds = notices.wait_seconds();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(wait_seconds);
  DosResult<FileHandle> lock = files_.LockDirectoryOf(list_name, false);
  if (lock.error == kLockViolation && wait_seconds != 0) {
    notices.Waiting(shown);
    // A signal ends each wait early, so that a stop asked for meanwhile is seen here.
    do {
      CheckBreak();
      if (wait_seconds > 0 && Clock::now() >= deadline) break;
      lock = files_.LockDirectoryOf(list_name, true);
    } while (lock.error == kLockViolation);
    // The other run may have let go just as the stop came: the stop wins.
    if (lock.ok()) {
      try {
        CheckBreak();
      } catch (const BreakStop&) {
        files_.UnlockDirectory(lock.value);
        throw;
      }
    }
  }
  lock_ = lock.value;
  error_ = lock.error;
  failure_ = std::move(lock.failure);
}

DirectoryLock::~DirectoryLock() {
  if (error_ == kOk) files_.UnlockDirectory(lock_);
}

}  // namespace tik
