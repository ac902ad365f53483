// What the look for a list's other writers costs: the write lease asked for and given back (one
// per look, the usual case), and the /proc scan made only when the lease is refused, with a
// given number of idle processes about. Also shows that the scan finds a writer and passes over
// a reader. Prints figures; asserts nothing.
//
//   holders_bench [IDLE_PROCESSES=1000] [DIRECTORY=/tmp]
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/dos/file_holders.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsPer(int rounds, Clock::time_point since) {
  return std::chrono::duration<double, std::micro>(Clock::now() - since).count() / rounds;
}

// A child that holds `path` open with `flags` until killed.
pid_t Holder(const std::string& path, int flags) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = flags < 0 ? -1 : ::open(path.c_str(), flags);
    (void)fd;
    for (;;) ::pause();
  }
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  const int idle = argc > 1 ? std::atoi(argv[1]) : 1000;
  const std::string dir = argc > 2 ? argv[2] : "/tmp";
  const std::string path = dir + "/holders_bench.FILES.BBS";
  const int make = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (make < 0 || ::write(make, "A.ZIP x\r\n", 9) != 9) return 1;
  ::close(make);
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return 1;

  constexpr int kLeaseRounds = 100000;
  Clock::time_point start = Clock::now();
  int granted = 0;
  for (int i = 0; i < kLeaseRounds; ++i)
    granted += tik::AskWriteLease(fd) == tik::LeaseAnswer::kNobody ? 1 : 0;
  std::printf("lease asked and given back: %.2f us per look (%d of %d granted)\n",
              MicrosecondsPer(kLeaseRounds, start), granted, kLeaseRounds);

  std::vector<pid_t> children;
  for (int i = 0; i < idle; ++i) children.push_back(Holder(path, -1));
  const pid_t reader = Holder(path, O_RDONLY);
  const pid_t writer = Holder(path, O_WRONLY | O_APPEND);
  ::usleep(300000);  // the holders open the list
  std::printf("with a reader and a writer: lease %s\n",
              tik::AskWriteLease(fd) == tik::LeaseAnswer::kRefused ? "refused" : "not refused");
  constexpr int kScanRounds = 20;
  std::vector<tik::FileWriter> found;
  start = Clock::now();
  for (int i = 0; i < kScanRounds; ++i)
    found = tik::FindWriters(static_cast<unsigned long long>(st.st_dev),
                             static_cast<unsigned long long>(st.st_ino));
  std::printf("/proc scan with %d idle processes: %.2f ms per scan; found %s (writer is %d)\n",
              idle, MicrosecondsPer(kScanRounds, start) / 1000.0, tik::NameWriters(found).c_str(),
              static_cast<int>(writer));

  children.push_back(reader);
  children.push_back(writer);
  for (pid_t child : children) ::kill(child, SIGKILL);
  for (pid_t child : children) ::waitpid(child, nullptr, 0);
  ::close(fd);
  ::unlink(path.c_str());
  return 0;
}
