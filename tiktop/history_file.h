// The history of counts on the disk: where it stands, how it is read back (strictly: a damaged
// or foreign file is told and left alone, never trusted nor written over), and how it is
// replaced (as a bulletin is: in one step, readable by its owner alone when new).
#pragma once

#include <optional>
#include <string>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_files.h"
#include "tiktop/history.h"

namespace tik::tiktop {

// The history kept beside `bulletin` when no --history names one: "." + the bulletin's host
// name + ".tik-history" in the bulletin's directory, as a host path.
std::string DefaultHistoryName(const std::string& bulletin, DosFiles& files);

// The history `name` holds: an empty one when there is no such file yet; nothing when the file
// is there and is no history this run can trust (damaged, cut, of another version, unreadable),
// which is told on `diagnostics`. A failing read is the error stop.
std::optional<History> LoadHistory(const std::string& name, DosFiles& files,
                                   Diagnostics& diagnostics);

// Replaces the file `name` with `history`.
void SaveHistory(const std::string& name, const History& history, DosFiles& files);

}  // namespace tik::tiktop
