#include "common/run/program.h"

#include <csignal>
#include <cstdio>
#include <new>

#include "common/dos/owned_file.h"
#include "common/dos/text_file.h"
#include "common/text/text.h"

namespace tik {

namespace {

// Where an out-of-memory stop outside a list's rewrite is reported.
constexpr CodeAddress kHeapOverflowAt{0x0001, 0x0004};

extern "C" void OnStopSignal(int) {
  RequestBreak();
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
    } else if (param.rfind("--wait=", 0) == 0 && param.size() > 7 && param.size() <= 13 &&
               param.find_first_not_of("0123456789", 7) == std::string::npos) {
      options.wait_seconds = std::stoi(param.substr(7));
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

FileHandle OpenInputOrShowUsage(const std::string& name, const InputFile& input, DosFiles& files,
                                Console& console, Diagnostics& diagnostics) {
  const Text<kNameMax> dos_name = name;
  if (name.size() <= dos_name.kMax) {
    DosResult<FileHandle> opened = files.OpenTyped(dos_name.str());
    if (opened.ok()) return opened.value;
    const IoFailure failure = TakeIoFailure(opened.error);
    const std::string reason =
        failure.reason.empty() ? std::string(DosCodeMeaning(opened.error)) : failure.reason;
    diagnostics.Line(std::string(input.what) + " " + name + ": " +
                     (failure.host_path.empty() ? "no host path" : "tried " + failure.host_path) +
                     ": " + reason);
  } else {
    diagnostics.Line(std::string(input.what) + " " + name + ": a name of " +
                     std::to_string(name.size()) + " characters: at most " +
                     std::to_string(kNameMax));
  }
  console.WriteLine(Join(input.not_found, dos_name));
  input.usage();
  throw UsageStop{};
}

void ReadInputLines(DosFiles& files, FileHandle input, std::size_t max, CodeAddress read_site,
                    CodeAddress close_site,
                    const std::function<void(const std::string& line, bool cut)>& handle) {
  // A stopped program's input is closed by the system; a run inside a longer-lived process must
  // not keep it open either.
  OwnedFile owned_input(files, input);
  TextReader reader(files, input, read_site);
  std::string input_line;
  for (;;) {
    CheckBreak();
    if (reader.AtEnd()) break;
    const bool cut = reader.ReadLine(input_line, max);
    handle(input_line, cut);
  }
  CheckIo(owned_input.Close(), close_site);
}

const char* PackageVersion() {
  return TIK_PACKAGE_VERSION;
}

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No restart: a stop must end a wait for another run's lock. Every read and write of the
  // programs goes on by itself after an interruption.
  action.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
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
  // Read in a terminal or a pager, not by the board's scripts: LF line ends.
  LfConsole lines(console);
  if (options.help)
    return RunProgram(
        lines, [&] { texts.help(lines); }, diagnostics);
  if (options.version)
    return RunProgram(
        lines, [&] { lines.WriteLine(texts.version()); }, diagnostics);
  return std::nullopt;
}

}  // namespace tik
