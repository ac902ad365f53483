#include "common/run/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tik {

namespace {
constexpr CodeAddress kConsoleWrite{0x0001, 0x0112};
}  // namespace

void StdoutConsole::WriteLine(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 2);
  out.append(line).append("\r\n");
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      IoFailure failure{"write", "the console", "standard output"};
      failure.reason = n < 0 ? std::strerror(errno) : "nothing written";
      throw IoErrorStop{kWriteError, kConsoleWrite, failure};
    }
    done += static_cast<std::size_t>(n);
  }
}

void CapturedConsole::WriteLine(std::string_view line) {
  text_.append(line).append("\r\n");
}

}  // namespace tik
