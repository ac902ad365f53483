// What every program run shares: the command line as DOS splits it, the opening of the main
// input, the loop over its lines, the break flag, and the top of the run that turns the ways a
// run can stop into exit codes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_error.h"
#include "common/dos/dos_files.h"
#include "common/dos/stop_request.h"
#include "common/run/console.h"

namespace tik {

// The parameters of a command line: the runs of characters with codes above 32, with every
// character from 0 to 32 separating them and no quoting. `args` are the words the host shell
// passed; they are joined with blanks first, so a tab inside one word still separates.
std::vector<std::string> SplitCommandLine(const std::vector<std::string>& args);

inline constexpr int kDefaultWaitSeconds = 600;

// The options of this version, which begin with "--" and are no parameters of the DOS command
// line.
struct LongOptions {
  bool help = false;
  bool version = false;
  bool dry_run = false;
  // --wait=SECONDS: how long a directory (or, for tiklog, the log's state) that another run holds
  // is waited for; 0 not at all.
  int wait_seconds = kDefaultWaitSeconds;
  std::vector<std::string> unknown;  // every other word beginning with "--", in order
};

// Takes every parameter beginning with "--" out of `params`, leaving the DOS parameters in order.
LongOptions TakeLongOptions(std::vector<std::string>& params);

// How the summary line that ends a run begins: "" after a complete run, "stopped on request: ",
// "stopped by runtime error 005: ", followed by "dry run, nothing written: " for a dry run.
std::string SummaryHead(int exit_code, bool dry_run);

// What a program shows for the long options that end a run before it begins.
struct ProgramTexts {
  const char* name;                      // "tiklog", as the unknown-option message names it
  std::function<void()> usage;           // the banner, then the usage text (throws `UsageStop`)
  std::function<void(Console&)> help;    // `--help`, written to the console it is given
  std::function<std::string()> version;  // `--version`'s line
};

// Runs what `options` asks before any work: an unknown option (told on `diagnostics`, then the
// usage text, exit 6), `--help` or `--version` (exit 0). Nothing when the run is to go on.
std::optional<int> RunLongOptions(const LongOptions& options, const ProgramTexts& texts,
                                  Console& console, Diagnostics& diagnostics);

// The main input file, as a program's start-up names it.
struct InputFile {
  std::string_view what;        // "log", how standard error names it
  std::string_view not_found;   // "Unable to locate logfile - ", the console line before the name
  std::function<void()> usage;  // prints the usage text and throws `UsageStop`
};

// Opens `name` for reading and returns it. A name longer than `kNameMax` is never opened under
// its cut form (that could be another file); it, or a file that cannot be opened, is told to
// `diagnostics` with why, then `input.not_found` and the name (cut to `kNameMax`) go to the
// console, and the usage text ends the run.
FileHandle OpenInputOrShowUsage(const std::string& name, const InputFile& input, DosFiles& files,
                                Console& console, Diagnostics& diagnostics);

// Reads the open `input` to its end (or Ctrl-Z), handing each line to `handle` with at most
// `max` characters, and whether more were skipped. A stop asked for is honoured between two
// lines. Closes `input`, also when the pass stops; a failing read or close is the error stop at
// `read_site` or `close_site`.
void ReadInputLines(DosFiles& files, FileHandle input, std::size_t max, CodeAddress read_site,
                    CodeAddress close_site,
                    const std::function<void(const std::string& line, bool cut)>& handle);

// The package's version, as its installer names it.
const char* PackageVersion();

// Makes Ctrl-C, SIGTERM and SIGHUP ask for a stop instead of killing the program, so that a list
// being rewritten is always finished first, and cut a wait for another run short; ignores SIGPIPE
// (a console write that fails then reaches the error stop) and SIGXFSZ (a file size limit then
// fails the write, code 101).
void InstallStopSignals();

// Runs `body` and returns the program's exit code: 0 when it returns, 6 after the usage text,
// 255 after a break, the error number after an input/output error stop, whose line is then
// written to `console` as the last line, and told to `diagnostics` with what failed. Out of
// memory is the error stop 203.
int RunProgram(Console& console, const std::function<void()>& body,
               Diagnostics& diagnostics = NoDiagnostics());

}  // namespace tik
