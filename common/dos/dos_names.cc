/*
 * Turns DOS names into a host base directory plus the components to look up below it.
 * `MakeDriveTable` reads each letter's root and finds the root that holds the current directory,
 * along with how deep below it the directory lies. `MapDosName` then picks a base from the name's
 * form and walks the components, letting ".." climb above that base only as far as the table's
 * depth allows, or without limit for a typed relative name.
 */
#include "common/dos/dos_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace tik {

std::string DriveRootFromEnvironment(char letter) {
  std::string variable = "TIK_DRIVE_";
  variable.push_back(letter);
  const char* root = std::getenv(variable.c_str());
  return root != nullptr ? std::string(root) : std::string();
}

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char UpperLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `path` with every link resolved; empty when it names no directory.
std::string RealDirectory(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  struct stat st;
  if (!real || ::stat(real.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return real.get();
}

// How many components an absolute path has: 0 for "/".
std::size_t Depth(std::string_view absolute) {
  std::size_t depth = 0;
  // A '/' counts only when something follows it: "/srv/bbs" gives 2, and so does "/srv/bbs/".
  for (std::size_t i = 0; i < absolute.size(); ++i)
    if (absolute[i] == '/' && i + 1 < absolute.size()) ++depth;
  return depth;
}

}  // namespace

DriveTable MakeDriveTable(const DriveRoots& roots) {
  DriveTable table;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    table.roots[static_cast<std::size_t>(letter - 'A')] = roots(letter);
  std::string cwd;
  if (std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free); here)
    cwd = here.get();
  if (cwd.empty()) return table;
  std::size_t best = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string& root = table.Root(letter);
    if (root.empty()) continue;
    const std::string real = RealDirectory(root);
    if (real.empty()) continue;
    // The '/' after the prefix keeps root "/srv/bbs" from holding "/srv/bbs2".
    const bool holds = real == "/" || cwd == real ||
                       (cwd.size() > real.size() && cwd.compare(0, real.size(), real) == 0 &&
                        cwd[real.size()] == '/');
    if (!holds) continue;
    // The deepest root wins; among equal ones, the first letter.
    const std::size_t root_depth = Depth(real);
    // The first holding root is always taken, even "/" at depth 0. Later roots replace it only
    // when strictly deeper, so among equal roots the earlier letter stays.
    if (table.current != 0 && root_depth <= best) continue;
    best = root_depth;
    table.current = letter;
    // With root "/srv/bbs/c" and cwd "/srv/bbs/c/upload", the depth is 4 - 3 = 1.
    table.depth = Depth(cwd) - root_depth;
  }
  return table;
}

HostName MapDosName(std::string_view name, NameOrigin origin, const DriveTable& drives) {
  HostName host;
  const bool drive_form = name.size() >= 2 && name[1] == ':' && IsLetter(name[0]);
  const bool backslash_form = !name.empty() && name[0] == '\\';
  if (origin == NameOrigin::kBoard || drive_form || backslash_form) {
    // A ":" elsewhere is no DOS name: a log line glued together by a crash, or a name that a
    // host would take as a folder "1:".
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (name[i] == ':' && !(i == 1 && drive_form)) {
        host.fault = NameFault::kNotDos;
        return host;
      }
    }
  }
  // How many levels ".." may climb above `base`.
  std::size_t climb = 0;
  if (drive_form) {
    host.drive = UpperLetter(name[0]);
    host.base = drives.Root(host.drive);
    if (host.base.empty()) {
      host.fault = NameFault::kUnmappedDrive;
      return host;
    }
    // Dropping "X:" maps "X:FOO" and "X:\FOO" alike below the root.
    name.remove_prefix(2);
  } else if (!name.empty() && name[0] == '/') {
    host.base = "/";
  } else if (backslash_form) {
    if (drives.current == 0) {
      host.fault = NameFault::kNoCurrentDrive;
      return host;
    }
    host.drive = drives.current;
    host.base = drives.Root(drives.current);
  } else {
    host.base = ".";
    if (origin == NameOrigin::kCommandLine) {
      // The largest size_t, so typed relative names climb as far as ".." asks.
      climb = static_cast<std::size_t>(-1);
    } else if (drives.current != 0) {
      climb = drives.depth;
    }
  }
  std::size_t start = 0;
  // The `<=` also visits the empty part after a trailing separator. `start = end + 1` passes the
  // end after the last part, which ends the loop.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::string_view part = name.substr(start, end - start);
    if (part == "..") {
      if (!host.parts.empty()) {
        host.parts.pop_back();
      } else if (climb > 0) {
        --climb;
        host.base += "/..";
      }
    } else if (!part.empty() && part != ".") {
      host.parts.emplace_back(part);
    }
    start = end + 1;
  }
  return host;
}

}  // namespace tik
