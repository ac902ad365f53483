// listing_count: runs tiklog in-process on the host disk, as the installed program would, and
// prints how many directory listings the run read and how many console lines it wrote.
//
//   listing_count <tiklog parameters...>
//
// A download into a directory of 20,000 uploads must not list that directory each time: the
// count stays at one per directory whose list or backup is not found under its plain spellings.
#include <cstdio>
#include <string>
#include <vector>

#include "common/dos/dos_files_posix.h"
#include "common/run/console.h"
#include "tiklog/tiklog.h"

namespace {

class CountingConsole : public tik::Console {
 public:
  void WriteLine(std::string_view) override { ++lines_; }
  long lines() const { return lines_; }

 private:
  long lines_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  tik::PosixDosFiles files;
  CountingConsole console;
  const std::vector<std::string> words(argv + 1, argv + argc);
  int code = tik::tiklog::RunTiklog(words, files, console);
  std::printf("exit %d, console lines %ld, directory listings %d\n", code, console.lines(),
              files.listings_read());
  return code;
}
