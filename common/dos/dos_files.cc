/*
 * Names each file operation for failure reports, and gives a default Look that learns only whether
 * a name exists.
 */
#include "common/dos/dos_files.h"

namespace tik {

const char* DosOpName(DosOp op) {
  switch (op) {
    case DosOp::kOpenRead:
      return "open";
    case DosOp::kCreate:
      return "create";
    case DosOp::kRead:
      return "read";
    case DosOp::kWrite:
      return "write";
    case DosOp::kSync:
      return "sync";
    case DosOp::kClose:
      return "close";
    case DosOp::kErase:
      return "erase";
    case DosOp::kExists:
      return "exists";
    case DosOp::kSyncDirectory:
      return "syncdir";
    case DosOp::kLock:
      return "lock";
    case DosOp::kUnlock:
      return "unlock";
    case DosOp::kCreateTemporary:
      return "temporary";
    case DosOp::kReplace:
      return "replace";
    case DosOp::kRemove:
      return "remove";
    case DosOp::kLink:
      return "link";
  }
  // Reached only for a value outside the enumeration.
  return "?";
}

DiskEntry DosFiles::Look(const std::string& name) {
  DiskEntry entry;
  // Key and host path are the name unchanged, and a directory reports kFile because Exists counts
  // directories too.
  entry.key = name;
  entry.host_path = name;
  entry.kind = Exists(name) ? DiskEntry::kFile : DiskEntry::kNone;
  return entry;
}

}  // namespace tik
