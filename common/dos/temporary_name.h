// The name a new file (a list, a bulletin, a program's own state) is written under beside the
// file it is to replace, until it takes that file's name in one step:
//
//   "." + the host name of the file it replaces + ".tik-" + the run's process id + "-" +
//   16 lower-case hexadecimal digits drawn for the file
//
// a dot-name that no board program lists. The digits make the name one that no user picks by
// chance; the process id tells whether the run that made it still runs. A run killed in the
// middle of a rewrite leaves a file of this form behind; a later run removes it only when the
// name has exactly this form for a file that run replaces there, and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tik {

// The temporary name for the file `leaf`, made by the run numbered `run` (on the host, its
// process id), with `tag` as its 16 hexadecimal digits.
std::string TemporaryName(std::string_view leaf, unsigned long run, std::uint64_t tag = 0);

// 64 bits for a new temporary name that no user can guess: drawn from the kernel, and mixed with
// the clock where it has none to give.
std::uint64_t NewTemporaryTag();

// The number of this run in temporary names: its process id, asked of the system once.
unsigned long ThisRun();

// How the mark of a temporary name is compared: as `TemporaryName` spells it (a host
// directory), or in any letter case (a disk that compares names as DOS does).
enum class MarkCase { kExact, kAnyCase };

// What a temporary name tells: the file it was to replace, and the run that made it.
struct TemporaryParts {
  std::string leaf;
  unsigned long run = 0;
};

// The parts of `name` when it has exactly the form `TemporaryName` gives (a non-empty leaf, a
// run number of decimal digits without a leading zero, exactly 16 hexadecimal digits, nothing
// after them); nothing otherwise.
std::optional<TemporaryParts> ParseTemporaryName(std::string_view name,
                                                 MarkCase mark_case = MarkCase::kExact);

// Whether `name` has the form `TemporaryName` gives.
inline bool IsTemporaryName(std::string_view name, MarkCase mark_case = MarkCase::kExact) {
  return ParseTemporaryName(name, mark_case).has_value();
}

}  // namespace tik
