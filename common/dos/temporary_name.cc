#include "common/dos/temporary_name.h"

#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>

namespace tik {

namespace {

constexpr std::string_view kMark = ".tik-";
constexpr std::size_t kTagDigits = 16;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c, MarkCase mark_case) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') ||
         (mark_case == MarkCase::kAnyCase && c >= 'A' && c <= 'F');
}

}  // namespace

namespace {

// Tags drawn from the kernel a batch at a time: a run makes a temporary name for every list it
// replaces, and one call gives many. A child process draws its own.
struct TagBatch {
  std::uint64_t tags[32];
  std::size_t left = 0;
  unsigned long run = 0;  // the process id, learnt once; 0 not yet
};

TagBatch& Batch() {
  static TagBatch batch;
  static const bool forgotten_at_fork = [] {
    return ::pthread_atfork(nullptr, nullptr, [] {
             Batch().left = 0;
             Batch().run = 0;
           }) == 0;
  }();
  (void)forgotten_at_fork;
  return batch;
}

}  // namespace

std::uint64_t NewTemporaryTag() {
  TagBatch& batch = Batch();
  if (batch.left == 0 && ::getrandom(batch.tags, sizeof batch.tags, GRND_NONBLOCK) ==
                             static_cast<ssize_t>(sizeof batch.tags))
    batch.left = std::size(batch.tags);
  if (batch.left > 0) return batch.tags[--batch.left];
  static std::uint64_t counter = 0;
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         (++counter * 0x9E3779B97F4A7C15ull);
}

unsigned long ThisRun() {
  TagBatch& batch = Batch();
  if (batch.run == 0) batch.run = static_cast<unsigned long>(::getpid());
  return batch.run;
}

std::string TemporaryName(std::string_view leaf, unsigned long run, std::uint64_t tag) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = ".";
  name.append(leaf).append(kMark).append(std::to_string(run)).push_back('-');
  for (int shift = 60; shift >= 0; shift -= 4) name.push_back(kHex[(tag >> shift) & 0xF]);
  return name;
}

std::optional<TemporaryParts> ParseTemporaryName(std::string_view name, MarkCase mark_case) {
  // Only what `TemporaryName` makes: a file of the board that merely looks alike stays.
  if (name.size() < 1 + 1 + kMark.size() + 1 + 1 + kTagDigits || name[0] != '.')
    return std::nullopt;
  const std::string_view tag = name.substr(name.size() - kTagDigits);
  if (name[name.size() - kTagDigits - 1] != '-' ||
      !std::all_of(tag.begin(), tag.end(), [&](char c) { return IsHexDigit(c, mark_case); }))
    return std::nullopt;
  const std::string_view front = name.substr(0, name.size() - kTagDigits - 1);
  std::size_t digits = front.size();
  while (digits > 0 && IsDigit(front[digits - 1])) --digits;
  const std::string_view run = front.substr(digits);
  if (run.empty() || run.size() > 10 || (run.size() > 1 && run[0] == '0')) return std::nullopt;
  if (digits < kMark.size() + 2) return std::nullopt;  // a leaf of one character at least
  std::string mark(front.substr(digits - kMark.size(), kMark.size()));
  if (mark_case == MarkCase::kAnyCase)
    for (char& c : mark)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (mark != kMark) return std::nullopt;
  TemporaryParts parts;
  parts.leaf = std::string(front.substr(1, digits - kMark.size() - 1));
  for (char c : run) parts.run = parts.run * 10 + static_cast<unsigned long>(c - '0');
  return parts;
}

}  // namespace tik
