// Where a DOS name lies on the host. A board run under emulation logs names such as
// "D:\UPLOAD\NEW.ARC"; each drive letter has a host directory as its root, like a DOS emulator's
// drive table.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tik {

// A name split into the host directory it starts from and the components below it, each still
// to be found case-insensitively.
struct HostName {
  std::string base;                // "/", an absolute host directory, ".", or "../.." and the like
  std::vector<std::string> parts;  // never "." or ".."
};

// The host root of drive `letter` (upper case).
using DriveRoots = std::function<std::string(char letter)>;

// The drive table of the environment: `TIK_DRIVE_X` for drive X, or the current directory.
std::string DriveRootFromEnvironment(char letter);

// Maps `name`: "X:\..." (or "X:...") lies below drive X's root and ".." stops there; "\..." lies
// below the current directory, with ".." stopping there too; "/..." is a host absolute name; any
// other name is relative to the current directory, with ".." as on the host. Both "\" and "/"
// separate components; "." and empty components are dropped.
HostName MapDosName(std::string_view name, const DriveRoots& roots);

}  // namespace tik
