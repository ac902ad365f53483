// What every run shares: the command line split as DOS splits it, the runtime error line, the
// exit codes of the ways a run can end, this version's own options answered before the work,
// and the break that waits for a safe point.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "common/dos/dos_error.h"
#include "common/dos/stop_request.h"
#include "common/run/console.h"
#include "common/run/program.h"
#include "common/run/run_main.h"
#include "tests/fake_console.h"
#include "tests/fake_dos_files.h"

namespace tik {
namespace {

using Words = std::vector<std::string>;

TEST(ProgramTest, SplitCommandLineSeparatesAtEveryCodeUpTo32) {
  struct Case {
    const char* name;
    Words args;
    Words want;
  };
  const Case cases[] = {
      {"OneWordEach", {"MAX.LOG", "52", "/S2"}, {"MAX.LOG", "52", "/S2"}},
      {"BlanksInsideWord", {"MAX.LOG 52  /S2"}, {"MAX.LOG", "52", "/S2"}},
      {"TabInsideWord", {"MAX.LOG\t52"}, {"MAX.LOG", "52"}},
      {"ControlCharacters",
       {std::string("A\x01"
                    "B\x1f"
                    "C\x00"
                    "D",
                    7)},
       {"A", "B", "C", "D"}},
      {"CrLfSeparate", {"A\r\nB"}, {"A", "B"}},
      {"LeadingAndTrailing", {"  A  "}, {"A"}},
      {"EmptyWords", {"", "A", "", "B", ""}, {"A", "B"}},
      {"NoWords", {}, {}},
      {"OnlySeparators", {" \t "}, {}},
      {"NoQuoting", {"\"MY LOG\"", "'52 '"}, {"\"MY", "LOG\"", "'52", "'"}},
      {"Code33AndAboveKept", {"!~\x7f"}, {"!~\x7f"}},
      {"HighBytesKept", {"\xe9t\xe9 \xff\xa0"}, {"\xe9t\xe9", "\xff\xa0"}},
      {"WordsNeverJoined", {"A", "B"}, {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitCommandLine(c.args), c.want);
  }
}

TEST(ProgramTest, RuntimeErrorLineHasThreeDigitsAndUpperHexAddress) {
  struct Case {
    IoErrorStop stop;
    const char* want;
  };
  const Case cases[] = {
      {{2, {0x0002, 0x0262}}, "Runtime error 002 at 0002:0262."},
      {{101, {0xABCD, 0x00EF}}, "Runtime error 101 at ABCD:00EF."},
      {{5, {0, 0}}, "Runtime error 005 at 0000:0000."},
      {{162, {0xFFFF, 0xFFFF}}, "Runtime error 162 at FFFF:FFFF."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(RuntimeErrorLine(c.stop), c.want);
  }
}

constexpr const char* kUsage[] = {"", "USAGE"};
constexpr const char* kOptions[] = {"OPTIONS"};
constexpr const char* kOwnOptions[] = {"--mine", "--file="};

ProgramTexts Texts(bool dry_run = true) {
  return {"prog", {"BANNER 1", "BANNER 2"}, kUsage, kOptions, "prog 1.0", dry_run, kOwnOptions};
}

// The frame around `work`, as a program's run drives it.
int RunFrame(Console& console, const std::function<int(ProgramRun&)>& work,
             Diagnostics& diagnostics = NoDiagnostics()) {
  testing::FakeDosFiles files;
  const ProgramTexts texts = Texts();
  ProgramRun run(texts, {}, files, console, diagnostics);
  if (const auto code = run.Begin()) return *code;
  try {
    return work(run);
  } catch (...) {
    return run.Stopped();
  }
}

TEST(ProgramTest, TheFrameTurnsEndingsIntoExitCodes) {
  const std::string banner = "BANNER 1\r\nBANNER 2\r\n";
  struct Case {
    const char* name;
    std::function<int(ProgramRun&)> work;
    int code;
    std::string console;
  };
  const Case cases[] = {
      {"Returns", [](ProgramRun&) { return 0; }, 0, banner},
      {"Usage", [](ProgramRun& run) { return run.ShowUsage(); }, 6, banner + "\r\nUSAGE\r\n"},
      {"Break", [](ProgramRun&) -> int { throw BreakStop{}; }, 255, banner},
      {"IoErrorStop",
       [](ProgramRun&) -> int {
         throw IoErrorStop{5, {0x0002, 0x0262}};
       },
       5, banner + "Runtime error 005 at 0002:0262.\r\n"},
      {"WriteError",
       [](ProgramRun&) -> int {
         throw IoErrorStop{101, {0x0001, 0x00A0}};
       },
       101, banner + "Runtime error 101 at 0001:00A0.\r\n"},
      {"OutOfMemory", [](ProgramRun&) -> int { throw std::bad_alloc{}; }, 203,
       banner + "Runtime error 203 at 0001:0004.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedConsole console;
    EXPECT_EQ(RunFrame(console, c.work), c.code);
    EXPECT_EQ(console.text(), c.console);
  }
}

TEST(ProgramTest, ErrorStopKeepsItsCodeWhenConsoleFails) {
  // Every write fails, as standard output into a closed pipe does.
  testing::FailingConsole console = testing::FailingConsole::Broken();
  EXPECT_EQ(RunFrame(console,
                     [](ProgramRun&) -> int {
                       throw IoErrorStop{3, {0x0002, 0x0100}};
                     }),
            kWriteError);  // the banner already fails
  testing::FailingConsole later = testing::FailingConsole::FromLine(3);
  EXPECT_EQ(RunFrame(later, [](ProgramRun&) -> int { throw IoErrorStop{3, {0x0002, 0x0100}}; }), 3);
  // The console's own failure is an error stop like any other.
  EXPECT_EQ(RunFrame(later,
                     [&](ProgramRun&) {
                       later.WriteLine("LINE");
                       return 0;
                     }),
            kWriteError);
}

// `text` with every CR LF turned into LF.
std::string LfOnly(std::string text) {
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
  return text;
}

// This version's own options end the run before its work, whatever else the command line holds;
// without them the work begins after the banner, on the DOS parameters alone.
TEST(ProgramTest, OwnOptionsAreAnsweredBeforeTheWork) {
  const std::string banner = "BANNER 1\r\nBANNER 2\r\n";
  const std::string usage = banner + "\r\nUSAGE\r\n";
  struct Case {
    Words words;
    bool dry_run;             // whether the program knows --dry-run
    std::optional<int> code;  // nothing: the work begins
    std::string console;
    std::string diagnostic;  // "" for none
    Words params;            // when the work begins
    Words own = {};          // the program's own "--" options, when the work begins
  };
  const Case cases[] = {
      {{"A B", "C"}, true, std::nullopt, banner, "", {"A", "B", "C"}},
      {{"A", "--dry-run", "B"}, true, std::nullopt, banner, "", {"A", "B"}},
      // --help and --version are read in a terminal or a pager: LF line ends.
      {{"--help", "A"}, true, 0, LfOnly(usage) + "OPTIONS\n", "", {}},
      {{"--version", "--help"}, true, 0, LfOnly(usage) + "OPTIONS\n", "", {}},
      {{"A", "--version", "/S9"},
       true,
       0,
       "prog 1.0, package tik " TIK_PACKAGE_VERSION "\n",
       "",
       {}},
      {{"--help", "--frob", "--DRY-RUN"},
       true,
       6,
       usage,
       "--frob: no such option (prog --help lists them)",
       {}},
      {{"A", "--dry-run", "--help"},
       false,
       6,
       usage,
       "--dry-run: no such option (prog --help lists them)",
       {}},
      {{"--dry-run", "--frob"},
       false,
       6,
       usage,
       "--frob: no such option (prog --help lists them)",
       {}},
      {{"--", "A"}, true, 6, usage, "--: no such option (prog --help lists them)", {}},
      {{"A", "--wait=0"}, true, std::nullopt, banner, "", {"A"}},
      {{"A", "--wait=x"}, true, 6, usage, "--wait=x: no such option (prog --help lists them)", {}},
      // The program's own options are handed to it as given, not taken as parameters.
      {{"A", "--file=X\\Y", "--mine", "B"},
       true,
       std::nullopt,
       banner,
       "",
       {"A", "B"},
       {"--file=X\\Y", "--mine"}},
      {{"A", "--mine=1"}, true, 6, usage, "--mine=1: no such option (prog --help lists them)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    testing::FakeDosFiles files;
    CapturedConsole console;
    CapturedDiagnostics diagnostics;
    const ProgramTexts texts = Texts(c.dry_run);
    ProgramRun run(texts, c.words, files, console, diagnostics);
    EXPECT_EQ(run.Begin(), c.code);
    EXPECT_EQ(console.text(), c.console);
    EXPECT_EQ(diagnostics.lines(), c.diagnostic.empty() ? Words{} : Words{c.diagnostic});
    if (!c.code) {
      EXPECT_EQ(run.params(), c.params);
      EXPECT_EQ(run.own_options(), c.own);
    }
  }
}

TEST(ProgramTest, CheckBreakStopsOnlyAfterRequest) {
  ClearBreak();
  EXPECT_NO_THROW(CheckBreak());
  RequestBreak();
  EXPECT_THROW(CheckBreak(), BreakStop);
  EXPECT_THROW(CheckBreak(), BreakStop);  // the request stands until cleared
  ClearBreak();
  EXPECT_NO_THROW(CheckBreak());
}

// The stop signals only set the break: the run goes on to its next safe point and ends there
// with 255. Each runs in a child process so the test binary's own signal handling stays.
TEST(ProgramDeathTest, StopSignalsWaitForSafePoint) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(
        {
          InstallStopSignals();
          ClearBreak();
          std::raise(sig);
          CapturedConsole console;
          int code = RunFrame(console, [&](ProgramRun&) {
            console.WriteLine("list finished");
            CheckBreak();
            console.WriteLine("next list");
            return 0;
          });
          std::exit(
              code == 255 && console.text() == "BANNER 1\r\nBANNER 2\r\nlist finished\r\n" ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
  }
}

TEST(ProgramDeathTest, BrokenPipeDoesNotKill) {
  EXPECT_EXIT(
      {
        InstallStopSignals();
        std::raise(SIGPIPE);
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
}

// On a terminal the control bytes a log or a list carries are shown, not obeyed; glyphs of the
// board's code page stay.
TEST(ConsoleTest, TerminalShowsControlBytesAsCarets) {
  struct Row {
    std::string line;
    std::string shown;
  };
  const Row rows[] = {
      {"Searching for A.ZIP in C:\\FILES\\FILES.BBS",
       "Searching for A.ZIP in C:\\FILES\\FILES.BBS"},
      {std::string("NUL\0ESC\x1B[2JBEL\a", 15), "NUL^@ESC^[[2JBEL^G"},
      {"CR\rLF\nUS\x1F"
       "DEL\x7F",
       "CR^MLF^JUS^_DEL^?"},
      {"\xB0\xB1\xDB \xFF", "\xB0\xB1\xDB \xFF"},
  };
  for (const Row& row : rows) EXPECT_EQ(CaretEscaped(row.line), row.shown);
}

}  // namespace
}  // namespace tik
