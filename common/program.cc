/*
 * Keeps the break flag that the stop signals set and CheckBreak turns into a BreakStop, splits
 * command lines as DOS does, and turns each stop thrown out of a program body into an exit code in
 * RunProgram.
 */
#include "common/program.h"

#include <csignal>

namespace tik {

namespace {

volatile std::sig_atomic_t g_break_requested = 0;

extern "C" void OnStopSignal(int) { g_break_requested = 1; }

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
      // The unsigned cast keeps bytes above 127 as parameter characters; only codes 0 to 32
      // separate.
      if (static_cast<unsigned char>(c) <= 32) {
        finish();
      } else {
        current.push_back(c);
      }
    }
    // The end of each host word also ends a parameter, as a blank would.
    finish();
  }
  return params;
}

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted calls resume, so a signal only sets the flag and the run stops at its next
  // CheckBreak.
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void CheckBreak() {
  if (g_break_requested) throw BreakStop{};
}

void RequestBreak() { g_break_requested = 1; }
void ClearBreak() { g_break_requested = 0; }

int RunProgram(Console& console, const std::function<void()>& body) {
  try {
    body();
    return 0;
  } catch (const UsageStop&) {
    return 6;
  } catch (const BreakStop&) {
    return 255;
  } catch (const IoErrorStop& stop) {
    // Writing the line can fail too; the stop's code is returned either way.
    try {
      console.WriteLine(RuntimeErrorLine(stop));
    } catch (const IoErrorStop&) {
      // The console itself failed: the exit code still tells.
    }
    return stop.code;
  }
}

}  // namespace tik
