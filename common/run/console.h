// The console the programs talk to: one line per message, each ended by CR LF.
#pragma once

#include <string>
#include <string_view>

#include "common/dos/dos_error.h"

namespace tik {

class Console {
 public:
  virtual ~Console() = default;
  // Writes `line` and CR LF. A failing write stops the program with the input/output error stop.
  virtual void WriteLine(std::string_view line) = 0;
  // Writes `line` and LF alone: for what is no part of the board's console (--help, --version),
  // read in a terminal or a pager. By default as `WriteLine`.
  virtual void WriteLfLine(std::string_view line) { WriteLine(line); }
  // Writes `lines`, whole lines each ended by CR LF, as `WriteLine` writes them one by one: for
  // events that happen at one moment, shown at once. By default line by line.
  virtual void WriteLines(std::string_view lines);
};

// `line` as a terminal is to show it: the control bytes a log or a list may carry (0 to 31 and
// 127) as caret escapes, ^@ to ^_ and ^?, so that no escape sequence in a file reaches the
// sysop's terminal; every other byte (CP437 glyphs at 128 and above) as it is.
std::string CaretEscaped(std::string_view line);

// Standard output, flushed line by line so that a sysop watching a long run sees each event as
// it happens, and a log of the console is complete up to the last line. On a terminal a line is
// shown `CaretEscaped`; anywhere else it is written byte for byte. A write that cannot go on
// (a pipe nobody reads) ends with `BreakStop` once a stop is asked for.
class StdoutConsole : public Console {
 public:
  StdoutConsole();
  void WriteLine(std::string_view line) override;
  void WriteLfLine(std::string_view line) override;
  // One write for all of them.
  void WriteLines(std::string_view lines) override;

 private:
  void Write(std::string_view line, std::string_view end);
  void WriteOut(std::string_view out);
  bool terminal_;
};

// Keeps everything written, for tests and tools that look at the console afterwards.
class CapturedConsole : public Console {
 public:
  void WriteLine(std::string_view line) override;
  void WriteLfLine(std::string_view line) override { text_.append(line).append("\n"); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace tik
