#include "common/dos/stop_request.h"

#include <csignal>

#include "common/dos/dos_error.h"

namespace tik {

namespace {
volatile std::sig_atomic_t g_break_requested = 0;
}  // namespace

void CheckBreak() {
  if (g_break_requested) throw BreakStop{};
}

void RequestBreak() {
  g_break_requested = 1;
}

void ClearBreak() {
  g_break_requested = 0;
}

}  // namespace tik
