// What every run shares: the command line split as DOS splits it, the runtime error line, the
// exit codes of the ways a run can end, and the break that waits for a safe point.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/dos/dos_error.h"
#include "common/run/program.h"
#include "common/run/run_main.h"
#include "tests/fake_console.h"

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

TEST(ProgramTest, RunProgramTurnsEndingsIntoExitCodes) {
  struct Case {
    const char* name;
    std::function<void()> end;
    int code;
    std::string console;
  };
  const Case cases[] = {
      {"Returns", [] {}, 0, "BANNER\r\n"},
      {"Usage", [] { throw UsageStop{}; }, 6, "BANNER\r\n"},
      {"Break", [] { throw BreakStop{}; }, 255, "BANNER\r\n"},
      {"IoErrorStop",
       [] {
         throw IoErrorStop{5, {0x0002, 0x0262}};
       },
       5, "BANNER\r\nRuntime error 005 at 0002:0262.\r\n"},
      {"WriteError",
       [] {
         throw IoErrorStop{101, {0x0001, 0x00A0}};
       },
       101, "BANNER\r\nRuntime error 101 at 0001:00A0.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedConsole console;
    int code = RunProgram(console, [&] {
      console.WriteLine("BANNER");
      c.end();
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(console.text(), c.console);
  }
}

TEST(ProgramTest, ErrorStopKeepsItsCodeWhenConsoleFails) {
  // Every write fails, as standard output into a closed pipe does.
  testing::FailingConsole console = testing::FailingConsole::Broken();
  EXPECT_EQ(RunProgram(console, [] { throw IoErrorStop{3, {0x0002, 0x0100}}; }), 3);
  // The console's own failure is an error stop like any other.
  EXPECT_EQ(RunProgram(console, [&] { console.WriteLine("BANNER"); }), kWriteError);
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
          int code = RunProgram(console, [&] {
            console.WriteLine("list finished");
            CheckBreak();
            console.WriteLine("next list");
          });
          std::exit(code == 255 && console.text() == "list finished\r\n" ? 7 : 1);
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

}  // namespace
}  // namespace tik
