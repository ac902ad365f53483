/*
 * Maps DOS names to host paths: each drive letter's root comes from the environment, and
 * MapDosName picks a base from the name's prefix, then splits the rest into components, resolving
 * "." and ".." as it goes.
 */
#include "common/dos_names.h"

#include <cstdlib>

namespace tik {

std::string DriveRootFromEnvironment(char letter) {
  std::string variable = "TIK_DRIVE_";
  variable.push_back(letter);
  const char* root = std::getenv(variable.c_str());
  // An unset or empty variable puts that drive at the current directory.
  return root != nullptr && *root != '\0' ? std::string(root) : std::string(".");
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

HostName MapDosName(std::string_view name, const DriveRoots& roots) {
  HostName host;
  // Whether ".." may climb above `base`: only for names relative to the current directory.
  bool may_climb = false;
  if (name.size() >= 2 && name[1] == ':' && IsLetter(name[0])) {
    host.base = roots(UpperLetter(name[0]));
    name.remove_prefix(2);
  } else if (!name.empty() && name[0] == '/') {
    host.base = "/";
  } else if (!name.empty() && name[0] == '\\') {
    host.base = ".";
  } else {
    host.base = ".";
    may_climb = true;
  }
  std::size_t start = 0;
  // The `<=` takes the last component too: for "\UPLOAD\NEW.ARC" the parts are "", "UPLOAD" and
  // "NEW.ARC", and start then passes the size; a trailing separator adds an empty part, which is
  // dropped.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::string_view part = name.substr(start, end - start);
    // With no part left to drop, ".." climbs only for plain relative names: "..\A" gives base
    // "./.." and parts {"A"}, while "C:..\A" stays at drive C's root.
    if (part == "..") {
      if (!host.parts.empty()) {
        host.parts.pop_back();
      } else if (may_climb) {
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
