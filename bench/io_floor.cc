// io_floor: the least file-system work that any program of this design does on a board, with no
// text processing at all, to measure tiklog and tikflip against.
//
//   io_floor tiklog  PLAN LOG        [--block BYTES]
//   io_floor night   PLAN LOG        [--block BYTES]   (each list once: tiklog with its state)
//   io_floor tikflip PLAN AREAS.CTL  [--block BYTES]
//   io_floor tiktop  PLAN AREAS.CTL  [--block BYTES]   (the bulletin beside AREAS.CTL)
//
// PLAN is the plan file make_board wrote (one "R|N <host dir> <list> <backup>" line per counted
// log line or area). The log or AREAS.CTL is read whole in blocks, as the programs read it. Then
// for each plan line, with plain host paths (no case-insensitive name lookup), under an flock of
// the directory taken first and let go last (the first time in a run, the directory is listed,
// as the programs list it for what killed runs left):
//
//   tiklog, R: create + close + erase the test FILES.BAK, open the list, create the new list
//              under a temporary name, block-copy the bytes, fsync it, close it, link the list to
//              FILES.BAK, rename the new list over the list, fsync the directory, close the old
//              list, erase FILES.BAK
//   tiklog, N: create + close + erase the test FILES.BAK, fail to open the list
//   night:     the tiklog steps once per directory, in the order of its first plan line, with
//              the state's work around them: before the rename, one journal record appended to
//              a file beside the log and fdatasynced (its directory fsynced the first time);
//              before the first directory and after the last, the state written under a
//              temporary name, fsynced, renamed into place and its directory fsynced; at the
//              end the journal unlinked and its directory fsynced
//   tikflip:   look for the list and for an old FILES.BAK (erased if present), open the list,
//              create the new list under a temporary name, block-copy, fsync it, close it, link
//              the list to FILES.BAK, fsync the directory, rename the new list over the list,
//              fsync the directory, close the old list
//   tiktop:    look for the list, open it, read it whole in blocks, close it; after the last
//              area: the bulletin (TOPDL.BBS beside AREAS.CTL, 2 KiB) created under a temporary
//              name, written, fsynced, closed, renamed into place, the directory fsynced
//
// Exits 0, or 1 with a message when an operation fails.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

struct Step {
  char what = 'R';
  std::string dir;
  std::string list;
  std::string backup;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "io_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

int Open(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) Fail("open " + path);
  return fd;
}

void Close(int fd) {
  if (::close(fd) != 0) Fail("close");
}

void Unlink(const std::string& path) {
  if (::unlink(path.c_str()) != 0) Fail("unlink " + path);
}

void Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) Fail("rename " + from);
}

void Link(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) Fail("link " + from);
}

// The directory's lock, and its listing the first time in the run.
int Lock(const std::string& dir) {
  static std::unordered_set<std::string> listed;
  int fd = Open(dir, O_RDONLY | O_DIRECTORY);
  if (::flock(fd, LOCK_EX) != 0) Fail("flock " + dir);
  if (listed.insert(dir).second) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) Fail("opendir " + dir);
    while (::readdir(d) != nullptr) {
    }
    ::closedir(d);
  }
  return fd;
}

void Fsync(int fd) {
  if (::fsync(fd) != 0 && errno != EINVAL) Fail("fsync");
}

void Copy(int from, int to, std::vector<char>& buffer) {
  for (;;) {
    ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) Fail("read");
    if (got == 0) return;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put <= 0) Fail("write");
      done += put;
    }
  }
}

void ReadAll(int fd, std::vector<char>& buffer) {
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) Fail("read");
    if (got == 0) return;
  }
}

void ReadWhole(const std::string& path, std::vector<char>& buffer) {
  int fd = Open(path, O_RDONLY);
  ReadAll(fd, buffer);
  Close(fd);
}

void SyncDirectory(const std::string& dir) {
  int fd = Open(dir, O_RDONLY | O_DIRECTORY);
  Fsync(fd);
  Close(fd);
}

std::string Temporary(const std::string& dir, const std::string& list) {
  return dir + "/." + list + ".tik-" + std::to_string(::getpid());
}

// The new list beside the old one, on the disk before it takes the list's name.
std::string WriteNewList(const Step& step, int old_list, std::vector<char>& buffer) {
  const std::string temporary = Temporary(step.dir, step.list);
  int new_list = Open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  Copy(old_list, new_list, buffer);
  Fsync(new_list);
  Close(new_list);
  return temporary;
}

// The log's state beside the log: written whole, and a journal record before each replacement.
struct State {
  std::string dir;
  std::string name;
  std::string journal;
  bool journal_made = false;
};

void WriteState(const State& state) {
  const std::string temporary = state.name + ".tmp";
  int fd = Open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  const std::string text(200, 's');
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) Fail("write");
  Fsync(fd);
  Rename(temporary, state.name);
  Close(fd);
  SyncDirectory(state.dir);
}

void AppendJournal(State& state) {
  int fd = Open(state.journal, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW);
  const std::string record(90, 'j');
  if (::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()))
    Fail("write");
  if (::fdatasync(fd) != 0) Fail("fdatasync");
  Close(fd);
  if (!state.journal_made) SyncDirectory(state.dir);
  state.journal_made = true;
}

void TiklogStep(const Step& step, std::vector<char>& buffer, State* state = nullptr) {
  const std::string list = step.dir + "/" + step.list;
  const std::string backup = step.dir + "/" + step.backup;
  const int lock = Lock(step.dir);
  Close(Open(backup, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW));
  Unlink(backup);
  int old_list = ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
  if (old_list < 0) {
    if (step.what != 'N') Fail("open " + list);
    Close(lock);
    return;
  }
  const std::string temporary = WriteNewList(step, old_list, buffer);
  if (state != nullptr) AppendJournal(*state);
  Link(list, backup);
  Rename(temporary, list);
  SyncDirectory(step.dir);
  Close(old_list);
  Unlink(backup);
  Close(lock);
}

void TikflipStep(const Step& step, std::vector<char>& buffer) {
  const std::string list = step.dir + "/" + step.list;
  const std::string backup = step.dir + "/" + step.backup;
  const int lock = Lock(step.dir);
  struct stat st;
  if (::lstat(list.c_str(), &st) != 0) {
    Close(lock);
    return;
  }
  if (::lstat(backup.c_str(), &st) == 0) Unlink(backup);
  int old_list = Open(list, O_RDONLY);
  const std::string temporary = WriteNewList(step, old_list, buffer);
  Link(list, backup);
  SyncDirectory(step.dir);
  Rename(temporary, list);
  SyncDirectory(step.dir);
  Close(old_list);
  Close(lock);
}

void TiktopStep(const Step& step, std::vector<char>& buffer) {
  const std::string list = step.dir + "/" + step.list;
  const int lock = Lock(step.dir);
  struct stat st;
  if (::lstat(list.c_str(), &st) == 0) {
    int fd = Open(list, O_RDONLY);
    ReadAll(fd, buffer);
    Close(fd);
  }
  Close(lock);
}

// The bulletin, beside the AREAS.CTL at `input`.
void WriteBulletin(const std::string& input) {
  const std::size_t slash = input.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : input.substr(0, slash);
  const std::string temporary = Temporary(dir, "TOPDL.BBS");
  int fd = Open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  const std::string text(2048, 'x');
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) Fail("write");
  Fsync(fd);
  Close(fd);
  Rename(temporary, dir + "/TOPDL.BBS");
  SyncDirectory(dir);
}

// Each directory once, in the order of its first step, between the state's two writes.
void Night(const std::vector<Step>& steps, const std::string& log, std::vector<char>& buffer) {
  const std::size_t slash = log.rfind('/');
  State state;
  state.dir = slash == std::string::npos ? "." : log.substr(0, slash);
  const std::string leaf = slash == std::string::npos ? log : log.substr(slash + 1);
  state.name = state.dir + "/." + leaf + ".tik-state";
  state.journal = state.name + ".journal";
  WriteState(state);
  std::vector<const Step*> firsts;
  std::unordered_set<std::string> seen;
  for (const Step& step : steps)
    if (seen.insert(step.dir).second) firsts.push_back(&step);
  for (const Step* step : firsts) TiklogStep(*step, buffer, &state);
  WriteState(state);
  if (state.journal_made) {
    Unlink(state.journal);
    SyncDirectory(state.dir);
  }
}

std::vector<Step> ReadPlan(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("open " + path);
  std::vector<Step> steps;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Step step;
    if (fields >> step.what >> step.dir >> step.list >> step.backup) steps.push_back(step);
  }
  return steps;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr,
                 "usage: io_floor tiklog|night|tikflip|tiktop PLAN INPUT [--block BYTES]\n");
    return 2;
  }
  const std::string mode = argv[1];
  std::size_t block = 64 * 1024;
  if (argc == 6 && std::string(argv[4]) == "--block") block = std::strtoul(argv[5], nullptr, 10);
  if (block == 0 ||
      (mode != "tiklog" && mode != "night" && mode != "tikflip" && mode != "tiktop")) {
    std::fprintf(stderr, "io_floor: bad arguments\n");
    return 2;
  }
  std::vector<char> buffer(block);
  const std::vector<Step> steps = ReadPlan(argv[2]);
  ReadWhole(argv[3], buffer);
  if (mode == "night") {
    Night(steps, argv[3], buffer);
    return 0;
  }
  for (const Step& step : steps) {
    if (mode == "tiklog") {
      TiklogStep(step, buffer);
    } else if (mode == "tikflip") {
      TikflipStep(step, buffer);
    } else {
      TiktopStep(step, buffer);
    }
  }
  if (mode == "tiktop") WriteBulletin(argv[3]);
  return 0;
}
