/*
 * Throws nonzero DOS codes as IoErrorStop and formats such a stop as a runtime error line.
 */
#include "common/dos_error.h"

#include <cstdio>

namespace tik {

std::string RuntimeErrorLine(const IoErrorStop& stop) {
  char line[64];
  // Only three digits are shown: code 1101 prints as 101.
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", stop.code % 1000,
                stop.at.segment, stop.at.offset);
  return line;
}

void CheckIo(int code, CodeAddress at) {
  if (code != kOk) throw IoErrorStop{code, at};
}

}  // namespace tik
