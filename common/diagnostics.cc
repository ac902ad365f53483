/*
 * Writes diagnostic lines to standard error, each prefixed with the program's name, or drops them
 * through one shared silent sink.
 */
#include "common/diagnostics.h"

#include <unistd.h>

#include <cerrno>

namespace tik {

namespace {

class Silent final : public Diagnostics {
 public:
  void Line(std::string_view) override {}
};

}  // namespace

void StderrDiagnostics::Line(std::string_view text) {
  std::string out;
  out.reserve(program_.size() + text.size() + 3);
  out.append(program_).append(": ").append(text).push_back('\n');
  std::size_t done = 0;
  // A short write resumes at `done`; an interrupted write is retried, and any other failure or
  // zero-byte write loses the rest quietly.
  while (done < out.size()) {
    ssize_t n = ::write(STDERR_FILENO, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

Diagnostics& NoDiagnostics() {
  static Silent silent;
  return silent;
}

}  // namespace tik
