#include "common/dos/diagnostics.h"

#include <unistd.h>

#include "common/dos/stop_request.h"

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
  out.append(program_).append(": ");
  // One line each, whatever the text holds: a log line glued together by a crash can carry
  // control bytes into a name. Control characters other than the tab are shown as ^A and the like.
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 32 && c != '\t') {
      out.push_back('^');
      out.push_back(static_cast<char>(c + 64));
    } else {
      out.push_back(c);
    }
  }
  out.push_back('\n');
  // Standard error that nobody reads holds the run no longer than until a stop is asked for.
  int err = 0;
  (void)WriteUnlessStopped(STDERR_FILENO, out.data(), out.size(), &err);
}

Diagnostics& NoDiagnostics() {
  static Silent silent;
  return silent;
}

}  // namespace tik
