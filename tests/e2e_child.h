// Runs the built programs as a board's nightly job runs them: a child process with its own
// environment (the drive table) and current directory, its console captured byte for byte. Also
// scratch boards on the real disk, and whole-tree comparisons of what a run left behind.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"

namespace tik::e2e {

namespace fs = std::filesystem;

inline constexpr char kTiklog[] = TIKLOG_BIN;
inline constexpr char kTikflip[] = TIKFLIP_BIN;

// Console lines as the programs write them: each ended by CR LF.
inline std::string Crlf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

inline const std::string kTiklogBanner =
    Crlf({"TIKLOG  version 4.40   by Quarrendel              15 September 1990",
          "Send comments, questions, or un-mitigated praise to Quarrendel at Fidonet 9:999/999"});
inline const std::string kTikflipBanner =
    Crlf({"TIKFLIP  version 1.10   by Quarrendel              15 September 1990",
          "Send comments, questions, or un-mitigated praise to Quarrendel at Fidonet 9:999/999"});

struct ChildRun {
  int exit_code = -1;   // the exit code; 128 + the signal number when a signal ended it
  std::string console;  // standard output
  std::string errors;   // standard error
};

// Runs `program` with `args` in `cwd`, with exactly `env` ("NAME=value") as its environment
// (plus the sanitizers' option variables of this process, so a sanitizer build reports the same
// way in the child).
inline ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                         std::vector<std::string> env, const fs::path& cwd) {
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& var : env) envp.push_back(const_cast<char*>(var.c_str()));
  envp.push_back(nullptr);
  const std::string dir = cwd.string();

  int out[2], err[2];
  ChildRun run;
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return run;
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  // Both pipes are drained together, so a child that fills one never waits on the other.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.console, &run.errors};
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "could not run " << program;
    return run;
  }
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<long>(bytes.size()));
}

// Every regular file below `root`, by its path relative to `root`, with its bytes.
using Tree = std::map<std::string, std::string>;

inline Tree ReadTree(const fs::path& root) {
  Tree tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      tree[fs::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
    }
  }
  return tree;
}

// Compares two trees file by file and names every file that is missing, extra or different.
inline ::testing::AssertionResult SameTree(const Tree& actual, const Tree& expected) {
  std::ostringstream faults;
  for (const auto& [name, bytes] : expected) {
    auto found = actual.find(name);
    if (found == actual.end()) {
      faults << "\n  missing: " << name;
    } else if (found->second != bytes) {
      faults << "\n  differs: " << name << "\n    expected: " << ::testing::PrintToString(bytes)
             << "\n    actual:   " << ::testing::PrintToString(found->second);
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.count(name)) faults << "\n  extra:   " << name;
  }
  if (faults.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "trees differ:" << faults.str();
}

// A scratch directory on the real disk, removed with everything in it at the end of the test.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tik-e2e.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  const fs::path& root() const { return root_; }
  // The "NAME=value" that maps drive `letter` to `dir` below the scratch directory.
  std::string Drive(char letter, const std::string& dir) const {
    return std::string("TIK_DRIVE_") + letter + "=" + (root_ / dir).string();
  }

 private:
  fs::path root_;
};

}  // namespace tik::e2e
