/*
 * Opens a run's main input and hands out its lines one at a time. OpenMainInput opens the name
 * only when it fits a DOS name, and otherwise explains the failure on standard error and the
 * console. InputLines reads through a TextReader and checks for a stop before each line. At the
 * end it closes the owned handle, first counting any bytes after a Ctrl-Z when diagnostics were
 * given.
 */
#include "common/run/main_input.h"

#include <utility>

#include "common/dos/stop_request.h"
#include "common/text/text.h"

namespace tik {

std::optional<FileHandle> OpenMainInput(const std::string& name, const MainInput& input,
                                        DosFiles& files, Console& console,
                                        Diagnostics& diagnostics) {
  const Text<kNameMax> dos_name = name;
  if (name.size() <= dos_name.kMax) {
    DosResult<FileHandle> opened = files.OpenTyped(dos_name.str());
    if (opened.ok()) return opened.value;
    const IoFailure& failure = opened.failure;
    // The failure's own reason is preferred; only when it is empty does the DOS code's meaning
    // stand in.
    const std::string reason =
        failure.reason.empty() ? std::string(DosCodeMeaning(opened.error)) : failure.reason;
    diagnostics.Line(std::string(input.what) + " " + name + ": " +
                     (failure.host_path.empty() ? "no host path" : "tried " + failure.host_path) +
                     ": " + reason);
  } else {
    diagnostics.Line(std::string(input.what) + " " + name + ": a name of " +
                     std::to_string(name.size()) + " characters: at most " +
                     std::to_string(kNameMax));
  }
  // Reached after either failure, so the console always shows the name as cut to kNameMax.
  console.WriteLine(Join(input.not_found, dos_name));
  return std::nullopt;
}

InputLines::InputLines(DosFiles& files, FileHandle input, std::size_t max, CodeAddress read_site,
                       CodeAddress close_site)
    : input_(files, input), reader_(files, input, read_site), max_(max), close_site_(close_site) {}

InputLines::InputLines(DosFiles& files, FileHandle input, std::size_t max, CodeAddress read_site,
                       CodeAddress close_site, Diagnostics& diagnostics, std::string what)
    : InputLines(files, input, max, read_site, close_site) {
  diagnostics_ = &diagnostics;
  what_ = std::move(what);
}

bool InputLines::Next(std::string& line) {
  CheckBreak();
  // Once the input has been closed at its end, later calls return false without reading again.
  if (!input_.is_open()) return false;
  if (reader_.AtEnd()) {
    if (diagnostics_ != nullptr) {
      // Only counted: the old programs stopped at a Ctrl-Z, and so does the pass; but lines
      // appended after an editor's Ctrl-Z must not go unseen.
      std::size_t bytes = 0;
      bool text = false;
      // ReadTail hands over the bytes after the Ctrl-Z block by block. A line is told only when
      // some block holds text, and a status that is not ok only adds a note to that line.
      const DosStatus status = reader_.ReadTail([&](std::string_view block) {
        bytes += block.size();
        text = text || TailHoldsText(block);
      });
      if (text)
        diagnostics_->Line(what_ + ": " + std::to_string(bytes) +
                           " bytes from a Ctrl-Z on not read" +
                           (status.ok() ? "" : " (and more that could not be read)"));
    }
    CheckIo(input_.Close(), close_site_);
    return false;
  }
  cut_ = reader_.ReadLine(line, max_);
  return true;
}

}  // namespace tik
