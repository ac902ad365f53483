#include "tiklog/tiklog.h"

#include "common/run/program.h"
#include "tiklog/log_pass.h"
#include "tiklog/settings.h"
#include "tiklog/state_run.h"

namespace tik::tiklog {

namespace {

// Takes tiklog's options for the log's state out of the command line; a mistake in them is told
// to `diagnostics` and returned as true.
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

int RunTiklog(const std::vector<std::string>& words, DosFiles& files, Console& console,
              Diagnostics& diagnostics, StateDisk* state_disk) {
  // The state's options are tiklog's own: the frame sees the rest of the command line.
  std::vector<std::string> params = SplitCommandLine(words);
  StateOptions state_options;
  const bool wrong_state_options = TakeStateOptions(params, state_options, diagnostics);
  ProgramRun run(Texts(), params, files, console, diagnostics);
  if (const auto code = run.Begin()) return *code;
  if (wrong_state_options) return run.ShowUsage();
  state_options.dry_run = &run.disk() != &files;
  state_options.wait_seconds = run.wait_seconds();
  const bool with_state = state_disk != nullptr && state_options.use_state;
  Settings settings;
  LogPass pass(run.disk(), console, settings, diagnostics);
  pass.set_wait_seconds(run.wait_seconds());
  StartUpOutcome<Settings> started;
  int code = 0;
  try {
    // With the state, the log is read from the disk itself, whose files it can identify.
    started = StartUp(run.params(), with_state ? files : run.disk(), console, diagnostics);
    if (!started) return run.ShowUsage();
    settings = started->settings;
    if (with_state) {
      RunWithState(pass, files, *state_disk, started->input, run.params().front(), state_options,
                   diagnostics);
    } else {
      pass.Run(started->input);
    }
  } catch (const StateNameRefused&) {
    return run.ShowUsage();
  } catch (...) {
    code = run.Stopped();
  }
  if (started) run.Summarize(code, pass.tally().Summary());
  return code;
}

}  // namespace tik::tiklog
