#include "common/run/program.h"

#include <cstdio>
#include <new>

namespace tik {

namespace {

// Where an out-of-memory stop outside a list's rewrite is reported.
constexpr CodeAddress kHeapOverflowAt{0x0001, 0x0004};

int ErrorStop(Console& console, Diagnostics& diagnostics, const IoErrorStop& stop) {
  try {
    console.WriteLine(RuntimeErrorLine(stop));
  } catch (...) {
    // The console itself failed: the exit code and standard error still tell.
  }
  diagnostics.Line(RuntimeErrorDiagnostic(stop));
  return stop.code;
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

LongOptions TakeLongOptions(std::vector<std::string>& params) {
  LongOptions options;
  std::vector<std::string> dos;
  for (std::string& param : params) {
    if (param.rfind("--", 0) != 0) {
      dos.push_back(std::move(param));
    } else if (param == "--help") {
      options.help = true;
    } else if (param == "--version") {
      options.version = true;
    } else if (param == "--dry-run") {
      options.dry_run = true;
    } else {
      options.unknown.push_back(std::move(param));
    }
  }
  params = std::move(dos);
  return options;
}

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

const char* PackageVersion() {
  return TIK_PACKAGE_VERSION;
}

int RunProgram(Console& console, const std::function<void()>& body, Diagnostics& diagnostics) {
  // A failure noted before this run (a library caller's earlier run) is no part of it.
  TakeIoFailure(kOk);
  try {
    body();
    return 0;
  } catch (const UsageStop&) {
    return 6;
  } catch (const BreakStop&) {
    return 255;
  } catch (const IoErrorStop& stop) {
    return ErrorStop(console, diagnostics, stop);
  } catch (const std::bad_alloc&) {
    // The memory the failed request would have taken is free again for the lines.
    return ErrorStop(console, diagnostics, IoErrorStop{kHeapOverflow, kHeapOverflowAt});
  }
}

std::optional<int> RunLongOptions(const LongOptions& options, const ProgramTexts& texts,
                                  Console& console, Diagnostics& diagnostics) {
  if (!options.unknown.empty()) {
    diagnostics.Line(options.unknown.front() + ": no such option (" + texts.name +
                     " --help lists them)");
    return RunProgram(console, texts.usage, diagnostics);
  }
  if (options.help) return RunProgram(console, texts.help, diagnostics);
  if (options.version)
    return RunProgram(
        console, [&] { console.WriteLine(texts.version()); }, diagnostics);
  return std::nullopt;
}

}  // namespace tik
