// A board that takes uploads while the programs rewrite its list: a writer process appends upload
// lines to FILES.BBS at random moments during runs of tiklog and tikflip on 2,000-line lists,
// some in one write, some in two writes with a pause between them, some holding the list open
// for a while between the two. Every line written must be in the final list exactly once and
// whole, and every download counted.
//
// TIK_APPEND_ROUNDS sets how many runs of tiklog are made (2 by default; tikflip makes six times
// as many, being quicker).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include "tests/e2e_child.h"

namespace tik::e2e {
namespace {

constexpr char kArea[] = "c/FILES/A";
constexpr int kEntries = 2000;

std::string EntryName(int entry) {
  char name[16];
  std::snprintf(name, sizeof name, "F%04d.ZIP", entry);
  return name;
}

std::string UploadName(int upload) {
  char name[16];
  std::snprintf(name, sizeof name, "UP%04d.ZIP", upload);
  return name;
}

// 2,000 entries, each downloaded `entry % 50` times before, in the start form or the end form.
std::string List(bool start_form) {
  std::string list = " Files of area A\r\n";
  for (int entry = 0; entry < kEntries; ++entry) {
    std::string name = EntryName(entry);
    name.resize(13, ' ');
    char count[8];
    std::snprintf(count, sizeof count, "%3d", entry % 50);
    const std::string description = "Shareware number " + std::to_string(entry);
    if (start_form) {
      list += name + "<" + count + ">" + description + "\r\n";
    } else {
      std::string line = name + description;
      line.resize(51, ' ');
      list += line + " :" + count + "\r\n";
    }
  }
  return list;
}

void Pause(long microseconds) {
  const timespec pause{microseconds / 1000000, (microseconds % 1000000) * 1000};
  ::nanosleep(&pause, nullptr);
}

// A board node taking uploads in a process of its own: appends upload lines to `list` until
// `stop` is readable, then writes how many it appended to `report`. Each line goes in one write,
// in two writes a moment apart, or in two writes with the list held open for up to 10 ms.
[[noreturn]] void Uploader(const std::string& list, int stop, int report, unsigned seed) {
  std::mt19937 random(seed);
  int uploads = 0;
  char ignored;
  while (::read(stop, &ignored, 1) < 0) {
    const std::string line = UploadName(uploads) + "    Upload number " + std::to_string(uploads) +
                             ", sent in while the run works\r\n";
    const int fd = ::open(list.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) ::_exit(3);
    const int how = static_cast<int>(random() % 3);
    const std::size_t cut = how == 0 ? line.size() : 14;
    if (::write(fd, line.data(), cut) != static_cast<ssize_t>(cut)) ::_exit(4);
    if (how != 0) {
      Pause(how == 1 ? static_cast<long>(random() % 300) : static_cast<long>(random() % 10000));
      if (::write(fd, line.data() + cut, line.size() - cut) !=
          static_cast<ssize_t>(line.size() - cut))
        ::_exit(4);
    }
    ::close(fd);
    ++uploads;
    Pause(static_cast<long>(random() % 4000));
  }
  if (::write(report, &uploads, sizeof uploads) != sizeof uploads) ::_exit(5);
  ::_exit(0);
}

// A memory-backed place for the boards when the machine has one: these runs are about timing,
// and a disk's syncs would only slow them down.
fs::path BoardBase() {
  if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

class BoardAppendsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch_.path().empty()) << "no scratch directory"; }
  const fs::path& root() const { return scratch_.path(); }

  int Rounds() const {
    const char* rounds = std::getenv("TIK_APPEND_ROUNDS");
    return rounds != nullptr ? std::max(1, std::atoi(rounds)) : 2;
  }

  // Runs `command` on a board whose list is `list` while an uploader appends to it; returns the
  // final list, and sets `uploads` to how many lines were appended.
  std::string RunWhileUploading(const std::vector<std::string>& command, const std::string& list,
                                const std::string& log, unsigned seed, int& uploads) {
    const fs::path board = root() / "board";
    fs::remove_all(board);
    WriteFile(board / kArea / "FILES.BBS", list);
    WriteFile(board / "c/MAX/MAX.LOG", log);
    WriteFile(board / "c/MAX/AREAS.CTL", "Area 1\r\n        Download        C:\\FILES\\A\\\r\n");
    int stop[2];
    int report[2];
    EXPECT_EQ(::pipe2(stop, O_CLOEXEC | O_NONBLOCK), 0);
    EXPECT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t uploader = ::fork();
    if (uploader == 0) Uploader((board / kArea / "FILES.BBS").string(), stop[0], report[1], seed);
    ::close(stop[0]);
    ::close(report[1]);
    // Some uploads before the run starts, so that the run may meet a line being written.
    Pause(static_cast<long>(seed % 3000));
    const ChildResult run =
        RunChild(command, Job({"TIK_DRIVE_C=" + (board / "c").string()}, board));
    EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
    EXPECT_EQ(run.errors.find("still open for writing"), std::string::npos) << run.errors;
    EXPECT_EQ(::write(stop[1], "x", 1), 1);
    ::close(stop[1]);
    uploads = -1;
    EXPECT_EQ(::read(report[0], &uploads, sizeof uploads), static_cast<ssize_t>(sizeof uploads));
    ::close(report[0]);
    int status = 0;
    ::waitpid(uploader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return ReadFile(board / kArea / "FILES.BBS");
  }

  // Every upload line is in `list` once, whole, after the entries; returns the list's lines by
  // their first word, for the caller's look at the entries.
  std::map<std::string, std::string> CheckUploads(const std::string& list, int uploads) {
    std::map<std::string, std::string> lines;
    std::map<std::string, int> seen;
    for (std::size_t at = 0; at < list.size();) {
      std::size_t end = list.find("\r\n", at);
      EXPECT_NE(end, std::string::npos) << "the list ends without its line end";
      if (end == std::string::npos) end = list.size();
      const std::string line = list.substr(at, end - at);
      at = end + 2;
      const std::string name = line.substr(0, line.find(' '));
      ++seen[name];
      lines[name] = line;
    }
    for (int upload = 0; upload < uploads; ++upload) {
      const std::string name = UploadName(upload);
      EXPECT_EQ(seen[name], 1) << name;
      EXPECT_NE(lines[name].find("Upload number " + std::to_string(upload) + ", sent in"),
                std::string::npos)
          << lines[name];
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(1 + kEntries + uploads))
        << "nothing else in the list";
    return lines;
  }

 private:
  tik::testing::ScratchDir scratch_{BoardBase()};
};

// tiklog counts 100 downloads of one list, one rewrite each, while the board uploads.
TEST_F(BoardAppendsTest, TiklogKeepsEveryUploadAndCountsEveryDownload) {
  int total = 0;
  for (int round = 0; round < Rounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::mt19937 random(static_cast<unsigned>(round) + 1);
    std::map<int, int> downloads;
    std::string log;
    for (int n = 0; n < 100; ++n) {
      const int entry = static_cast<int>(random() % kEntries);
      ++downloads[entry];
      log += "= 14 Dec 21:05:47 MAX  DL-Z C:\\FILES\\A\\" + EntryName(entry) + "\r\n";
    }
    int uploads = 0;
    const std::string list =
        RunWhileUploading({kTiklog, "--no-state", "C:\\MAX\\MAX.LOG", "0"}, List(true), log,
                          static_cast<unsigned>(round) * 7919u + 11u, uploads);
    const std::map<std::string, std::string> lines = CheckUploads(list, uploads);
    for (int entry = 0; entry < kEntries; ++entry) {
      char count[8];
      std::snprintf(count, sizeof count, "<%3d>", entry % 50 + downloads[entry]);
      auto line = lines.find(EntryName(entry));
      ASSERT_NE(line, lines.end()) << EntryName(entry);
      EXPECT_NE(line->second.find(count), std::string::npos) << line->second;
    }
    total += uploads;
  }
  std::cerr << total << " upload lines appended during the runs\n";
}

// tikflip converts the list, and the upload lines appended meanwhile with it.
TEST_F(BoardAppendsTest, TikflipKeepsEveryUpload) {
  int total = 0;
  for (int round = 0; round < Rounds() * 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int uploads = 0;
    const std::string list =
        RunWhileUploading({kTikflip, "C:\\MAX"}, List(false), "",
                          static_cast<unsigned>(round) * 104729u + 3u, uploads);
    const std::map<std::string, std::string> lines = CheckUploads(list, uploads);
    for (int entry = 0; entry < kEntries; ++entry) {
      char count[8];
      std::snprintf(count, sizeof count, "<%3d>", entry % 50);
      auto line = lines.find(EntryName(entry));
      ASSERT_NE(line, lines.end()) << EntryName(entry);
      EXPECT_NE(line->second.find(count), std::string::npos) << line->second;
    }
    total += uploads;
  }
  std::cerr << total << " upload lines appended during the runs\n";
}

}  // namespace
}  // namespace tik::e2e
