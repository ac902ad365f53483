#include "tiklog/tiklog.h"

#include "common/run/dry_run_files.h"
#include "common/run/program.h"
#include "tiklog/log_pass.h"
#include "tiklog/settings.h"
#include "tiklog/state_run.h"

namespace tik::tiklog {

namespace {

// Takes tiklog's own long options (the log's state, the wait) out of `params`; a mistake in them
// is told to `diagnostics` and returned as true.
bool TakeStateOptions(std::vector<std::string>& params, StateOptions& state,
                      Diagnostics& diagnostics) {
  bool no_state = false;
  bool named = false;
  bool wrong = false;
  std::vector<std::string> rest;
  for (std::string& param : params) {
    if (param == "--no-state") {
      no_state = true;
    } else if (param == "--recount") {
      state.recount = true;
    } else if (param.rfind("--state=", 0) == 0) {
      state.state_name = param.substr(8);
      named = true;
      if (state.state_name.empty()) {
        diagnostics.Line("--state= names no file");
        wrong = true;
      }
    } else {
      rest.push_back(std::move(param));
    }
  }
  params = std::move(rest);
  if (no_state && (named || state.recount)) {
    diagnostics.Line(std::string("--no-state contradicts ") + (named ? "--state" : "--recount") +
                     ": the first keeps no state, the other works on it");
    wrong = true;
  }
  state.use_state = !no_state;
  return wrong;
}

}  // namespace

int RunTiklog(const std::vector<std::string>& params, DosFiles& files, Console& console,
              Diagnostics& diagnostics, StateDisk* state_disk) {
  std::vector<std::string> dos_params = params;
  StateOptions state_options;
  const bool wrong_state_options = TakeStateOptions(dos_params, state_options, diagnostics);
  const LongOptions options = TakeLongOptions(dos_params);
  const ProgramTexts texts{
      "tiklog",
      [&] {
        PrintBanner(console);
        INSTRUCTIONS(console);
      },
      [](Console& out) { PrintHelp(out); },
      VersionLine,
  };
  if (const auto code = RunLongOptions(options, texts, console, diagnostics)) return *code;
  if (wrong_state_options) return RunProgram(console, texts.usage, diagnostics);
  state_options.dry_run = options.dry_run;
  state_options.wait_seconds = options.wait_seconds;
  state_options.usage = [&] { INSTRUCTIONS(console); };
  const bool with_state = state_disk != nullptr && state_options.use_state;

  DryRunFiles overlay(files);
  DosFiles& disk = options.dry_run ? static_cast<DosFiles&>(overlay) : files;
  Settings settings;
  LogPass pass(disk, console, settings, diagnostics);
  pass.set_wait_seconds(options.wait_seconds);
  bool began = false;
  const int code = RunProgram(
      console,
      [&] {
        // With the state, the log is read from the disk itself, whose files it can identify.
        FileHandle log =
            StartUp(dos_params, with_state ? files : disk, console, settings, diagnostics);
        began = true;
        if (with_state) {
          RunWithState(pass, files, *state_disk, log, dos_params.front(), state_options,
                       diagnostics);
        } else {
          pass.Run(log);
        }
      },
      diagnostics);
  if (began) {
    if (options.dry_run) overlay.Report(diagnostics);
    diagnostics.Line(SummaryHead(code, options.dry_run) + pass.tally().Summary());
  }
  return code;
}

}  // namespace tik::tiklog
