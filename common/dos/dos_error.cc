/*
 * Turns an error stop into the text a sysop sees: the short runtime-error line and a fuller
 * standard-error line naming the failed operation and paths; CheckIo raises the stop from a failed
 * outcome.
 */
#include "common/dos/dos_error.h"

#include <cstdio>

namespace tik {

std::string RuntimeErrorLine(const IoErrorStop& stop) {
  char line[64];
  // With code 203 at segment 0x1A2B, offset 0x000C this gives "Runtime error 203 at 1A2B:000C.";
  // the modulo keeps the number to three digits.
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", stop.code % 1000,
                stop.at.segment, stop.at.offset);
  return line;
}

const char* DosCodeMeaning(int code) {
  switch (code) {
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "access denied";
    case kReadError:
      return "read error";
    case kWriteError:
      return "write error";
    case kFileNotOpen:
      return "file not open";
    case kHeapOverflow:
      return "out of memory";
    default:
      return "input/output error";
  }
}

std::string RuntimeErrorDiagnostic(const IoErrorStop& stop) {
  char head[64];
  std::snprintf(head, sizeof head, "runtime error %03d (%s)", stop.code % 1000,
                DosCodeMeaning(stop.code));
  std::string line = head;
  const IoFailure& f = stop.failure;
  // With no operation told, the code address is all that places the failure.
  if (f.operation.empty()) {
    char at[32];
    std::snprintf(at, sizeof at, " at %04X:%04X", stop.at.segment, stop.at.offset);
    return line + at;
  }
  // Parts are added only when known: opening FILES.BBS failing with 2 gives "runtime error 002
  // (file not found): could not open FILES.BBS".
  line += ": could not " + f.operation + " " + f.dos_name;
  if (!f.dos_target.empty()) line += " to " + f.dos_target;
  if (!f.host_path.empty()) {
    line += " (" + f.host_path;
    if (!f.host_target.empty()) line += " to " + f.host_target;
    line += ")";
  }
  if (!f.reason.empty()) line += ": " + f.reason;
  return line;
}

void CheckIo(const DosStatus& status, CodeAddress at) {
  if (!status.ok()) throw IoErrorStop{status.error, at, status.failure};
}

}  // namespace tik
