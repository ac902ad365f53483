#include "tiklog/setup_failure.h"

#include <cerrno>
#include <cstring>

namespace tik::tiklog {

namespace {

struct Reason {
  const char* key;
  const char* words;
};

constexpr Reason kReasons[] = {
    {"unmapped", "unmapped drive"},
    {"drive-root", "drive root missing"},
    {"permission", "permission denied"},
    {"read-only-fs", "read-only file system"},
    {"no-space", "no space"},
    {"too-many-files", "too many open files"},
    {"io-error", "I/O error"},
    {"lock-wait", "lock wait over"},
    {"read-only-bak", "read-only FILES.BAK left behind"},
    {"bak-in-the-way", "FILES.BAK in the way"},
    {"link-refused", "a link of another user refused"},
    {"no-drive", "a relative name off every drive"},
};

bool Has(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

SetupFailure Pending(const char* key) {
  return {true, key, WordsOfReason(key)};
}

}  // namespace

std::string WordsOfReason(const std::string& key) {
  for (const Reason& r : kReasons)
    if (key == r.key) return r.words;
  return key;
}

SetupFailure ClassifySetupFailure(int code, const IoFailure& failure) {
  const std::string& why = failure.reason;
  if (code == kLockViolation) return Pending("lock-wait");
  if (Has(why, "is not mapped")) return Pending("unmapped");
  if (Has(why, "the root of drive")) return Pending("drive-root");
  // A board name refused for where it leads is a setup to mend too: a link out of its owner's
  // reach (the board's user mends the link, or the job runs as that user), a relative name while
  // the current directory lies on no drive (the job starts inside a mapped drive).
  if (Has(why, "a link of another user")) return Pending("link-refused");
  if (Has(why, "the current directory lies on no mapped drive")) return Pending("no-drive");
  if (Has(why, "a read-only file is in the way")) return Pending("read-only-bak");
  // A directory, a pipe or a device under the name FILES.BAK: the sysop moves it away.
  if (why == "a directory" || why == "not a regular file") return Pending("bak-in-the-way");
  if (Has(why, std::strerror(EROFS))) return Pending("read-only-fs");
  if (Has(why, std::strerror(ENOSPC)) || Has(why, std::strerror(EDQUOT)))
    return Pending("no-space");
  if (Has(why, std::strerror(EIO))) return Pending("io-error");
  if (Has(why, std::strerror(EACCES)) || Has(why, std::strerror(EPERM)))
    return Pending("permission");
  switch (code) {
    case kTooManyOpenFiles:
      return Pending("too-many-files");
    case kAccessDenied:
      return Pending("permission");
    case kWriteError:
      return Pending("no-space");
    case kReadError:
      return Pending("io-error");
    default:
      break;
  }
  if (code >= 150 && code < 200) return Pending("io-error");
  return {false, "no-directory", "no such directory"};
}

}  // namespace tik::tiklog
