// Scratch directories for runs of the built programs, and snapshots of a whole tree (files with
// their bytes, directories, symbolic links, permission bits) for checking what a run left; or
// of its regular files' bytes alone, where the lists' contents are what a check is about.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "gtest/gtest.h"

namespace tik::testing {

namespace fs = std::filesystem;

// A fresh directory under `base`, removed with everything in it at the end of its scope.
class ScratchDir {
 public:
  explicit ScratchDir(const fs::path& base = fs::temp_directory_path()) {
    std::string pattern = (base / "tik-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    // Readable by the ordinary user some runs take on.
    fs::permissions(path_, fs::perms(0755));
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    // Directories a test made read-only must be writable again to be emptied.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
  }
  // Empty when no directory could be made.
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline void WriteFile(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// The bytes of the file at `path`; empty when it cannot be read.
inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// One entry of a tree: "f" with the file's bytes, "d", or "l" with the link's target; and the
// permission bits.
struct TreeEntry {
  char kind = 'f';
  std::string content;
  unsigned mode = 0;
  bool operator==(const TreeEntry&) const = default;
};

// Every entry under `root`, by its path relative to `root`; links are not followed.
using Tree = std::map<std::string, TreeEntry>;

inline Tree Snapshot(const fs::path& root) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    struct stat st;
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    TreeEntry entry;
    entry.mode = st.st_mode & 07777;
    if (S_ISLNK(st.st_mode)) {
      entry.kind = 'l';
      entry.content = fs::read_symlink(it->path()).string();
    } else if (S_ISDIR(st.st_mode)) {
      entry.kind = 'd';
    } else {
      entry.content = ReadFile(it->path());
    }
    tree[fs::relative(it->path(), root).string()] = entry;
  }
  return tree;
}

// One line per path that differs between `got` and `want`; empty when the trees are equal.
inline std::string Differences(const Tree& got, const Tree& want) {
  std::ostringstream out;
  auto describe = [](const Tree& tree, const std::string& path) {
    auto found = tree.find(path);
    if (found == tree.end()) return std::string("missing");
    const TreeEntry& e = found->second;
    std::ostringstream d;
    d << e.kind << " mode " << std::oct << e.mode << std::dec;
    if (e.kind == 'f') d << ", " << e.content.size() << " bytes";
    if (e.kind == 'l') d << " -> " << e.content;
    return d.str();
  };
  std::map<std::string, int> paths;
  for (const auto& [path, unused] : got) paths[path] = 0;
  for (const auto& [path, unused] : want) paths[path] = 0;
  for (const auto& [path, unused] : paths) {
    auto a = got.find(path);
    auto b = want.find(path);
    if (a != got.end() && b != want.end() && a->second == b->second) continue;
    out << "  " << path << ": " << describe(got, path) << ", expected " << describe(want, path)
        << "\n";
  }
  return out.str();
}

// `tree` without the entries under `prefix` (a relative path).
inline Tree Without(Tree tree, const std::string& prefix) {
  for (auto it = tree.begin(); it != tree.end();) {
    if (it->first == prefix || it->first.rfind(prefix + "/", 0) == 0)
      it = tree.erase(it);
    else
      ++it;
  }
  return tree;
}

// The last line of `text`, with its line end.
inline std::string LastLine(const std::string& text) {
  const std::size_t cut = text.size() < 2 ? std::string::npos : text.rfind('\n', text.size() - 2);
  return cut == std::string::npos ? text : text.substr(cut + 1);
}

// The regular files of a tree, by path, with their bytes: no directories, links or modes.
using Files = std::map<std::string, std::string>;

inline Files FilesOf(const Tree& tree) {
  Files files;
  for (const auto& [path, entry] : tree) {
    if (entry.kind == 'f') files[path] = entry.content;
  }
  return files;
}

// Whether `actual` is `expected`, naming every file that is missing, extra or different, with
// the bytes of those that differ.
inline ::testing::AssertionResult SameFiles(const Files& actual, const Files& expected) {
  std::ostringstream faults;
  for (const auto& [name, bytes] : expected) {
    auto found = actual.find(name);
    if (found == actual.end()) {
      faults << "\n  missing: " << name;
    } else if (found->second != bytes) {
      faults << "\n  differs: " << name << "\n    expected: " << ::testing::PrintToString(bytes)
             << "\n    actual:   " << ::testing::PrintToString(found->second);
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.count(name)) faults << "\n  extra:   " << name;
  }
  if (faults.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "trees differ:" << faults.str();
}

}  // namespace tik::testing
