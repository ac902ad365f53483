// One run's hold on the directory of a list: while it is held, no other run of either program
// works in that directory, so two runs never rewrite one list at once nor take each other's
// FILES.BAK.
#pragma once

#include <set>
#include <string>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"

namespace tik {

// What one run tells of its waits for other runs: each directory once, however often it waits.
class WaitNotices {
 public:
  // `wait_seconds`: how long a lock another run holds is waited for (--wait); below 0 without
  // end, 0 not at all.
  explicit WaitNotices(Diagnostics& diagnostics, int wait_seconds = -1)
      : diagnostics_(diagnostics), wait_seconds_(wait_seconds) {}
  int wait_seconds() const { return wait_seconds_; }
  // Tells `text` on standard error.
  void Told(const std::string& text) { diagnostics_.Line(text); }
  void set_wait_seconds(int seconds) { wait_seconds_ = seconds; }
  // Tells "waiting for another run on " + `shown` (the directory as the console names it; empty
  // for the current directory), unless this run told it before.
  void Waiting(const std::string& shown);

 private:
  Diagnostics& diagnostics_;
  int wait_seconds_;
  std::set<std::string> told_;
};

class DirectoryLock {
 public:
  // Locks the directory holding `list_name`. When another run holds it, tells `notices` that
  // this run waits for `shown`, then waits as long as `notices` says (see `wait_seconds`), after
  // which `error` is 33. A stop asked for during the wait ends it with `BreakStop`, nothing
  // touched and no lock held.
  DirectoryLock(DosFiles& files, WaitNotices& notices, const std::string& list_name,
                const std::string& shown);
  // Lets go of the lock; passive, as a close.
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // kOk while held; else why the directory could not be locked (3: it does not exist; 33:
  // another run held it past the wait).
  int error() const { return error_; }
  // What failed, as the file services told it, when `error` is set.
  const IoFailure& failure() const { return failure_; }

 private:
  DosFiles& files_;
  FileHandle lock_ = -1;
  int error_ = kOk;
  IoFailure failure_;
};

}  // namespace tik
