// Any command line into both programs' start-up, over a disk where the log and AREAS.CTL exist:
// the run either ends with the usage text, exactly when the command line is unusable, or leaves
// settings the passes can work with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/run/console.h"
#include "common/run/program.h"
#include "common/text/toolkit.h"
#include "fuzz/require.h"
#include "tests/fake_dos_files.h"
#include "tikflip/settings.h"
#include "tiklog/settings.h"

namespace tik::fuzzing {
namespace {

using tik::testing::DosOp;

bool IsPair(std::string_view d) {
  return d == "<>" || d == "()" || d == "{}" || d == "::";
}

// The pair a style option selects, or "" for a style number outside 1..4. Only the option's
// third character is read.
std::string_view StylePair(std::string_view option) {
  switch (option.size() >= 3 ? option[2] : '\0') {
    case '1':
      return "<>";
    case '2':
      return "()";
    case '3':
      return "{}";
    case '4':
      return "::";
    default:
      return "";
  }
}

// Second character (index 1) is S or s; the first is never looked at, so -s3 is a style option
// too.
bool IsStyleOption(std::string_view p) {
  return p.size() >= 2 && (p[1] == 'S' || p[1] == 's');
}

// Every byte above 32 of the words, in order, must be exactly the parameters run together:
// splitting may drop blanks and control characters but never reorder, add or drop others. Words
// {"a b", "/S2"} join to "ab/S2".
void CheckSplit(const std::vector<std::string>& words, const std::vector<std::string>& params) {
  std::string joined, kept;
  for (const std::string& w : words) {
    for (char c : w)
      if (static_cast<unsigned char>(c) > 32) joined.push_back(c);
  }
  for (const std::string& p : params) {
    Require(!p.empty(), "no parameter is empty");
    for (char c : p)
      Require(static_cast<unsigned char>(c) > 32, "no parameter holds a character up to 32");
    kept += p;
  }
  Require(kept == joined, "the parameters are every character above 32, in order");
}

void CheckTiklog(const std::vector<std::string>& params, bool log_exists) {
  testing::FakeDosFiles disk;
  disk.set_open_any_name(log_exists);
  CapturedConsole console;
  const std::size_t n = params.size();
  // Predicts refusal: one to four parameters, a first of at most 64 characters, and an existing
  // log are needed.
  bool usage = n < 1 || n > 4 || params[0].size() > 64 || !log_exists;
  std::string_view pair = "<>";
  // Style options count from the third parameter on; each overwrites pair, so the last wins, and
  // the first outside 1..4 ends the loop as usage: /S2 then /S9 is refused.
  for (std::size_t i = 2; i < n && !usage; ++i) {
    if (!IsStyleOption(params[i])) continue;
    pair = StylePair(params[i]);
    usage = pair.empty();
  }
  const StartUpOutcome<tiklog::Settings> started = tiklog::StartUp(params, disk, console);
  if (!started) {
    Require(usage, "tiklog shows the usage text only for an unusable command line");
    Require(disk.calls_of(DosOp::kOpenRead) <= 1, "tiklog opens at most the log");
    // A refusal for the count of parameters or the name's length must come before any open of the
    // log.
    Require((n >= 1 && n <= 4 && params[0].size() <= 64) || disk.calls_of(DosOp::kOpenRead) == 0,
            "tiklog opens no log for a wrong count of parameters or a name cut short");
    return;
  }
  Require(!usage, "tiklog refuses an unusable command line");
  Require(disk.calls_of(DosOp::kOpenRead) == 1, "tiklog opens the log once");
  const tiklog::Settings& settings = started->settings;
  Require(settings.count_location == 0 ||
              (settings.count_location >= 50 && settings.count_location <= 75),
          "the column is 0 or 50..75");
  Require(settings.delimiters == pair, "the last style option sets the pair, else <>");
  // Display lines stay counted unless the last parameter, in any letter case, reads /D.
  Require(settings.include_display || UPPER(params.back()) == "/D",
          "display lines stop counting only when the last parameter reads /D");
}

void CheckTikflip(const std::vector<std::string>& params, bool area_file_exists) {
  testing::FakeDosFiles disk;
  disk.set_open_any_name(area_file_exists);
  CapturedConsole console;
  const std::size_t n = params.size();
  // The first parameter needs 10 characters to spare under 64: a 55-character one gives 65 and is
  // refused.
  bool usage = n < 1 || n > 2 || params[0].size() + 10 > 64 || !area_file_exists;
  std::string_view pair = "<>";
  // Only a second parameter that is a style option is judged; any other second parameter leaves <>
  // and no refusal here.
  if (!usage && n == 2 && IsStyleOption(params[1])) {
    pair = StylePair(params[1]);
    usage = pair.empty();
  }
  const StartUpOutcome<tikflip::Settings> started = tikflip::StartUp(params, disk, console);
  if (!started) {
    Require(usage, "tikflip shows the usage text only for an unusable command line");
    Require(disk.calls_of(DosOp::kOpenRead) <= 1, "tikflip opens at most AREAS.CTL");
    return;
  }
  Require(!usage, "tikflip refuses an unusable command line");
  const tikflip::Settings& settings = started->settings;
  Require(IsPair(settings.delimiters) && settings.delimiters == pair,
          "the style option sets the pair, else <>");
}

}  // namespace
}  // namespace tik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tik::fuzzing;
  // Empty input is skipped, since the first byte is read.
  if (size == 0) return 0;
  // The first byte says whether the files exist; the rest are the words the shell passed,
  // separated by NUL bytes.
  const bool files_exist = (data[0] & 1) == 0;
  // Starts with one empty word and opens a new one at each NUL, so the bytes after the first, a
  // NUL NUL b, give the words a, empty, b.
  std::vector<std::string> words(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  // Both programs start from the same split, checked first by CheckSplit.
  const std::vector<std::string> params = tik::SplitCommandLine(words);
  CheckSplit(words, params);
  CheckTiklog(params, files_exist);
  CheckTikflip(params, files_exist);
  return 0;
}
