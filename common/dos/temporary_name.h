// The name a new list (or bulletin) is written under beside the file it is to replace, until it
// takes that file's name in one step: a dot-name that no board program lists, holding the run's
// number so that two runs never share one. A run killed in the middle of a rewrite leaves a file
// of this form behind; the next run to lock the directory removes it, and nothing else.
#pragma once

#include <string>
#include <string_view>

namespace tik {

// "." + `leaf` + ".tik-" + `run`: the temporary name for the file `leaf`, made by the run
// numbered `run` (on the host, its process id).
std::string TemporaryName(std::string_view leaf, unsigned long run);

// How the mark of a temporary name is compared: as `TemporaryName` spells it (a host
// directory), or in any letter case (a disk that compares names as DOS does).
enum class MarkCase { kExact, kAnyCase };

// Whether `leaf` has the form `TemporaryName` gives: a dot, at least one character, the mark,
// and the run's number in decimal digits, nothing after them.
bool IsTemporaryName(std::string_view leaf, MarkCase mark_case = MarkCase::kExact);

}  // namespace tik
