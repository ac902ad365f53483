// The frame of a program's run, which the program drives and which calls nothing of the
// program's: it reads the command line once, answers this version's own options, prints the
// banner and the usage text the program hands it as plain lines, lends the disk the work is to
// use (the dry-run overlay when asked), turns the ways a run can stop into exit codes, and ends
// the run with its summary.
//
// Every program's run has this shape:
//
//   ProgramRun run(Texts(), words, files, console, diagnostics);
//   if (const auto code = run.Begin()) return *code;  // its own options; else the banner is out
//   StartUpOutcome<Settings> started;
//   int code = 0;
//   try {
//     started = StartUp(run.params(), run.disk(), console, diagnostics);  // settings in,
//     if (!started) return run.ShowUsage();                               // usage out
//     ... the pass over started->input ...
//   } catch (...) {
//     code = run.Stopped();
//   }
//   if (started) run.Summarize(code, tally.Summary());
//   return code;
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "common/run/console.h"

namespace tik {

class DryRunFiles;

inline constexpr int kDefaultWaitSeconds = 600;

// The parameters of a command line: the runs of characters with codes above 32, with every
// character from 0 to 32 separating them and no quoting. `args` are the words the host shell
// passed; they are joined with blanks first, so a tab inside one word still separates.
std::vector<std::string> SplitCommandLine(const std::vector<std::string>& args);

// What a program shows besides its work, as lines for the frame to print.
struct ProgramTexts {
  std::string_view name;                 // "tiklog", as the unknown-option message names it
  std::vector<std::string> banner;       // the banner that begins every run
  std::span<const char* const> usage;    // the usage text, shown after the banner
  std::span<const char* const> options;  // what --help shows after the usage text
  std::string version;  // "tiklog 4.40 (15 September 1990)"; --version adds the package's
  bool dry_run = true;  // whether --dry-run is an option of the program
  // Options beginning with "--" that the program reads itself ("--html"; "--history=" takes
  // every option that begins so): the frame hands them over in `own_options` instead of telling
  // them unknown.
  std::span<const char* const> own_options = {};
  // Whether --hold-wait is an option of the program (one that rewrites lists the board appends
  // to).
  bool hold_wait = false;
};

// What a program's start-up made of its command line: the settings, and the main input opened.
// A start-up returns nothing instead when the command line or the input is unusable; it has
// told why, and the run shows the usage text.
template <typename Settings>
struct Started {
  Settings settings;
  FileHandle input;
};
template <typename Settings>
using StartUpOutcome = std::optional<Started<Settings>>;

class ProgramRun {
 public:
  // `words`: the command line as the host shell passed it.
  ProgramRun(const ProgramTexts& texts, const std::vector<std::string>& words, DosFiles& files,
             Console& console, Diagnostics& diagnostics);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Answers this version's own options, which end the run before any work: an unknown one is
  // told on the diagnostics, then the banner and the usage text follow (exit code 6); --help
  // shows the banner, the usage text and the options (0); --version its line (0). Without them,
  // prints the banner and returns nothing: the work is to begin. A failing console write ends
  // the run here too, with its error stop.
  std::optional<int> Begin();

  // The DOS parameters of the command line, in order, without this version's own options.
  const std::vector<std::string>& params() const { return params_; }

  // The program's own "--" options (`ProgramTexts::own_options`) as given, in order.
  const std::vector<std::string>& own_options() const { return own_options_; }

  // --wait=SECONDS: how long another run's hold on a directory (for tiklog also on the log's
  // state) is waited for; 0 not at all.
  int wait_seconds() const { return wait_seconds_; }

  // The disk the work is to use: for --dry-run a copy of it in memory, else the disk itself.
  DosFiles& disk();

  // Prints the usage text (the banner is out already) and returns the exit code 6.
  int ShowUsage();

  // Called in a `catch (...)` handler around the work: the exit code of the stop being handled.
  // 255 after a break; the error number after an input/output error stop, whose line is then
  // written to the console as the last line, and told on the diagnostics with what failed; out
  // of memory is the error stop 203. Any other exception goes on up.
  int Stopped();

  // Ends a run whose work began and ended with `exit_code`: a dry run tells what it would have
  // changed, then `summary` follows, headed by how the run ended ("stopped on request: ",
  // "stopped by runtime error 005: ", then "dry run, nothing written: ").
  void Summarize(int exit_code, std::string_view summary);

 private:
  void PrintBanner();

  const ProgramTexts& texts_;
  std::vector<std::string> params_;
  std::vector<std::string> own_options_;
  bool help_ = false;
  bool version_ = false;
  int wait_seconds_ = kDefaultWaitSeconds;
  std::vector<std::string> unknown_;  // options of no meaning here, in order
  DosFiles& files_;
  std::unique_ptr<DryRunFiles> overlay_;  // for --dry-run
  Console& console_;
  Diagnostics& diagnostics_;
};

}  // namespace tik
