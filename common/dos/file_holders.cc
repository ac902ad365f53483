#include "common/dos/file_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tik {

namespace {

// The whole of a /proc file, or empty; read in large pieces, as a process's maps can be long.
std::string ReadSmall(int dir_fd, const char* name) {
  std::string text;
  const int fd = ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  static char block[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

bool AllDigits(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

// Whether the fdinfo text tells a descriptor open for writing ("flags:\t0100002").
bool OpenForWriting(const std::string& fdinfo) {
  const std::size_t at = fdinfo.find("flags:");
  if (at == std::string::npos) return false;
  const unsigned long flags = std::strtoul(fdinfo.c_str() + at + 6, nullptr, 8);
  return (flags & O_ACCMODE) != O_RDONLY;
}

// Whether one of the process's open files is the file, open for writing.
bool HoldsOpenForWriting(int pid_fd, unsigned long long device, unsigned long long inode) {
  const int fd_dir = ::openat(pid_fd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_dir < 0) return false;
  DIR* d = ::fdopendir(fd_dir);
  if (d == nullptr) {
    ::close(fd_dir);
    return false;
  }
  bool writing = false;
  while (const dirent* entry = ::readdir(d)) {
    if (!AllDigits(entry->d_name)) continue;
    struct stat st;
    if (::fstatat(fd_dir, entry->d_name, &st, 0) != 0) continue;
    if (static_cast<unsigned long long>(st.st_dev) != device ||
        static_cast<unsigned long long>(st.st_ino) != inode)
      continue;
    // The open flags only of a descriptor that is the file: most processes have none.
    const int info_dir = ::openat(pid_fd, "fdinfo", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (info_dir < 0) continue;
    writing = OpenForWriting(ReadSmall(info_dir, entry->d_name));
    ::close(info_dir);
    if (writing) break;
  }
  ::closedir(d);
  return writing;
}

// Whether the process maps the file shared and writable ("rw-s" in /proc/PID/maps).
bool MapsSharedWritable(int pid_fd, unsigned long long device, unsigned long long inode) {
  const std::string maps = ReadSmall(pid_fd, "maps");
  const unsigned want_major = major(static_cast<dev_t>(device));
  const unsigned want_minor = minor(static_cast<dev_t>(device));
  std::size_t line = 0;
  while (line < maps.size()) {
    std::size_t end = maps.find('\n', line);
    if (end == std::string::npos) end = maps.size();
    // Nearly every mapping is private or read-only: its permissions ("rw-s" for a shared
    // writable one) turn it away before the rest of the line is parsed.
    const std::size_t perms_at = maps.find(' ', line) + 1;
    if (perms_at == 0 || perms_at + 4 > end || maps[perms_at + 1] != 'w' ||
        maps[perms_at + 3] != 's') {
      line = end + 1;
      continue;
    }
    char perms[5] = {};
    unsigned long long offset = 0;
    unsigned dev_major = 0;
    unsigned dev_minor = 0;
    unsigned long long map_inode = 0;
    const std::string text = maps.substr(line, end - line);
    if (std::sscanf(text.c_str(), "%*[0-9a-f]-%*[0-9a-f] %4s %llx %x:%x %llu", perms, &offset,
                    &dev_major, &dev_minor, &map_inode) == 5 &&
        perms[1] == 'w' && perms[3] == 's' && map_inode == inode && dev_major == want_major &&
        dev_minor == want_minor)
      return true;
    line = end + 1;
  }
  return false;
}

}  // namespace

LeaseAnswer TakeWriteLease(int fd) {
  // An open by the board while the lease is held sends this signal; its default would end the
  // run. The lease is let go soon, so the signal tells nothing worth hearing.
  static const bool ignored = [] {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    return ::sigaction(SIGIO, &ignore, nullptr) == 0;
  }();
  (void)ignored;
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return LeaseAnswer::kNobody;
  return errno == EAGAIN || errno == EBUSY ? LeaseAnswer::kRefused : LeaseAnswer::kUnknown;
}

void ReleaseLease(int fd) {
  (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
}

LeaseAnswer AskWriteLease(int fd) {
  const LeaseAnswer answer = TakeWriteLease(fd);
  if (answer == LeaseAnswer::kNobody) ReleaseLease(fd);
  return answer;
}

std::vector<FileWriter> FindWriters(unsigned long long device, unsigned long long inode) {
  std::vector<FileWriter> writers;
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return writers;
  DIR* d = ::fdopendir(proc);
  if (d == nullptr) {
    ::close(proc);
    return writers;
  }
  const long self = static_cast<long>(::getpid());
  while (const dirent* entry = ::readdir(d)) {
    if (!AllDigits(entry->d_name)) continue;
    const long pid = std::strtol(entry->d_name, nullptr, 10);
    if (pid == self) continue;
    const int pid_fd = ::openat(proc, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pid_fd < 0) continue;  // gone meanwhile
    if (HoldsOpenForWriting(pid_fd, device, inode) || MapsSharedWritable(pid_fd, device, inode)) {
      std::string command = ReadSmall(pid_fd, "comm");
      while (!command.empty() && command.back() == '\n') command.pop_back();
      writers.push_back({pid, std::move(command)});
    }
    ::close(pid_fd);
  }
  ::closedir(d);
  return writers;
}

std::string NameWriters(const std::vector<FileWriter>& writers) {
  std::string text;
  for (const FileWriter& writer : writers) {
    if (!text.empty()) text += ", ";
    text += "process " + std::to_string(writer.pid);
    if (!writer.command.empty()) text += " (" + writer.command + ")";
  }
  return text;
}

}  // namespace tik
