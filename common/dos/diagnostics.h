// What a program tells the sysop beside its console: a wait for another run, a mistake in the
// setup, a summary of the run. Standard output stays the console transcript that the board's
// scripts read; these lines go to standard error, one each, beginning with the program's name.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tik {

class Diagnostics {
 public:
  virtual ~Diagnostics() = default;
  // Tells `text` as one line. Never fails the run: a diagnostic that cannot be written is lost.
  virtual void Line(std::string_view text) = 0;
};

// Standard error, each line "<program>: <text>" and LF, written whole in one call; a control
// character in `text` other than the tab is written as "^" and a letter (LF as ^J).
class StderrDiagnostics final : public Diagnostics {
 public:
  explicit StderrDiagnostics(std::string program) : program_(std::move(program)) {}
  void Line(std::string_view text) override;

 private:
  std::string program_;
};

// Keeps every line told, without the program's name, for tests.
class CapturedDiagnostics final : public Diagnostics {
 public:
  void Line(std::string_view text) override { lines_.emplace_back(text); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// Tells nobody: for library callers and tests that do not look.
Diagnostics& NoDiagnostics();

}  // namespace tik
