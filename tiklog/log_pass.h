// TIKLOG's pass over the activity log: every counted line rewrites the FILES.BBS of the file's
// directory through FILES.BAK, raising the count on each line that belongs to the file.
#pragma once

#include <string>

#include "common/console.h"
#include "common/dos_files.h"
#include "tiklog/settings.h"

namespace tik::tiklog {

class LogPass {
 public:
  LogPass(DosFiles& files, Console& console, const Settings& settings)
      : files_(files), console_(console), settings_(settings) {}

  // Reads the open `log` to its end (or Ctrl-Z), handling each line, then closes it. Stops with
  // `BreakStop` between two lines when a stop was asked for, never inside a rewrite.
  void Run(FileHandle log);

  // Handles one log line (`line_was_cut`: it was longer than the 128 characters seen). Prints
  // what it did; a list is either rewritten whole or left as it was.
  void CHECKLOGFILELINE(const std::string& LOGFILELINE, bool line_was_cut);

 private:
  DosFiles& files_;
  Console& console_;
  const Settings& settings_;
};

}  // namespace tik::tiklog
