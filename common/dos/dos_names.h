// Where a DOS name lies on the host. A board run under emulation logs names such as
// "D:\UPLOAD\NEW.ARC"; each drive letter has a host directory as its root, like a DOS emulator's
// drive table, and a name from the board reaches nothing outside the drives the sysop mapped.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tik {

// Where a name came from, which decides the rules it follows.
enum class NameOrigin {
  // Log lines, AREAS.CTL lines and the list names built from them: only mapped drives exist.
  kBoard,
  // A name the sysop typed (the log, tikflip's directory): relative and "/" names are the
  // host's own, ".." climbing as on the host; "X:" and "\" names follow the board's rules.
  kCommandLine,
};

// The host root of drive `letter` (upper case); empty when the drive is not mapped.
using DriveRoots = std::function<std::string(char letter)>;

// The drive table of the environment: `TIK_DRIVE_X` for drive X; empty when it is unset or empty.
std::string DriveRootFromEnvironment(char letter);

// The drives a run can reach, and the one it stands on.
struct DriveTable {
  std::array<std::string, 26> roots;  // drive A to Z; empty for a drive that is not mapped
  // The drive whose root holds the host's current directory (the deepest root when several do,
  // the first letter among equal ones); 0 when none does.
  char current = 0;
  // How many directories the current directory lies below the current drive's root.
  std::size_t depth = 0;

  const std::string& Root(char letter) const {
    return roots[static_cast<std::size_t>(letter - 'A')];
  }
};

// `roots` for every letter, and the current drive found by comparing the host's current
// directory with each root that names an existing directory (both with links resolved).
DriveTable MakeDriveTable(const DriveRoots& roots);

// Why a name reaches no host directory. The file services report each as path not found (3).
enum class NameFault {
  kNone,
  kNotDos,          // a ":" that is not a drive letter's, in position 2
  kUnmappedDrive,   // "X:" with no root for X
  kNoCurrentDrive,  // "\..." while the current directory lies on no mapped drive
};

// A name split into the host directory it starts from and the components below it, each still
// to be found case-insensitively.
struct HostName {
  NameFault fault = NameFault::kNone;  // when not kNone, `base` and `parts` mean nothing
  char drive = 0;    // the drive of an "X:" or "\" name (upper case); 0 for any other name
  std::string base;  // a drive root, "/", "." or "./.." and the like
  std::vector<std::string> parts;  // never "." or ".."
};

// Maps `name`:
// - "X:\..." (or "X:...") lies below drive X's root, and ".." stops there;
// - "\..." lies below the current drive's root, and ".." stops there;
// - "/..." is a host absolute name;
// - any other name starts at the current directory. From the board, ".." stops at the current
//   drive's root, or at the current directory itself when that lies on no drive; typed on the
//   command line, ".." climbs as on the host.
// From the board, a ":" anywhere but right after a drive letter in position 2 makes the name no
// DOS name; typed, only "X:" and "\" names are held to that. Both "\" and "/" separate
// components; "." and empty components are dropped.
HostName MapDosName(std::string_view name, NameOrigin origin, const DriveTable& drives);

}  // namespace tik
