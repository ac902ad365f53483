/*
 * Writes program messages to standard output, or keeps them in a string for tests. StdoutConsole
 * asks once, when it is built, whether standard output is a terminal. Its WriteLine, WriteLfLine
 * and WriteLines build the bytes to send and pass them to WriteOut, which turns a stopped or
 * failed write into a thrown stop.
 */
#include "common/run/console.h"

#include <unistd.h>

#include <cstring>

#include "common/dos/stop_request.h"

namespace tik {

namespace {
constexpr CodeAddress kConsoleWrite{0x0001, 0x0112};
}  // namespace

// Each control byte becomes two characters, so the result is at most twice as long: ESC (27)
// becomes ^ and 27 + 64 = 91, '[', and DEL becomes ^?.
std::string CaretEscaped(std::string_view line) {
  std::string shown;
  shown.reserve(line.size());
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      shown.push_back('^');
      shown.push_back(byte == 127 ? '?' : static_cast<char>(byte + 64));
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

StdoutConsole::StdoutConsole() : terminal_(::isatty(STDOUT_FILENO) == 1) {}

void StdoutConsole::WriteLine(std::string_view line) {
  Write(line, "\r\n");
}

void StdoutConsole::WriteLfLine(std::string_view line) {
  Write(line, "\n");
}

// Splits at each CR LF and passes the pieces to WriteLine, which adds the CR LF back. A last piece
// without one gains it, and empty input writes nothing.
void Console::WriteLines(std::string_view lines) {
  while (!lines.empty()) {
    const std::size_t end = lines.find("\r\n");
    WriteLine(lines.substr(0, end));
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 2);
  }
}

// Off a terminal the bytes go out unchanged, so a missing final CR LF stays missing. On a terminal
// each line is escaped on its own, so its CR LF is not shown as ^M^J.
void StdoutConsole::WriteLines(std::string_view lines) {
  if (!terminal_) {
    WriteOut(lines);
    return;
  }
  std::string out;
  while (!lines.empty()) {
    const std::size_t end = lines.find("\r\n");
    out.append(CaretEscaped(lines.substr(0, end))).append("\r\n");
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 2);
  }
  WriteOut(out);
}

void StdoutConsole::Write(std::string_view line, std::string_view end) {
  std::string out = terminal_ ? CaretEscaped(line) : std::string(line);
  // The line end is the console's own, and stays.
  out.append(end);
  WriteOut(out);
}

void StdoutConsole::WriteOut(std::string_view out) {
  int err = 0;
  switch (WriteUnlessStopped(STDOUT_FILENO, out.data(), out.size(), &err)) {
    case WriteEnd::kDone:
      return;
    case WriteEnd::kStopped:
      // Nobody reads the console: the stop asked for ends the run here, a list being rewritten
      // staying whole as it was.
      throw BreakStop{};
    case WriteEnd::kFailed: {
      IoFailure failure{"write", "the console", "standard output"};
      failure.reason = err != 0 ? std::strerror(err) : "nothing written";
      throw IoErrorStop{kWriteError, kConsoleWrite, failure};
    }
  }
}

void CapturedConsole::WriteLine(std::string_view line) {
  text_.append(line).append("\r\n");
}

}  // namespace tik
