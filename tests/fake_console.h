// The consoles tests hand the programs: one that fails, as standard output into a closed pipe or
// onto a full disk does, and one through which the sysop asks for a stop at a given line. Both
// keep what was shown before, as `CapturedConsole` does.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "common/dos/dos_error.h"
#include "common/dos/stop_request.h"
#include "common/run/console.h"

namespace tik::testing {

// The error stop a failing console write raises.
inline constexpr CodeAddress kConsoleWriteSite{0x0001, 0x0112};

// Fails every write from the `from_line`-th on (counted from 1; 0 never), or every write of the
// line `at_text` (and only those), keeping the lines written before.
class FailingConsole : public CapturedConsole {
 public:
  static FailingConsole FromLine(int from_line) { return FailingConsole(from_line, {}); }
  static FailingConsole AtText(std::string at_text) {
    return FailingConsole(0, std::move(at_text));
  }
  // A console whose every write fails.
  static FailingConsole Broken() { return FromLine(1); }

  void WriteLine(std::string_view line) override {
    ++written_;
    if ((from_line_ > 0 && written_ >= from_line_) || (!at_text_.empty() && line == at_text_))
      throw IoErrorStop{kWriteError, kConsoleWriteSite};
    CapturedConsole::WriteLine(line);
  }

 private:
  FailingConsole(int from_line, std::string at_text)
      : from_line_(from_line), at_text_(std::move(at_text)) {}

  int from_line_;
  std::string at_text_;
  int written_ = 0;
};

// Shows every line, and asks for a stop (as Ctrl-C would) once it has shown `trigger`.
class BreakingConsole : public CapturedConsole {
 public:
  explicit BreakingConsole(std::string trigger) : trigger_(std::move(trigger)) {}
  void WriteLine(std::string_view line) override {
    CapturedConsole::WriteLine(line);
    if (line == trigger_) RequestBreak();
  }

 private:
  std::string trigger_;
};

}  // namespace tik::testing
