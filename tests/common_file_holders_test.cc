// Who holds a list open for writing, seen from /proc: a writer by an open file or by a shared
// writable mapping is found, a reader and a private mapping are not, and neither is this process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/dos/file_holders.h"

namespace tik {
namespace {

enum class Hold { kOpenForWriting, kOpenForReading, kMappedSharedWritable, kMappedPrivate };

// A child that holds `path` as `how` until it is killed; returns once it does.
pid_t StartHolder(const std::string& path, Hold how) {
  int ready[2];
  if (::pipe(ready) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool writes = how == Hold::kOpenForWriting || how == Hold::kMappedSharedWritable;
    const int fd = ::open(path.c_str(), writes ? O_RDWR : O_RDONLY);
    if (fd < 0) ::_exit(1);
    if (how == Hold::kMappedSharedWritable || how == Hold::kMappedPrivate) {
      const int flags = how == Hold::kMappedPrivate ? MAP_PRIVATE : MAP_SHARED;
      if (::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, flags, fd, 0) == MAP_FAILED) ::_exit(1);
      ::close(fd);  // the mapping alone holds the file
    }
    (void)!::write(ready[1], "x", 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c;
  EXPECT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  return pid;
}

void StopHolder(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status;
  ::waitpid(pid, &status, 0);
}

TEST(FindWritersTest, SeesWritersByOpenFileOrSharedMappingOnly) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tik-holders-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "FILES.BBS").string();
  {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 4096), 0);
    ::close(fd);
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const auto device = static_cast<unsigned long long>(st.st_dev);
  const auto inode = static_cast<unsigned long long>(st.st_ino);

  // This process's own open for writing is never a writer to wait for.
  const int own = ::open(path.c_str(), O_WRONLY);
  EXPECT_TRUE(FindWriters(device, inode).empty());
  ::close(own);  // a child would hold it too

  const struct {
    Hold how;
    bool seen;
  } cases[] = {
      {Hold::kOpenForWriting, true},
      {Hold::kOpenForReading, false},
      {Hold::kMappedSharedWritable, true},
      {Hold::kMappedPrivate, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    const pid_t pid = StartHolder(path, c.how);
    const std::vector<FileWriter> writers = FindWriters(device, inode);
    StopHolder(pid);
    if (c.seen) {
      ASSERT_EQ(writers.size(), 1u);
      EXPECT_EQ(writers[0].pid, pid);
      EXPECT_EQ(NameWriters(writers).rfind("process " + std::to_string(pid), 0), 0u);
    } else {
      EXPECT_TRUE(writers.empty()) << NameWriters(writers);
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tik
