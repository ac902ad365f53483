// Runs a built program as a child process, as the sysop's shell or scheduler would: in its own
// working directory, with the drive mapping in its environment (added to the test's or as the
// whole of it), optionally under a file size or memory limit or as an ordinary user, with its
// console collected from standard output and, when asked, its standard error apart.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace tik::testing {

struct ChildOptions {
  std::string cwd;               // working directory; empty to keep the test's
  std::vector<std::string> env;  // "NAME=value" entries added to the test's environment
  // The environment is `env` alone, as a scheduler's job has it; only the sanitizers' option
  // variables of the test are passed on, so that a sanitizer build reports the same way.
  bool only_env = false;
  bool capture_errors = false;     // collect standard error apart; else it goes to the test's
  long long file_size_limit = -1;  // RLIMIT_FSIZE in bytes; -1 for none
  long long memory_limit = -1;     // RLIMIT_AS in bytes; -1 for none
  int uid = -1;                    // run as this user and group (the test must be root); -1 to keep
};

class ChildProcess {
 public:
  // Starts `argv[0]` with `argv`. SIGXFSZ, SIGINT, SIGTERM and SIGHUP reach the program with
  // their default actions, so that whatever it does with them is its own doing.
  ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
    std::vector<std::string> env_strings;
    if (options.only_env) {
      for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name))
          env_strings.push_back(std::string(name) + "=" + value);
      }
    } else {
      for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
    }
    env_strings.insert(env_strings.end(), options.env.begin(), options.env.end());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env_strings) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int fds[2];
    int err_fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    if (options.capture_errors && ::pipe2(err_fds, O_CLOEXEC) != 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      if (err_fds[1] >= 0) ::dup2(err_fds[1], STDERR_FILENO);
      for (int sig : {SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(sig, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
      if (options.file_size_limit >= 0) {
        rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                     static_cast<rlim_t>(options.file_size_limit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      }
      if (options.memory_limit >= 0) {
        rlimit limit{static_cast<rlim_t>(options.memory_limit),
                     static_cast<rlim_t>(options.memory_limit)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
      }
      if (options.uid >= 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(options.uid)) != 0 ||
            ::setuid(static_cast<uid_t>(options.uid)) != 0)
          ::_exit(126);
      }
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    out_fd_ = fds[0];
    if (err_fds[1] >= 0) {
      ::close(err_fds[1]);
      err_fd_ = err_fds[0];
    }
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  ~ChildProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (out_fd_ >= 0) ::close(out_fd_);
    if (err_fd_ >= 0) ::close(err_fd_);
  }

  bool started() const { return pid_ > 0; }

  // Collects the console (and standard error, when captured) until `deadline` or until the
  // program has closed them; false once closed. Both are drained together, so a program that
  // fills one never waits on the other.
  bool ReadUntil(std::chrono::steady_clock::time_point deadline) {
    int* fds[2] = {&out_fd_, &err_fd_};
    std::string* sinks[2] = {&output_, &errors_};
    while (out_fd_ >= 0 || err_fd_ >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
      const int timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
      const int ready = ::poll(p, 2, timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return true;
      for (int i = 0; i < 2; ++i) {
        if (p[i].fd < 0 || p[i].revents == 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          ::close(*fds[i]);
          *fds[i] = -1;
        } else {
          sinks[i]->append(buffer, static_cast<std::size_t>(n));
        }
      }
    }
    return false;
  }

  // Collects the console until it holds `lines` whole lines, the program closes it, or `limit`
  // has passed.
  void WaitForLines(std::size_t lines, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (CountLines() < lines && std::chrono::steady_clock::now() < end) {
      if (!ReadUntil(
              std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(5))))
        return;
    }
  }

  void Signal(int sig) {
    if (pid_ > 0 && !exited_) ::kill(pid_, sig);
  }

  // Whether the program ends within `limit` without anything more of its output read: a program
  // blocked on a console nobody reads stays blocked here.
  bool EndsWithoutReading(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && !exited_) {
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        exited_ = true;
        break;
      }
      if (std::chrono::steady_clock::now() >= end) return false;
      ::usleep(10'000);
    }
    return exited_;
  }

  // Collects the console to its end and waits for the program: its exit code, or 128 plus the
  // number of the signal that ended it.
  int Wait() {
    // A program that never started has no exit code of its own.
    if (pid_ <= 0) return -1;
    while (ReadUntil(std::chrono::steady_clock::now() + std::chrono::seconds(1))) {
    }
    if (!exited_ && pid_ > 0) {
      while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      exited_ = true;
    }
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return -1;
  }

  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }

 private:
  std::size_t CountLines() const {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = output_.find("\r\n", at)) != std::string::npos; at += 2) ++n;
    return n;
  }

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string output_;
  std::string errors_;
  bool exited_ = false;
  int status_ = 0;
};

struct ChildResult {
  int exit_code = -1;  // the exit code; 128 + the signal number when a signal ended it
  std::string output;  // standard output: the console
  std::string errors;  // standard error, when captured
};

inline ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  ChildProcess child(argv, options);
  ChildResult result;
  result.exit_code = child.Wait();
  result.output = child.output();
  result.errors = child.errors();
  return result;
}

// The console's lines, without their CR LF.
inline std::vector<std::string> ConsoleLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

}  // namespace tik::testing
