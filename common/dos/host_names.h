// How the POSIX file services find a DOS name on the host: the drive table, the case-blind
// search of each directory (an exact-case match first), the listings kept for the run, what the
// run itself added and removed, and the spelling a name stands for when a directory holds
// several. Internal to dos_files_posix.cc.
#pragma once

#include <sys/stat.h>

#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/dos/diagnostics.h"
#include "common/dos/dos_error.h"
#include "common/dos/dos_names.h"

namespace tik {

// The host path of `part` in the directory `dir`: one "/" between them, also when `dir` is the
// root "/" or a drive root given with a "/" at its end.
inline std::string HostPath(std::string_view dir, std::string_view part) {
  std::string path(dir);
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path.append(part);
}

// Where a name leads on the host, and what stands there.
struct Resolved {
  int error = kOk;     // kPathNotFound when a directory on the way is missing
  std::string reason;  // why, when `error` is set
  std::string dir;     // host directory holding the entry (on failure: as far as found)
  std::string leaf;    // host spelling of the entry; empty when the name is `dir` itself
  bool exists = false;
  struct stat st {};  // of the entry itself (not of what a link points to), when it exists
  std::string path() const { return leaf.empty() ? dir : HostPath(dir, leaf); }
};

class HostNames {
 public:
  HostNames(DriveRoots roots, Diagnostics& diagnostics);

  // How `Resolve` treats the last part of a name: looked up (`exists` and `st` then tell about
  // it), or taken as spelled when only its directory matters.
  //
  // A lookup in a directory this run has listed answers from the listing alone: a name it does
  // not show is absent without a look at the disk (the listing is made afresh when the run takes
  // the directory's lock, and the run's own changes are kept in it). A file that arrived since is
  // caught by the exclusive create or link that follows; `Forget` lets the one retry look again.
  enum class Leaf { kLookUp, kAsSpelled };
  Resolved Resolve(const std::string& name, Leaf leaf = Leaf::kLookUp,
                   NameOrigin origin = NameOrigin::kBoard);

  // From now on `name` is resolved as typed on the command line, whatever the caller says.
  void TakeAsTyped(const std::string& name) { typed_.insert(name); }

  // Drops this run's listing of `dir`: the next lookup there reads it again.
  void Forget(const std::string& dir) { listings_.erase(dir); }

  // What this run did to the directory, kept in its listing.
  void NoteAdded(const Resolved& entry) { Learned(entry.dir, entry.leaf, true); }
  void NoteRemoved(const Resolved& entry) { Learned(entry.dir, entry.leaf, false); }

  // The first time this run holds the lock of `dir`: lists it afresh, removing the temporary
  // lists (of FILES.BBS and FILES.BAK) that killed runs left there (see `RemoveIfLeftover`).
  void SweepOnce(const std::string& dir);

  // Once per run for each `leaf` of `dir` that is no list (a bulletin, a program's own file):
  // removes the temporaries of `leaf` that killed runs left in `dir`.
  void SweepLeftoversOf(const std::string& dir, const std::string& leaf);

  // "device:inode" of the host directory `dir`, learnt once a run: as the lookup that found it
  // saw it, else (a drive root, a typed directory) from a status call; `dir` itself when that
  // fails.
  const std::string& IdentityOf(const std::string& dir);

  // How many directory listings this run has read.
  int listings_read() const { return listings_read_; }

 private:
  const DriveTable& Drives();
  // Whether the root of `drive` is a directory; tells the sysop once when it is not.
  bool DriveRootUsable(char drive);
  // Whether a run may follow the entry `path` (its own status `st`): anything but a symbolic link
  // owned by a user other than root, when the run is root, which it follows only to a target of
  // that same user; a refusal is told.
  bool LinkMayBeFollowed(const std::string& path, const struct stat& st);
  // Tells the sysop once about a name the drive table cannot place.
  void TellFault(const std::string& name, const HostName& host);
  // Upper-cased name -> every host spelling of it in a directory.
  using Listing = std::unordered_map<std::string, std::vector<std::string>>;

  // The host spelling of `part` in `dir`, or "" when no entry matches; `st` gets the entry's own
  // status when one does.
  std::string FindEntry(const std::string& dir, const std::string& part, struct stat* st);
  // Reads `dir` afresh as this run's listing of it, removing the temporary lists killed runs left
  // there first when `sweep` is set.
  void ReadListing(const std::string& dir, bool sweep);
  // Removes the entry `name` of `dir` when it is a leftover of a killed run: exactly a temporary
  // name (temporary_name.h) of a file whose upper-cased name is in `leaves`, a regular file with
  // one link, made by a process that no longer runs. Tells each removal. Whether it went.
  bool RemoveIfLeftover(const std::string& dir, const std::string& name,
                        std::initializer_list<std::string_view> leaves);
  void Learned(const std::string& dir, const std::string& leaf, bool added);
  // The rest of `Resolve` once the directory `r.dir` holding the last part `last` of the name is
  // found (`below_root`: the name's only part, right below a drive root).
  Resolved ResolveLast(Resolved r, const std::string& last, bool below_root, Leaf leaf,
                       NameOrigin origin);

  // Where a name's directory was found: its host directory and the name's last part.
  struct Walked {
    std::string dir;
    std::string last;
    bool single = false;
  };
  static constexpr std::size_t kWalkedKept = 1024;

  DriveRoots roots_;
  Diagnostics& diagnostics_;
  std::optional<DriveTable> drives_;  // made at the first name, so the current directory counts
  std::array<signed char, 26> root_usable_{};  // per drive: 0 not yet looked at, 1 yes, -1 no
  std::array<bool, 26> unmapped_told_{};
  bool no_current_drive_told_ = false;
  bool relative_told_ = false;
  bool not_dos_told_ = false;
  std::unordered_map<std::string, Listing> listings_;
  std::unordered_map<std::string, std::string> directories_;  // dir + "/" + UPPER -> spelling
  std::unordered_map<std::string, std::string> identities_;   // host directory -> its identity
  // Names (from the board, and typed) whose directory was found, for the run.
  std::array<std::unordered_map<std::string, Walked>, 2> walked_;
  std::unordered_set<std::string> typed_;       // names the sysop typed
  std::unordered_set<std::string> links_told_;  // links refused and told
  std::unordered_set<std::string> swept_;       // directories cleared of leftover lists in this run
  std::unordered_set<std::string> swept_leaves_;  // dir + "/" + UPPER leaf, for other files
  int listings_read_ = 0;
};

}  // namespace tik
