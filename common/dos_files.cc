/*
 * Names each DosOp for messages, and gives DosFiles a default Look that is built from Exists
 * alone.
 */
#include "common/dos_files.h"

namespace tik {

const char* DosOpName(DosOp op) {
  switch (op) {
    case DosOp::kOpenRead: return "open";
    case DosOp::kCreate: return "create";
    case DosOp::kRead: return "read";
    case DosOp::kWrite: return "write";
    case DosOp::kSync: return "sync";
    case DosOp::kClose: return "close";
    case DosOp::kErase: return "erase";
    case DosOp::kRename: return "rename";
    case DosOp::kExists: return "exists";
    case DosOp::kSyncDirectory: return "syncdir";
  }
  // A value outside the listed operations falls through to "?".
  return "?";
}

DiskEntry DosFiles::Look(const std::string& name) {
  DiskEntry entry;
  // Keyed by the name as given: two spellings of one name get two keys here.
  entry.key = name;
  entry.host_path = name;
  entry.kind = Exists(name) ? DiskEntry::kFile : DiskEntry::kNone;
  return entry;
}

}  // namespace tik
