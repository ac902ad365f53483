// The POSIX disk's services for a board that appends to a list while a run rewrites it: the
// size and bytes beyond what the run read, appending after whatever the board appended, the wait
// for the board's writers, and the notes a rewrite leaves until its carry-over is done.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/dos/dos_files_posix.h"
#include "common/dos/file_holders.h"
#include "common/dos/host_names.h"
#include "common/dos/stop_request.h"

namespace tik {

unsigned long long PosixDosFiles::ReadBound(FileHandle file) {
  auto opened = open_.find(file);
  return opened != open_.end() && opened->second.bounded ? opened->second.size : 0;
}

DosResult<unsigned long long> PosixDosFiles::SizeNow(FileHandle file) {
  struct stat st;
  if (::fstat(file, &st) != 0)
    return {0, FailedOn("read", file, DosCodeFromErrno(errno, kReadError), errno)};
  // Kept: the mode a new list takes (`CopyMode`) is the one this look saw.
  auto opened = open_.find(file);
  if (opened != open_.end()) {
    opened->second.status_known = true;
    opened->second.status = st;
  }
  return {static_cast<unsigned long long>(st.st_size), kOk};
}

DosResult<std::size_t> PosixDosFiles::ReadAt(FileHandle file, unsigned long long offset,
                                             char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::pread(file, buffer, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {0, FailedOn("read", file, DosCodeFromErrno(errno, kReadError), errno)};
    return {static_cast<std::size_t>(n), kOk};
  }
}

DosStatus PosixDosFiles::Append(FileHandle file, const char* data, std::size_t size) {
  // Each write then lands at the end the file has at that moment: never over a line the board
  // appended since the last one.
  const int flags = ::fcntl(file, F_GETFL);
  if (flags >= 0 && (flags & O_APPEND) == 0) (void)::fcntl(file, F_SETFL, flags | O_APPEND);
  // Nor inside one: while this run holds the write lease, the board's next open waits, and a
  // board that has the list open for writing now is waited for (at most the hold wait) until it
  // lets go. A reader is no reason to wait.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point bound = Clock::now() + std::chrono::seconds(hold_wait_seconds_);
  // The board holds a list for one line and opens it again soon for the next: the lease is
  // asked for often, so as to come between the two; who holds the list is looked up now and then.
  LeaseAnswer answer = TakeWriteLease(file);
  if (answer == LeaseAnswer::kRefused) {
    // A writer is waited for up to the bound; a reader (a pager, a file browser) is no reason
    // to wait, and the lease is asked for only a little longer then: a writer that let go just
    // before the look may be opening the list again for its next line.
    struct stat st;
    const bool writing =
        ::fstat(file, &st) == 0 && !FindWriters(static_cast<unsigned long long>(st.st_dev),
                                                static_cast<unsigned long long>(st.st_ino))
                                        .empty();
    const Clock::time_point limit =
        writing ? bound : std::min(bound, Clock::now() + std::chrono::milliseconds(100));
    const timespec step{0, 200 * 1000};
    while (answer == LeaseAnswer::kRefused && !BreakRequested() && Clock::now() < limit) {
      (void)::nanosleep(&step, nullptr);
      answer = TakeWriteLease(file);
    }
  }
  const bool leased = answer == LeaseAnswer::kNobody;
  const DosStatus written = Write(file, data, size);
  if (leased) ReleaseLease(file);
  return written;
}

DosResult<FileHandle> PosixDosFiles::OpenAppend(const std::string& name) {
  Resolved r = names_->Resolve(name);
  if (r.error != kOk) return {-1, Failed("open", name, r, r.error, r.reason)};
  if (!r.exists || !S_ISREG(r.st.st_mode))
    return {-1, Failed("open", name, r, kFileNotFound, std::strerror(ENOENT))};
  const int fd = ::open(r.path().c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    return {-1, Failed("open", name, r, DosCodeFromErrno(err, kAccessDenied), std::strerror(err))};
  }
  open_[fd] = OpenFile{name, r.path()};
  return {fd, kOk};
}

HoldEnd PosixDosFiles::WaitForWriters(FileHandle file, const std::string& name) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point bound = Clock::now() + std::chrono::seconds(hold_wait_seconds_);
  auto pause = std::chrono::milliseconds(1);
  // The lease is asked for at every look; the processes, which cost far more to look through,
  // only when it is refused and then at most every half second (every tenth of a second where
  // no lease can be had): between two such looks the writers last found are taken to hold on.
  Clock::time_point next_scan = Clock::now();
  std::vector<FileWriter> writers;
  for (;;) {
    const LeaseAnswer answer = AskWriteLease(file);
    if (answer == LeaseAnswer::kNobody) return HoldEnd::kFree;
    if (Clock::now() >= next_scan) {
      struct stat st;
      if (::fstat(file, &st) != 0) return HoldEnd::kFree;
      writers = FindWriters(static_cast<unsigned long long>(st.st_dev),
                            static_cast<unsigned long long>(st.st_ino));
      if (writers.empty()) return HoldEnd::kFree;
      next_scan =
          Clock::now() + std::chrono::milliseconds(answer == LeaseAnswer::kRefused ? 500 : 100);
    }
    if (BreakRequested()) return HoldEnd::kStopped;
    if (Clock::now() >= bound) {
      diagnostics_.Line(name + ": still open for writing by " + NameWriters(writers) + " after " +
                        std::to_string(hold_wait_seconds_) +
                        " seconds (--hold-wait): what it wrote so far is in the list");
      return HoldEnd::kStillHeld;
    }
    // Short at first, as a board holds a list for one line; a signal cuts the pause short, and
    // the stop it asks for is seen at once.
    const timespec step{0, std::chrono::nanoseconds(pause).count()};
    if (::nanosleep(&step, nullptr) != 0 && BreakRequested()) return HoldEnd::kStopped;
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

DosStatus PosixDosFiles::NoteRead(FileHandle old_list, unsigned long long bytes) {
  const std::string value = std::to_string(bytes);
  if (::fsetxattr(old_list, kNoteAttribute, value.data(), value.size(), 0) == 0) return kOk;
  return FailedOn("note the read of", old_list, kInvalidFunction, errno);
}

void PosixDosFiles::DropNote(FileHandle file) {
  (void)::fremovexattr(file, kNoteAttribute);
}

std::optional<unsigned long long> PosixDosFiles::NoteOf(const std::string& name) {
  Resolved r = names_->Resolve(name);
  if (r.error != kOk || !r.exists || !S_ISREG(r.st.st_mode)) return std::nullopt;
  char value[32];
  const ssize_t got = ::lgetxattr(r.path().c_str(), kNoteAttribute, value, sizeof value - 1);
  if (got <= 0) return std::nullopt;
  value[got] = '\0';
  char* end = nullptr;
  const unsigned long long bytes = std::strtoull(value, &end, 10);
  if (end != value + got) return std::nullopt;
  return bytes;
}

}  // namespace tik
