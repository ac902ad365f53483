// tiklog: raises the download counts in the board's FILES.BBS lists from its activity log.
#include "common/dos/state_disk.h"
#include "common/run/run_main.h"
#include "tiklog/tiklog.h"

namespace {

// The run with the log's state kept on the host disk.
int RunTiklogOnHost(const std::vector<std::string>& words, tik::DosFiles& files,
                    tik::Console& console, tik::Diagnostics& diagnostics) {
  return tik::tiklog::RunTiklog(words, files, console, diagnostics, &tik::HostStateDisk());
}

}  // namespace

int main(int argc, char** argv) {
  return tik::RunMain("tiklog", argc, argv, RunTiklogOnHost);
}
