#include "common/run/program.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string_view>

#include "common/dos/dos_error.h"
#include "common/dos/stop_request.h"
#include "common/run/dry_run_files.h"

namespace tik {

namespace {

// Where an out-of-memory stop outside a list's rewrite is reported.
constexpr CodeAddress kHeapOverflowAt{0x0001, 0x0004};

// The seconds of `param` when it is `prefix` and one to six digits.
std::optional<int> SecondsOf(const std::string& param, std::string_view prefix) {
  if (!param.starts_with(prefix) || param.size() <= prefix.size() ||
      param.size() > prefix.size() + 6 ||
      param.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
    return std::nullopt;
  return std::stoi(param.substr(prefix.size()));
}

int ErrorStop(Console& console, Diagnostics& diagnostics, const IoErrorStop& stop) {
  try {
    console.WriteLine(RuntimeErrorLine(stop));
  } catch (...) {
    // The console itself failed: the exit code and standard error still tell.
  }
  diagnostics.Line(RuntimeErrorDiagnostic(stop));
  return stop.code;
}

// How the summary line that ends a run begins: "" after a complete run, "stopped on request: ",
// "stopped by runtime error 005: ", followed by "dry run, nothing written: " for a dry run.
std::string SummaryHead(int exit_code, bool dry_run) {
  std::string head;
  if (exit_code == 255) {
    head = "stopped on request: ";
  } else if (exit_code != 0) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", exit_code % 1000);
    head = std::string("stopped by runtime error ") + number + ": ";
  }
  if (dry_run) head += "dry run, nothing written: ";
  return head;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::vector<std::string>& args) {
  std::vector<std::string> params;
  std::string current;
  auto finish = [&] {
    if (!current.empty()) params.push_back(std::move(current));
    current.clear();
  };
  for (const std::string& arg : args) {
    for (char c : arg) {
      if (static_cast<unsigned char>(c) <= 32) {
        finish();
      } else {
        current.push_back(c);
      }
    }
    finish();
  }
  return params;
}

ProgramRun::ProgramRun(const ProgramTexts& texts, const std::vector<std::string>& words,
                       DosFiles& files, Console& console, Diagnostics& diagnostics)
    : texts_(texts), files_(files), console_(console), diagnostics_(diagnostics) {
  // The options of this version begin with "--" and are no parameters of the DOS command line.
  bool dry_run = false;
  int hold_wait_seconds = kDefaultHoldWaitSeconds;
  auto own = [&](const std::string& param) {
    for (const std::string_view option : texts_.own_options)
      if (option.ends_with('=') ? param.starts_with(option) : param == option) return true;
    return false;
  };
  for (std::string& param : SplitCommandLine(words)) {
    if (param.rfind("--", 0) != 0) {
      params_.push_back(std::move(param));
    } else if (own(param)) {
      own_options_.push_back(std::move(param));
    } else if (param == "--help") {
      help_ = true;
    } else if (param == "--version") {
      version_ = true;
    } else if (param == "--dry-run") {
      dry_run = true;
    } else if (const std::optional<int> wait = SecondsOf(param, "--wait=")) {
      wait_seconds_ = *wait;
    } else if (const std::optional<int> hold = SecondsOf(param, "--hold-wait=");
               hold && texts_.hold_wait) {
      // How long a board that holds a list open for writing is waited for before and after the
      // list is rewritten (`DosFiles::WaitForWriters`); 0 not at all.
      hold_wait_seconds = *hold;
    } else {
      unknown_.push_back(std::move(param));
    }
  }
  // A program with nothing to rehearse knows no --dry-run.
  if (dry_run && !texts_.dry_run) unknown_.push_back("--dry-run");
  if (dry_run && texts_.dry_run) overlay_ = std::make_unique<DryRunFiles>(files_);
  files_.SetHoldWait(hold_wait_seconds);
}

ProgramRun::~ProgramRun() = default;

std::optional<int> ProgramRun::Begin() {
  try {
    if (!unknown_.empty()) {
      diagnostics_.Line(unknown_.front() + ": no such option (" + std::string(texts_.name) +
                        " --help lists them)");
      PrintBanner();
      return ShowUsage();
    }
    // Read in a terminal or a pager, not by the board's scripts: LF line ends.
    if (help_) {
      for (const std::string& line : texts_.banner) console_.WriteLfLine(line);
      for (const char* line : texts_.usage) console_.WriteLfLine(line);
      for (const char* line : texts_.options) console_.WriteLfLine(line);
      return 0;
    }
    if (version_) {
      console_.WriteLfLine(texts_.version + ", package tik " + TIK_PACKAGE_VERSION);
      return 0;
    }
    PrintBanner();
    return std::nullopt;
  } catch (...) {
    return Stopped();
  }
}

DosFiles& ProgramRun::disk() {
  return overlay_ ? *overlay_ : files_;
}

void ProgramRun::PrintBanner() {
  for (const std::string& line : texts_.banner) console_.WriteLine(line);
}

int ProgramRun::ShowUsage() {
  for (const char* line : texts_.usage) console_.WriteLine(line);
  return 6;
}

int ProgramRun::Stopped() {
  try {
    throw;
  } catch (const BreakStop&) {
    return 255;
  } catch (const IoErrorStop& stop) {
    try {
      return ErrorStop(console_, diagnostics_, stop);
    } catch (const BreakStop&) {
      return 255;  // its line could not be shown, and a stop was asked for meanwhile
    }
  } catch (const std::bad_alloc&) {
    // The memory the failed request would have taken is free again for the lines.
    try {
      return ErrorStop(console_, diagnostics_, IoErrorStop{kHeapOverflow, kHeapOverflowAt});
    } catch (const BreakStop&) {
      return 255;
    }
  }
}

void ProgramRun::Summarize(int exit_code, std::string_view summary) {
  if (overlay_) overlay_->Report(diagnostics_);
  diagnostics_.Line(SummaryHead(exit_code, overlay_ != nullptr) + std::string(summary));
}

}  // namespace tik
