// The main input of a run (the activity log, AREAS.CTL): opened under the name the command line
// gives, and read line by line up to its end, a stop asked for honoured between two lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_error.h"
#include "common/dos/dos_files.h"
#include "common/dos/owned_file.h"
#include "common/dos/text_file.h"
#include "common/run/console.h"

namespace tik {

// How a start-up names its main input.
struct MainInput {
  std::string_view what;       // "log", how standard error names it
  std::string_view not_found;  // "Unable to locate logfile - ", the console line before the name
};

// Opens `name` for reading and returns it. A name longer than `kNameMax` is never opened under
// its cut form (that could be another file); it, or a file that cannot be opened, is told to
// `diagnostics` with why, then `input.not_found` and the name (cut to `kNameMax`) go to the
// console, and nothing is returned: the usage text is to follow.
std::optional<FileHandle> OpenMainInput(const std::string& name, const MainInput& input,
                                        DosFiles& files, Console& console,
                                        Diagnostics& diagnostics);

// The lines of the open `input`, read to its end (or Ctrl-Z), each with at most `max`
// characters. The input is closed at its end, or when the reading is left by a stop; a failing
// read or close is the error stop at `read_site` or `close_site`.
class InputLines {
 public:
  InputLines(DosFiles& files, FileHandle input, std::size_t max, CodeAddress read_site,
             CodeAddress close_site);
  // As above; when a Ctrl-Z ends the input before text (anything but Ctrl-Zs, CRs, LFs and
  // blanks), `diagnostics` is told how many bytes, from the Ctrl-Z on, were not read, the input
  // named as `what` ("log C:\MAX\MAX.LOG").
  InputLines(DosFiles& files, FileHandle input, std::size_t max, CodeAddress read_site,
             CodeAddress close_site, Diagnostics& diagnostics, std::string what);

  // Replaces `line` with the next line; false at the end, where the input is closed (and a text
  // after a Ctrl-Z told). Throws
  // `BreakStop` first when a stop was asked for.
  bool Next(std::string& line);

  // Whether the line last read was longer than `max`, its rest skipped.
  bool cut() const { return cut_; }

 private:
  // A stopped program's input is closed by the system; a run inside a longer-lived process must
  // not keep it open either.
  OwnedFile input_;
  TextReader reader_;
  std::size_t max_;
  CodeAddress close_site_;
  Diagnostics* diagnostics_ = nullptr;
  std::string what_;
  bool cut_ = false;
};

}  // namespace tik
