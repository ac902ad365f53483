// What tiklog remembers of a log between runs, kept in a small text file beside the log: which
// file the log is, how far it has been handled, the downloads left pending, and the last line
// while it has no line end yet. Also the journal records that a run appends, one before each
// list replacement, so that a run stopped at any instant is settled by the next one.
//
//   tik-state 1
//   log 2049 1311 9f3a0c2d41e7b655 1          device, inode, digest of the first line, has one
//   position 1893 24 0                         bytes handled, lines handled, ended in a lone CR
//   last-run 2026-12-17 03:00:12
//   tail = 17 Dec 03:01:09 MAX  DL-Z C:\MAX\FILE\UTIL\PKZ   (the unterminated last line)
//   pending 3 2026-12-16 permission = 16 Dec 22:10:05 MAX  DL-Z C:\MAX\FILE\GAMES\DOOM.ZIP
//   counted 2049 1311 2011                     a line past `position` that a stopped run counted
//   end
//
// Texts are kept byte for byte: "\" is written "\\", a control character "\xHH".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/state_disk.h"

namespace tik::tiklog {

// A download that could not be counted because of the setup, kept until it meets an outcome.
struct PendingDownload {
  std::uint64_t id = 0;  // stable within the state, for the journal
  std::string since;     // "YYYY-MM-DD": the local date of the run that first left it pending
  std::string reason;    // one word: "permission", "read-only", "no-space", ...
  std::string line;      // the whole log line
};

// A log line past `position` whose list a stopped run replaced: not to be counted again.
struct CountedLine {
  FileId log;
  std::uint64_t end = 0;  // the byte after its line end
  bool operator==(const CountedLine&) const = default;
};

struct LogState {
  FileId log;
  std::uint64_t first_line_digest = 0;
  bool has_first_line = false;  // the digest is of a whole first line
  std::uint64_t position = 0;   // bytes of the log handled, line ends included
  std::uint64_t lines = 0;      // lines handled
  bool after_cr = false;        // the last line handled ended in a CR that may be followed by LF
  std::string last_run;         // "YYYY-MM-DD HH:MM:SS", local time
  std::optional<std::string> tail;
  std::vector<PendingDownload> pending;
  std::uint64_t next_pending_id = 1;
  std::vector<CountedLine> counted;
};

inline constexpr int kStateVersion = 1;

std::string FormatState(const LogState& state);

// Reads `text` into `state`; false with `why` when it is damaged or of a newer version.
bool ParseState(std::string_view text, LogState& state, std::string& why);

// One record of the journal: a list about to be replaced for the log lines it counts (every
// download of that list in a slice of the log), or for one pending download.
//
//   count log 2049 1311 2011 list 2049 77 D:\\UPLOAD\\FILES.BBS          one log line
//   count lines 2049 1311 3 2011 2093 2170 list 2049 78 D:\\UPLOAD\\FILES.BBS
//   count pending 3 list 2049 79 D:\\GAMES\\FILES.BBS
struct JournalRecord {
  bool pending = false;
  FileId log;                       // for log lines: the log file
  std::vector<std::uint64_t> ends;  // ... and the byte after each line's end, in log order
  std::uint64_t pending_id = 0;     // for a pending download
  FileId new_list;                  // the identity the list takes when the replacement happens
  std::string list_name;            // the list, as the log line names it
};

std::string FormatJournalRecord(const JournalRecord& record);

// The whole records of `text`, in order; a last record cut short (no line end) was never
// complete on the disk and is left out, as is anything unreadable.
std::vector<JournalRecord> ParseJournal(std::string_view text);

// FNV-1a, for the log's first line.
std::uint64_t Digest(std::string_view bytes, std::uint64_t seed = 1469598103934665603ull);

// Whether `text` has the form YYYY-MM-DD, in digits.
bool IsDate(std::string_view text);

std::string EscapeText(std::string_view text);
bool UnescapeText(std::string_view text, std::string& out);

}  // namespace tik::tiklog
