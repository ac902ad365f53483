// Every file operation of a realistic run fails in turn, with each error that kind of operation
// can meet and with out of memory. After each such run every FILES.BBS must stand whole, as it was
// before its rewrite or fully rewritten; the console must end with what failed; nothing but the
// lists and their FILES.BAK may have changed; and no file may be left open nor directory locked.
//
// The power goes at every operation of the same runs, too: whatever of the disk's changes had
// not been put on it is lost, and every FILES.BBS must still be whole; the next run then works
// as it would on a disk without the temporary lists left behind, and removes them.
//
// What a run should leave is derived from clean runs of the same board: the run with the input
// cut after line i gives every list as it stands after line i's rewrite, and the run without
// line i gives what passing that line over leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "common/dos/dos_files.h"
#include "common/run/console.h"
#include "tests/fake_console.h"
#include "tests/fake_dos_files.h"
#include "tikflip/tikflip.h"
#include "tiklog/tiklog.h"

namespace tik {
namespace {

using testing::DosOp;
using testing::FakeDosFiles;
using Disk = std::map<std::string, std::string>;

enum class Program { kTiklog, kTikflip };

struct Scenario {
  std::string name;
  Program program;
  std::vector<std::string> params;
  std::string input_name;          // the log or AREAS.CTL
  std::vector<std::string> input;  // its lines
  std::vector<std::string> directories;
  Disk files;  // DOS name -> content
};

struct Outcome {
  int exit_code = 0;
  std::vector<std::string> console;
  Disk disk;          // every file but the input, by the fake's normal name
  std::string input;  // the input file afterwards
  std::vector<std::string> calls;
  std::vector<DosOp> ops;
  int open_files = 0;
  int locks = 0;
  std::vector<FakeDosFiles::Image> power_cut;  // what a power cut would have left
};

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> ConsoleLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// How a run is disturbed: operation `fail_at` failing with `code` (out of memory for
// `kHeapOverflow`), the console failing from line `console_fails_from` on, or pictures of a
// power cut taken right before operation `cut_before`.
struct Disturbance {
  int fail_at = 0;
  int code = kOk;
  int console_fails_from = 0;
  int cut_before = 0;
};

// Runs the scenario on `input`, on a fresh disk or on `image`.
Outcome Run(const Scenario& s, const std::vector<std::string>& input, const Disturbance& d = {},
            const FakeDosFiles::Image* image = nullptr) {
  FakeDosFiles files;
  if (image != nullptr) {
    files.Load(*image);
  } else {
    for (const std::string& dir : s.directories) files.AddDirectory(dir);
    for (const auto& [name, content] : s.files) files.AddFile(name, content);
    files.AddFile(s.input_name, CrLf(input));
  }
  if (d.fail_at > 0) files.FailOperation(d.fail_at, d.code);
  if (d.cut_before > 0) files.CutPowerBefore(d.cut_before);
  // A console redirected to a file fails from some line on once the disk is full.
  testing::FailingConsole console = testing::FailingConsole::FromLine(d.console_fails_from);
  Outcome out;
  out.exit_code = s.program == Program::kTiklog ? tiklog::RunTiklog(s.params, files, console)
                                                : tikflip::RunTikflip(s.params, files, console);
  out.console = ConsoleLines(console.text());
  out.disk = files.Snapshot();
  const std::string input_key = FakeDosFiles::Normal(s.input_name);
  out.input = out.disk[input_key];
  out.disk.erase(input_key);
  out.calls = files.calls();
  for (int n = 1; n <= files.operation_count(); ++n) out.ops.push_back(files.operation(n));
  out.open_files = files.open_count();
  out.locks = files.lock_count();
  out.power_cut = files.power_cut_images();
  return out;
}

// The errors each kind of operation can meet on a DOS disk, and out of memory.
std::vector<int> ErrorsOf(DosOp op) {
  switch (op) {
    case DosOp::kOpenRead:
      return {kFileNotFound, kTooManyOpenFiles, kAccessDenied, kHeapOverflow};
    case DosOp::kCreate:
      return {kPathNotFound, kTooManyOpenFiles, kAccessDenied, kHeapOverflow};
    case DosOp::kCreateTemporary:
      return {kPathNotFound, kTooManyOpenFiles, kAccessDenied, kWriteError, kHeapOverflow};
    case DosOp::kRead:
      return {kAccessDenied, kReadError, kHeapOverflow};
    case DosOp::kWrite:
    case DosOp::kSync:
    case DosOp::kClose:
    case DosOp::kSyncDirectory:
      return {kFileNotFound, kAccessDenied, kWriteError, kHeapOverflow};
    case DosOp::kErase:
    case DosOp::kRemove:
    case DosOp::kReplace:
      return {kFileNotFound, kAccessDenied, kHeapOverflow};
    // A file system without hard links, or one that refuses this one.
    case DosOp::kLink:
      return {kInvalidFunction, kAccessDenied, kHeapOverflow};
    // A failing existence check can only answer "no such entry"; a lock, that there is no such
    // directory (another run's lock is waited for).
    case DosOp::kExists:
      return {kFileNotFound, kHeapOverflow};
    case DosOp::kLock:
      return {kPathNotFound, kHeapOverflow};
    // Letting go of a lock cannot fail.
    case DosOp::kUnlock:
      return {};
  }
  return {};
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
bool IsList(const std::string& name) {
  return EndsWith(name, "FILES.BBS");
}
bool IsBackup(const std::string& name) {
  return EndsWith(name, "FILES.BAK");
}
bool IsTemporary(const std::string& name) {
  return FakeDosFiles::IsTemporary(name);
}
// The directory part of a list or backup name, "C:\MAX\FILE\UTIL\" for
// "C:\MAX\FILE\UTIL\FILES.BBS".
std::string DirOf(const std::string& name) {
  return name.substr(0, name.size() - 9);
}
// What an operation was called on: "C:\X\FILES.BAK" of "create C:\X\FILES.BAK".
std::string Operand(const std::string& call) {
  return call.substr(call.find(' ') + 1);
}

std::optional<std::string> Get(const Disk& disk, const std::string& name) {
  auto found = disk.find(name);
  if (found == disk.end()) return std::nullopt;
  return found->second;
}

std::string Show(const std::optional<std::string>& file) {
  if (!file) return "(none)";
  return std::to_string(file->size()) + " bytes";
}

// The problems found in one case; the campaign reports the first few cases that have any.
class Problems {
 public:
  void Expect(bool ok, const std::string& what) {
    if (!ok) list_.push_back(what);
  }
  bool empty() const { return list_.empty(); }
  std::string Text() const {
    std::string text;
    for (const std::string& p : list_) text += "\n    " + p;
    return text;
  }

 private:
  std::vector<std::string> list_;
};

class Campaign {
 public:
  explicit Campaign(const Scenario& s) : s_(s) {
    clean_ = Run(s, s.input);
    const std::size_t n = s.input.size();
    for (std::size_t i = 0; i <= n; ++i)
      cut_.push_back(Run(s, {s.input.begin(), s.input.begin() + static_cast<long>(i)}));
    skip_.push_back({});
    for (std::size_t i = 1; i <= n; ++i) {
      std::vector<std::string> without = s.input;
      without.erase(without.begin() + static_cast<long>(i - 1));
      skip_.push_back(Run(s, without));
    }
    // Operations 1 and 2 open and read the input; each line's work follows; the last two read
    // the input's end and close it. Line i's operations end at `last_op_[i]`.
    last_op_.push_back(2);
    for (std::size_t i = 1; i <= n; ++i)
      last_op_.push_back(static_cast<int>(cut_[i].calls.size()) - 2);
  }

  // Whether the clean runs behave as the derivation needs; false with a message otherwise.
  ::testing::AssertionResult CleanRunsAgree() const {
    if (clean_.exit_code != 0) return ::testing::AssertionFailure() << "clean run failed";
    if (last_op_.back() != operations() - 2)
      return ::testing::AssertionFailure() << "the input is not read in one piece";
    for (std::size_t i = 0; i < cut_.size(); ++i) {
      const auto& calls = cut_[i].calls;
      const std::size_t shared = static_cast<std::size_t>(last_op_[i]);
      if (!std::equal(calls.begin(), calls.begin() + static_cast<long>(shared),
                      clean_.calls.begin()))
        return ::testing::AssertionFailure() << "run cut after line " << i << " differs";
    }
    return ::testing::AssertionSuccess();
  }

  int operations() const { return static_cast<int>(clean_.calls.size()); }
  int console_lines() const { return static_cast<int>(clean_.console.size()); }

  // Runs the scenario with the console failing from its line `n` on, and checks what it left:
  // the error stop's number as the exit code, the lines before as the clean run printed them.
  Problems CheckConsoleFailure(int n) const {
    const Outcome got = Run(s_, s_.input, {.console_fails_from = n});
    Problems p;
    p.Expect(got.input == CrLf(s_.input), "the input file changed");
    p.Expect(got.open_files == 0, std::to_string(got.open_files) + " file(s) left open");
    p.Expect(got.locks == 0, std::to_string(got.locks) + " directory lock(s) still held");
    p.Expect(got.exit_code == kWriteError,
             "exit code " + std::to_string(got.exit_code) + ", not 101");
    p.Expect(std::vector<std::string>(clean_.console.begin(), clean_.console.begin() + n - 1) ==
                 got.console,
             "console differs from the clean run's first lines");
    int line = 0;
    while (line <= InputLines() &&
           static_cast<int>(cut_[static_cast<std::size_t>(line)].console.size()) < n)
      ++line;
    CheckDisk(got, line, std::nullopt, p);
    return p;
  }
  // Cuts the power right before operation `k` and checks every disk that can leave: every list
  // whole, as before its rewrite or rewritten (and then, for the converter, its old list kept as
  // FILES.BAK), nothing else of the board touched. The next run on such a disk must do what it
  // does on the same disk without the temporary lists left there, and remove them.
  Problems CheckPowerCut(int k) const {
    const Outcome got = Run(s_, s_.input, {.cut_before = k});
    Problems p;
    p.Expect(!got.power_cut.empty(), "the run never reached the operation");
    const int line = LineOf(k);
    const Disk& before = cut_[static_cast<std::size_t>(std::max(line - 1, 0))].disk;
    const Disk& after = cut_[static_cast<std::size_t>(std::min(line, InputLines()))].disk;
    const std::string input_key = FakeDosFiles::Normal(s_.input_name);
    for (std::size_t kept = 0; kept < got.power_cut.size(); ++kept) {
      const FakeDosFiles::Image& image = got.power_cut[kept];
      const std::string with = " (" + std::to_string(kept) + " changes of entries kept)";
      Disk disk = image.files;
      p.Expect(disk[input_key] == CrLf(s_.input), "the input file changed" + with);
      disk.erase(input_key);
      Disk all = disk;
      all.insert(before.begin(), before.end());
      all.insert(after.begin(), after.end());
      for (const auto& [name, unused] : all) {
        const auto now = Get(disk, name);
        const auto old = Get(before, name);
        const auto done = Get(after, name);
        if (IsList(name)) {
          p.Expect(now == old || now == done, name + " is " + Show(now) + ", neither as before (" +
                                                  Show(old) + ") nor rewritten (" + Show(done) +
                                                  ")" + with);
          if (s_.program == Program::kTikflip && now != old) {
            p.Expect(Get(disk, DirOf(name) + "FILES.BAK") == old,
                     name + " changed before FILES.BAK held the old list" + with);
          }
        } else if (!IsBackup(name) && !IsTemporary(name)) {
          p.Expect(now == old && now == done,
                   name + " was touched: " + Show(now) + ", expected " + Show(old) + with);
        }
      }
    }
    // The next run on the disk with all and with none of those changes.
    for (std::size_t kept : {std::size_t{0}, got.power_cut.size() - 1}) {
      if (kept >= got.power_cut.size() ||
          (kept > 0 && got.power_cut[kept].files == got.power_cut[0].files))
        continue;
      FakeDosFiles::Image plain = got.power_cut[kept];
      std::erase_if(plain.files, [](const auto& entry) { return IsTemporary(entry.first); });
      const Outcome next = Run(s_, s_.input, {}, &got.power_cut[kept]);
      const Outcome want = Run(s_, s_.input, {}, &plain);
      const std::string with = " (" + std::to_string(kept) + " changes of entries kept)";
      p.Expect(want.exit_code == 0 && next.exit_code == 0,
               "the next run ends with " + std::to_string(next.exit_code) + with);
      p.Expect(next.console == want.console, "the next run's console differs" + with);
      p.Expect(next.disk == want.disk, "the next run leaves another disk" + with);
    }
    return p;
  }

  DosOp operation(int k) const { return clean_.ops[static_cast<std::size_t>(k - 1)]; }
  const std::string& call(int k) const { return clean_.calls[static_cast<std::size_t>(k - 1)]; }

  // Runs the scenario with operation `k` failing with `code` and checks what it left.
  Problems Check(int k, int code) const {
    const Outcome got = Run(s_, s_.input, {.fail_at = k, .code = code});
    Problems p;
    p.Expect(got.input == CrLf(s_.input), "the input file changed");
    p.Expect(got.open_files == 0, std::to_string(got.open_files) + " file(s) left open");
    p.Expect(got.locks == 0, std::to_string(got.locks) + " directory lock(s) still held");

    // Out of memory is an error stop wherever it strikes.
    if (code == kHeapOverflow) {
      CheckErrorStop(got, k, LineOf(k), code, p);
      return p;
    }
    if (k == 1) {
      // Opening the input file is tested by the program: message, usage text, exit code 6.
      const std::string message = s_.program == Program::kTiklog
                                      ? "Unable to locate logfile - " + s_.input_name
                                      : "Unable to locate AreaFile - " + s_.input_name;
      p.Expect(got.exit_code == 6, "exit code " + std::to_string(got.exit_code) + ", not 6");
      p.Expect(got.console.size() > 2 && got.console[2] == message, "no '" + message + "' line");
      p.Expect(got.disk == cut_[0].disk, "files changed");
      return p;
    }

    const int line = LineOf(k);
    const DosOp op = operation(k);
    const std::string operand = Operand(call(k));
    if (s_.program == Program::kTiklog && line >= 1 && line <= InputLines()) {
      // The test file proving the directory, and the old list's open, are tested by the program.
      if (op == DosOp::kCreate && IsBackup(operand)) {
        CheckPassedOver(got, line, "Directory path " + DirOf(operand) + " does not exist", p);
        return p;
      }
      if (op == DosOp::kOpenRead && IsList(operand)) {
        const std::string message = "FILES.BBS not found on path " + DirOf(operand) + " - " +
                                    LoggedName(line, DirOf(operand)) + " bypassed.";
        CheckPassedOver(got, line, message, p);
        return p;
      }
    }
    // A directory that cannot be locked is one that does not exist.
    if (op == DosOp::kLock) {
      CheckPassedOver(got, line, "Directory path " + DirOf(operand) + " does not exist", p);
      return p;
    }
    // Without hard links, FILES.BAK is a copy where it must stay, and nothing where it goes.
    if (op == DosOp::kLink && code == kInvalidFunction) {
      p.Expect(got.exit_code == 0 && got.console == clean_.console && got.disk == clean_.disk,
               "differs from the clean run");
      return p;
    }
    if (op == DosOp::kExists) {
      if (IsList(operand)) {
        CheckPassedOver(got, line, "Directory path " + DirOf(operand) + " does not exist", p);
        return p;
      }
      // FILES.BAK reported missing: an old one is not erased, and the link onto it is refused.
      if (!Get(cut_[static_cast<std::size_t>(line - 1)].disk, operand)) {
        p.Expect(got.exit_code == 0 && got.console == clean_.console && got.disk == clean_.disk,
                 "differs from the clean run although no FILES.BAK stood there");
        return p;
      }
      CheckErrorStop(got, k, line, kAccessDenied, p);
      return p;
    }
    CheckErrorStop(got, k, line, code, p);
    return p;
  }

 private:
  int InputLines() const { return static_cast<int>(s_.input.size()); }

  // The input line whose work operation `k` belongs to: 0 before the first line's work,
  // InputLines() + 1 after the last.
  int LineOf(int k) const {
    int line = 0;
    while (line <= InputLines() && last_op_[static_cast<std::size_t>(line)] < k) ++line;
    return line;
  }

  // The file name the clean run printed for log line `line` in directory `dir`.
  std::string LoggedName(int line, const std::string& dir) const {
    const std::string& printed =
        clean_.console[cut_[static_cast<std::size_t>(line - 1)].console.size()];
    static const std::regex searching("^Searching for (.*) in (.*)FILES\\.BBS$");
    static const std::regex missing("^FILES\\.BBS not found on path (.*) - (.*) bypassed\\.$");
    std::smatch m;
    if (std::regex_match(printed, m, searching) && m[2] == dir) return m[1];
    if (std::regex_match(printed, m, missing) && m[1] == dir) return m[2];
    return "?" + printed;
  }

  // Line `line` passed over with `message`; the rest of the run as if the line were not there.
  void CheckPassedOver(const Outcome& got, int line, const std::string& message,
                       Problems& p) const {
    const Outcome& without = skip_[static_cast<std::size_t>(line)];
    const std::size_t at = cut_[static_cast<std::size_t>(line - 1)].console.size();
    std::vector<std::string> console(without.console.begin(),
                                     without.console.begin() + static_cast<long>(at));
    console.push_back(message);
    console.insert(console.end(), without.console.begin() + static_cast<long>(at),
                   without.console.end());
    p.Expect(got.exit_code == 0, "exit code " + std::to_string(got.exit_code) + ", not 0");
    p.Expect(got.console == console, "console differs; expected '" + message + "' in place");
    Disk all = got.disk;
    all.insert(without.disk.begin(), without.disk.end());
    for (const auto& [name, unused] : all) {
      const auto now = Get(got.disk, name);
      const auto want = Get(without.disk, name);
      // The test file may already have taken an old FILES.BAK away.
      const bool ok = now == want || (IsBackup(name) && !now);
      p.Expect(ok, name + " is " + Show(now) + ", expected " + Show(want));
    }
  }

  void CheckErrorStop(const Outcome& got, int k, int line, int code, Problems& p) const {
    p.Expect(got.exit_code == code,
             "exit code " + std::to_string(got.exit_code) + ", not " + std::to_string(code));
    char want[80];
    std::snprintf(want, sizeof want, "^Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\\.$", code);
    const bool stop_line =
        !got.console.empty() && std::regex_match(got.console.back(), std::regex(want));
    p.Expect(stop_line, "last line is not the error stop's: '" +
                            (got.console.empty() ? std::string() : got.console.back()) + "'");
    // Everything before the error stop is what the clean run printed up to there.
    const std::size_t printed = got.console.empty() ? 0 : got.console.size() - 1;
    const std::size_t before_line =
        cut_[static_cast<std::size_t>(std::max(line - 1, 0))].console.size();
    p.Expect(printed >= std::min(before_line, clean_.console.size()) &&
                 printed <= clean_.console.size() &&
                 std::equal(got.console.begin(), got.console.begin() + static_cast<long>(printed),
                            clean_.console.begin()),
             "console before the error stop differs from the clean run's");
    CheckDisk(got, line, k, p);
  }

  // The disk after a stop in line `line`'s work: every list as before that line or as after it,
  // and nothing but the lists and their FILES.BAK changed. When operation `k` failed, a list left
  // as it was has no FILES.BAK of this run beside it, and a replaced one has its old list there;
  // a failing console leaves open which of the two it was.
  void CheckDisk(const Outcome& got, int line, std::optional<int> k, Problems& p) const {
    const Disk& before = cut_[static_cast<std::size_t>(std::max(line - 1, 0))].disk;
    const Disk& after = cut_[static_cast<std::size_t>(std::min(line, InputLines()))].disk;
    // The directory this line's work is in, and whether its list had been replaced yet.
    std::string dir;
    std::optional<bool> replaced;
    if (line >= 1 && line <= InputLines()) {
      const int first = last_op_[static_cast<std::size_t>(line - 1)] + 1;
      dir = DirOf(Operand(call(first)));
      if (k) replaced = false;
      for (int j = first; k && j < *k; ++j)
        if (operation(j) == DosOp::kReplace && EndsWith(Operand(call(j)), " " + dir + "FILES.BBS"))
          replaced = true;
    }
    Disk all = got.disk;
    all.insert(before.begin(), before.end());
    all.insert(after.begin(), after.end());
    for (const auto& [name, unused] : all) {
      const auto now = Get(got.disk, name);
      const auto old = Get(before, name);
      const auto done = Get(after, name);
      if (IsList(name)) {
        p.Expect(now == old || now == done, name + " is " + Show(now) + ", neither as before (" +
                                                Show(old) + ") nor rewritten (" + Show(done) + ")");
      } else if (IsBackup(name) && DirOf(name) == dir) {
        const auto list = Get(got.disk, dir + "FILES.BBS");
        const auto old_list = Get(before, dir + "FILES.BBS");
        // Put back, with no backup beside it; or rewritten, the backup holding the old list.
        const bool restored = list == old_list && !now;
        const bool kept = list == Get(after, dir + "FILES.BBS") && now == old_list;
        // Only the test file, or the erase of an old backup, can have happened.
        const bool not_yet = list == old_list && (now == old || !now || now->empty());
        if (!replaced) {
          p.Expect(restored || kept || not_yet,
                   name + " is " + Show(now) + " beside a list of " + Show(list));
        } else if (*replaced) {
          p.Expect(kept, name + " is " + Show(now) + " beside a list of " + Show(list) +
                             " after a failure past the replacement");
        } else {
          p.Expect(restored || not_yet, name + " is " + Show(now) + " beside a list of " +
                                            Show(list) + " after a failure before the replacement");
        }
      } else {
        p.Expect(now == old && now == done,
                 name + " was touched: " + Show(now) + ", expected " + Show(old));
      }
    }
  }

  const Scenario& s_;
  Outcome clean_;
  std::vector<Outcome> cut_;   // cut_[i]: the run with the input cut after line i
  std::vector<Outcome> skip_;  // skip_[i]: the run without line i
  std::vector<int> last_op_;
};

// ---- The boards -------------------------------------------------------------------------------

std::string Pad(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string Count3(int count) {
  char places[16];
  std::snprintf(places, sizeof places, "%3d", count);
  return places;
}

// "NAME.EXT     <  7>Description"
std::string StartForm(const std::string& name, int count, const std::string& description) {
  return Pad(name, 13) + "<" + Count3(count) + ">" + description;
}

// "NAME.EXT     Description ... :  7" with the field's blank at `column`.
std::string EndForm(const std::string& name, const std::string& description, int count,
                    std::size_t column = 60) {
  return Pad(Pad(name, 13) + description, column - 1) + " :" + Count3(count);
}

// A new-uploads list past 64 KiB, so a rewrite takes several reads and writes; `entry` makes each
// file entry, and the names the logs download stand in its middle and at its very end.
std::string LongList(const std::function<std::string(const std::string&, int, int)>& entry) {
  std::vector<std::string> lines = {
      "-------------------------- New uploads --------------------------", ""};
  for (int i = 0; i < 1100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "U%05d.ZIP", i);
    if (i == 550) lines.push_back(entry("FDN203.ARJ", 12, i));
    lines.push_back(entry(name, i % 40, i));
    if (i % 25 == 0)
      lines.push_back("                               | continued: requires 640K and DOS 3.3");
  }
  lines.push_back(entry("ZZTOP99.ZIP", 998, 0));
  return CrLf(lines);
}

Scenario TiklogStartForm() {
  Scenario s;
  s.name = "TiklogStartForm";
  s.program = Program::kTiklog;
  s.params = {"C:\\MAX\\LOG\\MAX.LOG", "0"};
  s.input_name = "C:\\MAX\\LOG\\MAX.LOG";
  s.input = {
      "+ 14 Dec 21:00:01 MAX  Begin, v3.01 (task=1)",
      "= 14 Dec 21:03:05 MAX  Display C:\\MAX\\FILE\\UTIL\\README.1ST",
      "= 14 Dec 21:05:47 MAX  DL-Z C:\\MAX\\FILE\\UTIL\\PKZ204G.EXE",
      "+ 14 Dec 21:05:48 MAX  +CPS: 1650 (52736 bytes) Efficiency: 68%",
      "= 14 Dec 21:10:02 MAX  UL-Z C:\\MAX\\FILE\\NEWUP\\NEWGAME.ZIP",
      "= 14 Dec 21:41:53 MAX  DL-D c:\\max\\file\\newup\\FDN203.ARJ",
      "= 14 Dec 21:52:40 MAX  DL-1 C:\\MAX\\FILE\\GONE\\FV153.ZIP",
      "= 14 Dec 21:55:00 MAX  DL-Z C:\\MAX\\FILE\\DOCS\\MANUAL.TXT",
      "+ 15 Dec 03:25:31 BINK Sent-Z/32 C:\\MAX\\FILE\\UTIL\\PKZ204G.EXE",
      "+ 15 Dec 05:21:09 BINK Sent-X: C:\\BINK\\OUTBOUND\\2C4E0A11.PKT",
      "= 15 Dec 08:00:00 MAX  DL-Z C:\\MAX\\FILE\\GAMES\\DOOM1.ZIP",
      "= 15 Dec 08:05:00 MAX  DL-Z C:\\MAX\\FILE\\NEWUP\\FDN203.ARJ",
      "= 15 Dec 08:10:00 MAX  DL-Z C:\\MAX\\FILE\\NEWUP\\ZZTOP99.ZIP",
      "! 15 Dec 08:11:00 MAX  Can't open \"R:\\DOS\\UTIL\\4DOS50.ZIP\" (2)",
      "= 15 Dec 08:12:00 MAX  DL-Z C:\\MAX\\FILE\\UTIL\\NOTLISTED.ZIP",
  };
  s.directories = {"C:\\MAX",
                   "C:\\MAX\\LOG",
                   "C:\\MAX\\FILE",
                   "C:\\MAX\\FILE\\UTIL",
                   "C:\\MAX\\FILE\\NEWUP",
                   "C:\\MAX\\FILE\\GAMES",
                   "C:\\MAX\\FILE\\DOCS",
                   "C:\\BINK",
                   "C:\\BINK\\OUTBOUND"};
  s.files["C:\\MAX\\FILE\\UTIL\\FILES.BBS"] = CrLf({
      " Utilities",
      StartForm("PKZ204G.EXE", 41, "PKWare compression utility, version 2.04g"),
      StartForm("README.1ST", 0, "Read this first"),
      Pad("FV153.ZIP", 13) + "File viewer for archives",
      "                               | views ZIP, ARC, LZH and ARJ",
      "PKZ204G.EXE.OLD  previous release, kept for a while",
  });
  s.files["C:\\MAX\\FILE\\UTIL\\PKZ204G.EXE"] = std::string("MZ\x90\0\x03", 5) + "binary";
  s.files["C:\\MAX\\FILE\\NEWUP\\FILES.BBS"] = LongList([](const std::string& name, int count,
                                                           int i) {
    return StartForm(name, count, "Upload number " + std::to_string(i) + ", a new file for you");
  });
  s.files["C:\\MAX\\FILE\\GAMES\\FILES.BBS"] =
      CrLf({
          StartForm("DOOM1.ZIP", 999, "Doom shareware episode"),
          StartForm("WOLF3D.ZIP", 17, "Wolfenstein 3-D"),
      }) +
      "\x1a";
  // An older list kept by the converter: the download counter takes FILES.BAK as its own.
  s.files["C:\\MAX\\FILE\\GAMES\\FILES.BAK"] = CrLf({
      EndForm("DOOM1.ZIP", "Doom shareware episode", 12),
  });
  s.files["C:\\MAX\\FILE\\DOCS\\MANUAL.TXT"] = "The manual.\r\n";
  s.files["C:\\BINK\\OUTBOUND\\2C4E0A11.PKT"] = std::string("\x02\x00\x1f\x00", 4);
  return s;
}

Scenario TiklogEndForm() {
  Scenario s;
  s.name = "TiklogEndForm";
  s.program = Program::kTiklog;
  s.params = {"D:\\OPUS\\OPUS.LOG", "60", "/D"};
  s.input_name = "D:\\OPUS\\OPUS.LOG";
  s.input = {
      "= 02 Mar 19:14:22 OPUS Display D:\\OPUS\\FILES\\TEXT\\BBSLIST.TXT",
      "= 02 Mar 19:15:40 OPUS DL-Z D:\\OPUS\\FILES\\TEXT\\BBSLIST.TXT",
      "= 02 Mar 19:20:03 OPUS DL-X D:\\OPUS\\FILES\\UPLOAD\\ZZTOP99.ZIP",
      "= 02 Mar 19:31:17 OPUS DL-Z D:\\OPUS\\FILES\\UTIL\\LHA213.EXE",
      "= 02 Mar 19:31:18 OPUS DL-Z D:\\OPUS\\FILES\\UTIL\\LHA213.EXE",
      "= 02 Mar 19:40:00 OPUS DL-Z D:\\OPUS\\FILES\\UPLOAD\\FDN203.ARJ",
      "= 02 Mar 19:45:00 OPUS DL-Z D:\\OPUS\\FILES\\CDROM\\DISC1.ZIP",
  };
  s.directories = {"D:\\OPUS", "D:\\OPUS\\FILES", "D:\\OPUS\\FILES\\TEXT", "D:\\OPUS\\FILES\\UTIL",
                   "D:\\OPUS\\FILES\\UPLOAD"};
  s.files["D:\\OPUS\\FILES\\TEXT\\FILES.BBS"] = CrLf({
      EndForm("BBSLIST.TXT", "Boards in the 555 area code", 7),
      EndForm("BBSLIST.TXT", "Same list, kept twice by mistake", 0, 52),
      "-------------------------------------------------------",
  });
  s.files["D:\\OPUS\\FILES\\UTIL\\FILES.BBS"] = CrLf({
      EndForm("LHA213.EXE", "LHarc archiver 2.13", 998),
      Pad("ARJ241A.EXE", 13) + "ARJ archiver 2.41a",
  });
  s.files["D:\\OPUS\\FILES\\UPLOAD\\FILES.BBS"] =
      LongList([](const std::string& name, int count, int i) {
        return EndForm(name, "Upload number " + std::to_string(i), count);
      });
  return s;
}

Scenario TikflipAreas() {
  Scenario s;
  s.name = "TikflipAreas";
  s.program = Program::kTikflip;
  s.params = {"C:\\MAX", "/S2"};
  s.input_name = "C:\\MAX\\AREAS.CTL";
  auto area = [](int n, const std::string& info, const std::string& dir) {
    return std::vector<std::string>{"Area " + std::to_string(n),
                                    "        FileInfo        " + info,
                                    "        Download        " + dir,
                                    "        Upload          C:\\MAX\\FILE\\NEWUP\\",
                                    "End Area",
                                    ""};
  };
  s.input = {"% Maximus file areas", ""};
  for (const auto& block :
       {area(1, "New uploads", "C:\\MAX\\FILE\\NEWUP\\"),
        area(2, "Utilities", "C:\\MAX\\FILE\\UTIL\\"),
        area(3, "Retired area", "C:\\MAX\\FILE\\GONE\\"),
        area(4, "Games", "c:\\max\\file\\games\\"), area(5, "Documents", "C:\\MAX\\FILE\\DOCS\\"),
        area(6, "Utilities again", "C:\\MAX\\FILE\\UTIL\\")})
    s.input.insert(s.input.end(), block.begin(), block.end());
  s.directories = {"C:\\MAX",
                   "C:\\MAX\\FILE",
                   "C:\\MAX\\FILE\\UTIL",
                   "C:\\MAX\\FILE\\NEWUP",
                   "C:\\MAX\\FILE\\GAMES",
                   "C:\\MAX\\FILE\\DOCS"};
  s.files["C:\\MAX\\FILE\\NEWUP\\FILES.BBS"] =
      LongList([](const std::string& name, int count, int i) {
        return EndForm(name, "Upload number " + std::to_string(i), count, 52);
      });
  s.files["C:\\MAX\\FILE\\UTIL\\FILES.BBS"] = CrLf({
      " Utilities",
      EndForm("PKZ204G.EXE", "PKWare compression utility", 41, 52),
      Pad("FV153.ZIP", 13) + "File viewer",
      "----------------------------------",
  });
  // The converter's own backup from an earlier run: replaced by the current list.
  s.files["C:\\MAX\\FILE\\UTIL\\FILES.BAK"] = CrLf({"PKZ110.EXE   Old PKWare :  3"});
  s.files["C:\\MAX\\FILE\\GAMES\\FILES.BBS"] =
      CrLf({EndForm("DOOM1.ZIP", "Doom shareware episode", 12, 52)}) + "\x1a" + "junk after";
  s.files["C:\\MAX\\FILE\\DOCS\\MANUAL.TXT"] = "The manual.\r\n";
  return s;
}

class FaultCampaign : public ::testing::TestWithParam<Scenario (*)()> {};

TEST_P(FaultCampaign, EveryFailingOperationLeavesEveryListWhole) {
  const Scenario scenario = GetParam()();
  const Campaign campaign(scenario);
  ASSERT_TRUE(campaign.CleanRunsAgree());

  int cases = 0;
  int failed = 0;
  for (int k = 1; k <= campaign.operations(); ++k) {
    for (int code : ErrorsOf(campaign.operation(k))) {
      ++cases;
      const Problems problems = campaign.Check(k, code);
      if (problems.empty()) continue;
      // The first few failing cases say enough; the rest are counted.
      if (++failed <= 10)
        ADD_FAILURE() << "operation " << k << " (" << campaign.call(k) << ") failing with " << code
                      << ":" << problems.Text();
    }
  }
  EXPECT_EQ(failed, 0) << "cases with a problem, of " << cases;
  std::cout << "[ campaign ] " << scenario.name << ": " << campaign.operations() << " operations, "
            << cases << " (operation, error) cases, " << failed << " failing\n";
  RecordProperty("operations", campaign.operations());
  RecordProperty("cases", cases);
}

// The console is written through DOS too: redirected to a file on a full disk, it fails, and a
// line printed in the middle of a rewrite must not leave that list half written.
TEST_P(FaultCampaign, FailingConsoleLeavesEveryListWhole) {
  const Scenario scenario = GetParam()();
  const Campaign campaign(scenario);
  ASSERT_TRUE(campaign.CleanRunsAgree());

  int failed = 0;
  for (int n = 1; n <= campaign.console_lines(); ++n) {
    const Problems problems = campaign.CheckConsoleFailure(n);
    if (!problems.empty() && ++failed <= 10)
      ADD_FAILURE() << "console failing from line " << n << ":" << problems.Text();
  }
  EXPECT_EQ(failed, 0) << "cases with a problem, of " << campaign.console_lines();
  std::cout << "[ campaign ] " << scenario.name << ": " << campaign.console_lines()
            << " console failure cases, " << failed << " failing\n";
  RecordProperty("console_cases", campaign.console_lines());
}

// A power cut at any moment: the disk keeps only what was put on it.
TEST_P(FaultCampaign, PowerCutLeavesEveryListWholeAndNextRunCleansUp) {
  const Scenario scenario = GetParam()();
  const Campaign campaign(scenario);
  ASSERT_TRUE(campaign.CleanRunsAgree());

  int failed = 0;
  for (int k = 1; k <= campaign.operations(); ++k) {
    const Problems problems = campaign.CheckPowerCut(k);
    if (!problems.empty() && ++failed <= 10)
      ADD_FAILURE() << "power cut before operation " << k << " (" << campaign.call(k)
                    << "):" << problems.Text();
  }
  EXPECT_EQ(failed, 0) << "cases with a problem, of " << campaign.operations();
  std::cout << "[ campaign ] " << scenario.name << ": " << campaign.operations() << " power cuts, "
            << failed << " failing\n";
  RecordProperty("power_cuts", campaign.operations());
}

INSTANTIATE_TEST_SUITE_P(Boards, FaultCampaign,
                         ::testing::Values(&TiklogStartForm, &TiklogEndForm, &TikflipAreas),
                         [](const ::testing::TestParamInfo<Scenario (*)()>& info) {
                           return info.param().name;
                         });

}  // namespace
}  // namespace tik
