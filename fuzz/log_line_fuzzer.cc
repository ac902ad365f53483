// Taking the directory and the file name out of a log line, for any line and both display
// settings: the names must be exactly the logged path, split at its last "\", "/" or ":", and a
// path that could only be built cut short must be flagged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text/toolkit.h"
#include "counterfield/log_line.h"
#include "fuzz/require.h"

namespace tik::fuzzing {
namespace {

bool Holds(std::string_view line, std::string_view marker) {
  return line.find(marker) != std::string_view::npos;
}

// 1-based position of `marker`, 0 when absent.
std::size_t Where(std::string_view line, std::string_view marker) {
  std::size_t at = line.find(marker);
  return at == std::string_view::npos ? 0 : at + 1;
}

void CheckLine(std::string_view line, bool include_display) {
  const LoggedFile got = ReadLogLine(line, include_display);
  const std::size_t dl = Where(line, " DL-");
  const std::size_t display =
      include_display ? Where(line, "MAX  Display") + Where(line, "OPUS Display") : 0;
  const bool counted = !line.empty() && ((line[0] == '=' && dl + display > 0) ||
                                         (line[0] == '+' && Holds(line, " Sent-")));
  Require(got.counted == counted, "a line counts exactly when it records a download");
  if (!counted) {
    Require(got.path.empty() && got.filename.empty() && !got.too_long,
            "a line that does not count yields no names");
    return;
  }

  Require(got.filename.find_first_of("\\/:") == std::string::npos,
          "the file name holds no \\, / or :");
  Require(got.path.empty() || got.path.back() == '\\' || got.path.back() == '/' ||
              got.path.back() == ':',
          "the directory is empty or ends in \\, / or :");
  Require(got.path == UPPER(got.path) && got.filename == UPPER(got.filename),
          "both names are upper case");

  // The path text starts after the first marker present, in the order DL-, display, Sent-;
  // whatever stands before a drive letter is dropped.
  const std::size_t start = dl > 0        ? dl + 6
                            : display > 0 ? display + 13
                                          : Where(line, " Sent-") + 8;
  std::string_view text = start <= line.size() ? line.substr(start - 1) : std::string_view();
  const std::size_t colon = text.find(':');
  const std::string logged =
      UPPER(colon != std::string_view::npos && colon >= 1 ? text.substr(colon - 1) : text);
  const std::size_t split = logged.find_last_of("\\/:");
  const std::size_t path_size = split == std::string::npos ? 0 : split + 1;
  const bool too_long = text.size() > kNameMax || path_size + 9 > kNameMax;
  if (got.too_long != too_long) {
    ShowLine("line", line);
    Require(false, "too_long exactly when the path text or the list name exceeds 64");
  }
  if (!too_long && got.path + got.filename != logged) {
    ShowLine("line    ", line);
    ShowLine("PATH    ", got.path);
    ShowLine("FILENAME", got.filename);
    Require(false, "the directory and the name together are the logged path");
  }
}

}  // namespace
}  // namespace tik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  tik::fuzzing::CheckLine(line, true);
  tik::fuzzing::CheckLine(line, false);
  // The pass hands over at most the line's first 128 characters.
  tik::fuzzing::CheckLine(line.substr(0, tik::kLogLineMax), true);
  return 0;
}
