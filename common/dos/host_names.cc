#include "common/dos/host_names.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "common/dos/temporary_name.h"
#include "common/text/toolkit.h"

namespace tik {

namespace {

std::string Lower(std::string_view s) {
  std::string lower(s);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool Lstat(const std::string& path, struct stat* st) {
  return ::lstat(path.c_str(), st) == 0;
}

// The order in which a lookup without a listing tries the spellings of the name `upper`: all
// upper case, then all lower case, then any other.
int SpellingRank(const std::string& name, const std::string& upper) {
  return name == upper ? 0 : name == Lower(upper) ? 1 : 2;
}

std::string Key(const std::string& dir, const std::string& part) {
  return HostPath(dir, UPPER(part));
}

// The files whose temporaries are made only under the lock of their directory.
constexpr std::string_view kListLeaf = "FILES.BBS";
constexpr std::string_view kBackupLeaf = "FILES.BAK";

// Whether the process `pid` runs: one that exists but is another user's runs too.
bool ProcessRuns(unsigned long pid) {
  // 0 and what no pid_t holds would name a process group, or nobody.
  if (pid == 0 || pid > 0x7FFFFFFFul) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace

HostNames::HostNames(DriveRoots roots, Diagnostics& diagnostics)
    : roots_(std::move(roots)), diagnostics_(diagnostics) {}

const DriveTable& HostNames::Drives() {
  if (!drives_) drives_ = MakeDriveTable(roots_);
  return *drives_;
}

bool HostNames::DriveRootUsable(char drive) {
  signed char& usable = root_usable_[static_cast<std::size_t>(drive - 'A')];
  if (usable == 0) {
    const std::string& root = Drives().Root(drive);
    struct stat st;
    const bool found = ::stat(root.c_str(), &st) == 0;
    const std::string why = found ? "not a directory" : std::strerror(errno);
    const bool ok = found && S_ISDIR(st.st_mode);
    usable = ok ? 1 : -1;
    if (!ok) {
      diagnostics_.Line(std::string("TIK_DRIVE_") + drive + "=" + root + " names no directory (" +
                        why + "): set it to the directory of drive " + drive + ":");
    }
  }
  return usable > 0;
}

void HostNames::TellFault(const std::string& name, const HostName& host) {
  switch (host.fault) {
    case NameFault::kNone:
      break;
    case NameFault::kUnmappedDrive: {
      bool& told = unmapped_told_[static_cast<std::size_t>(host.drive - 'A')];
      if (!told) {
        diagnostics_.Line(std::string("drive ") + host.drive + ": is not mapped: set TIK_DRIVE_" +
                          host.drive + " to its directory");
      }
      told = true;
      break;
    }
    case NameFault::kNoCurrentDrive:
      if (!no_current_drive_told_) {
        std::string cwd = "the current directory";
        if (char* here = ::getcwd(nullptr, 0)) {
          cwd += " " + std::string(here);
          std::free(here);
        }
        diagnostics_.Line(name + " is on the current drive, but " + cwd +
                          " lies on no mapped drive: start the run in the board's directory "
                          "(cd, or WorkingDirectory= in systemd)");
      }
      no_current_drive_told_ = true;
      break;
    case NameFault::kNotDos:
      if (!not_dos_told_) {
        diagnostics_.Line(name +
                          " is no DOS name (a \":\" that is no drive letter's): "
                          "passed over as a path that does not exist");
      }
      not_dos_told_ = true;
      break;
  }
}

void HostNames::ReadListing(const std::string& dir, bool sweep) {
  ++listings_read_;
  Listing& listing = listings_[dir];
  listing.clear();
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (sweep && RemoveIfLeftover(dir, name, {kListLeaf, kBackupLeaf})) continue;
    listing[UPPER(name)].push_back(std::move(name));
  }
  ::closedir(d);
}

void HostNames::Learned(const std::string& dir, const std::string& leaf, bool added) {
  auto found = listings_.find(dir);
  if (found == listings_.end()) return;
  const std::string key = UPPER(leaf);
  std::vector<std::string>& spellings = found->second[key];
  auto at = std::find(spellings.begin(), spellings.end(), leaf);
  if (added && at == spellings.end()) spellings.push_back(leaf);
  if (!added && at != spellings.end()) spellings.erase(at);
  if (spellings.empty()) found->second.erase(key);
}

std::string HostNames::FindEntry(const std::string& dir, const std::string& part, struct stat* st) {
  auto listed = listings_.find(dir);
  if (listed == listings_.end()) {
    // Not listed yet: the spellings a board's files usually have are tried first, as a listing
    // reads the whole directory.
    if (Lstat(HostPath(dir, part), st)) return part;
    for (const std::string& variant : {UPPER(part), Lower(part)})
      if (variant != part && Lstat(HostPath(dir, variant), st)) return variant;
    ReadListing(dir, false);
    listed = listings_.find(dir);
  }
  auto found = listed->second.find(UPPER(part));
  if (found == listed->second.end()) return "";
  // Of several spellings of one name, the one asked for wins; else the one a lookup before any
  // listing finds, then the smallest: the file a name stands for depends neither on the order of
  // the directory nor on whether it was listed yet.
  const std::vector<std::string>& spellings = found->second;
  std::string spelling = part;
  if (std::find(spellings.begin(), spellings.end(), part) == spellings.end()) {
    auto rank = [&](const std::string& name) {
      return std::make_pair(SpellingRank(name, found->first), std::string_view(name));
    };
    spelling = *std::min_element(spellings.begin(), spellings.end(),
                                 [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
  }
  // The listing may be older than the directory: an entry gone since is absent.
  return Lstat(HostPath(dir, spelling), st) ? spelling : "";
}

const std::string& HostNames::IdentityOf(const std::string& dir) {
  auto [known, added] = identities_.try_emplace(dir, dir);
  if (added) {
    if (struct stat st; ::stat(dir.c_str(), &st) == 0)
      known->second = std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
  }
  return known->second;
}

Resolved HostNames::Resolve(const std::string& name, Leaf leaf, NameOrigin origin) {
  if (origin == NameOrigin::kBoard && !typed_.empty() && typed_.count(name) > 0)
    origin = NameOrigin::kCommandLine;
  // A name whose directory was found before leads there again: the directories on the way are
  // known for the run, and only its last part is looked up anew.
  std::unordered_map<std::string, Walked>& walked = walked_[origin == NameOrigin::kBoard ? 0 : 1];
  if (auto known = walked.find(name); known != walked.end()) {
    Resolved r;
    r.dir = known->second.dir;
    return ResolveLast(std::move(r), known->second.last, known->second.single, leaf, origin);
  }
  HostName host = MapDosName(name, origin, Drives());
  Resolved r;
  if (host.fault != NameFault::kNone) {
    TellFault(name, host);
    r.error = kPathNotFound;
    switch (host.fault) {
      case NameFault::kUnmappedDrive:
        r.reason = std::string("drive ") + host.drive + ": is not mapped";
        break;
      case NameFault::kNoCurrentDrive:
        r.reason = "the current directory lies on no mapped drive";
        break;
      default:
        r.reason = "no DOS name: a \":\" that is no drive letter's";
        break;
    }
    return r;
  }
  r.dir = host.base;
  // A relative name from the board means the board's current directory: with the run started
  // outside every drive ($HOME under cron, / under systemd) it would reach the host's own files.
  if (origin == NameOrigin::kBoard && host.drive == 0 && !host.base.empty() &&
      host.base[0] == '.' && Drives().current == 0) {
    if (!relative_told_) {
      diagnostics_.Line(name +
                        " is relative, and the current directory lies on no drive: map the "
                        "board's root with TIK_DRIVE_X and start the run inside it");
    }
    relative_told_ = true;
    r.error = kPathNotFound;
    r.reason = "a relative name, and the current directory lies on no mapped drive";
    return r;
  }
  if (host.drive != 0 && !DriveRootUsable(host.drive)) {
    r.error = kPathNotFound;
    r.reason = std::string("the root of drive ") + host.drive + ": is no directory";
    return r;
  }
  for (std::size_t i = 0; i + 1 < host.parts.size(); ++i) {
    std::string key = Key(r.dir, host.parts[i]);
    auto known = directories_.find(key);
    std::string spelling;
    if (known != directories_.end()) {
      spelling = known->second;
    } else {
      struct stat st;
      spelling = FindEntry(r.dir, host.parts[i], &st);
      if (!spelling.empty() && origin == NameOrigin::kBoard &&
          !LinkMayBeFollowed(HostPath(r.dir, spelling), st)) {
        r.error = kPathNotFound;
        r.reason = "a link of another user, not followed by root";
        r.leaf = spelling;
        return r;
      }
      // The lookup's own status tells a directory; only a link is followed to learn it.
      if (spelling.empty() ||
          (!S_ISDIR(st.st_mode) &&
           (::stat(HostPath(r.dir, spelling).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))) {
        r.error = kPathNotFound;
        r.reason = spelling.empty() ? "no directory " + host.parts[i] + " in " + r.dir
                                    : HostPath(r.dir, spelling) + " is no directory";
        for (std::size_t j = i; j < host.parts.size(); ++j)
          r.leaf += (j > i ? "/" : "") + host.parts[j];
        return r;
      }
      directories_.emplace(key, spelling);
      // What the look found of the directory itself (a link followed) names it for the run.
      identities_.emplace(HostPath(r.dir, spelling),
                          std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino));
    }
    r.dir = HostPath(r.dir, spelling);
  }
  if (host.parts.empty()) {
    r.exists = Lstat(r.dir, &r.st);
    return r;
  }
  // Kept for the run, as the directories on the way are; bounded, for a log of many directories.
  if (walked.size() >= kWalkedKept) walked.clear();
  walked.emplace(name, Walked{r.dir, host.parts.back(), host.parts.size() == 1});
  return ResolveLast(std::move(r), host.parts.back(), host.parts.size() == 1, leaf, origin);
}

Resolved HostNames::ResolveLast(Resolved r, const std::string& last, bool below_root, Leaf leaf,
                                NameOrigin origin) {
  if (leaf == Leaf::kAsSpelled) {
    r.leaf = last;
  } else {
    // The lookup's own lstat tells whether the entry exists: every download resolves its names
    // several times, and each lstat walks the whole path.
    r.leaf = FindEntry(r.dir, last, &r.st);
    r.exists = !r.leaf.empty();
    if (!r.exists) r.leaf = last;
    if (r.exists && origin == NameOrigin::kBoard && !LinkMayBeFollowed(r.path(), r.st)) {
      r.error = kPathNotFound;
      r.reason = "a link of another user, not followed by root";
      return r;
    }
  }
  // A name right below a drive root was found by no directory lookup: a drive whose root is
  // missing (an unmounted disk) is a missing path, as on DOS, not a missing file.
  if (!r.exists && below_root) {
    struct stat st;
    if (::stat(r.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      r.error = kPathNotFound;
      r.reason = "no directory " + r.dir;
    }
  }
  return r;
}

bool HostNames::LinkMayBeFollowed(const std::string& path, const struct stat& st) {
  // Only root can be led by a user's link to what that user may not read or write; a link of
  // root's own, a real directory and a mount point are never in question.
  if (!S_ISLNK(st.st_mode) || st.st_uid == 0 || ::geteuid() != 0) return true;
  struct stat target;
  if (::stat(path.c_str(), &target) != 0) return true;  // leads nowhere: found missing later
  if (target.st_uid == st.st_uid) return true;
  if (links_told_.insert(path).second)
    diagnostics_.Line(path + " is a link of user " + std::to_string(st.st_uid) +
                      " to a file of user " + std::to_string(target.st_uid) +
                      ": not followed by a run as root (run the job as the board's user, or keep "
                      "links within one owner)");
  return false;
}

void HostNames::SweepOnce(const std::string& dir) {
  if (swept_.insert(dir).second) ReadListing(dir, true);
}

bool HostNames::RemoveIfLeftover(const std::string& dir, const std::string& name,
                                 std::initializer_list<std::string_view> leaves) {
  const std::optional<TemporaryParts> parts = ParseTemporaryName(name);
  if (!parts) return false;
  const std::string leaf = UPPER(parts->leaf);
  if (std::find(leaves.begin(), leaves.end(), leaf) == leaves.end()) return false;
  // A name of that form that is a link, a directory, or a file with a second name is no file a
  // run of ours made and left: whatever it is, it is someone else's.
  const std::string path = HostPath(dir, name);
  struct stat st;
  if (!Lstat(path, &st) || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
  // A run that still runs is still writing it; this run's own are never left over.
  if (ProcessRuns(parts->run)) return false;
  if (::unlink(path.c_str()) != 0) return false;
  diagnostics_.Line("removed " + path + ", left by a stopped run (process " +
                    std::to_string(parts->run) + ")");
  return true;
}

void HostNames::SweepLeftoversOf(const std::string& dir, const std::string& leaf) {
  const std::string upper = UPPER(leaf);
  // A list's temporaries go only under the directory's lock, in `SweepOnce`.
  if (upper == kListLeaf || upper == kBackupLeaf) return;
  if (!swept_leaves_.insert(HostPath(dir, upper)).second) return;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> removed;
  while (const dirent* entry = ::readdir(d)) {
    const std::string name = entry->d_name;
    if (RemoveIfLeftover(dir, name, {upper})) removed.push_back(name);
  }
  ::closedir(d);
  for (const std::string& name : removed) Learned(dir, name, false);
}

}  // namespace tik
