#include "tiktop/tiktop.h"

#include <cstdlib>
#include <optional>
#include <set>

#include "common/dos/directory_lock.h"
#include "common/dos/owned_file.h"
#include "common/dos/stop_request.h"
#include "common/dos/text_file.h"
#include "common/dos/text_lines.h"
#include "common/run/main_input.h"
#include "common/run/program.h"
#include "common/text/text.h"
#include "counterfield/area_line.h"
#include "counterfield/list_entry_inline.h"
#include "counterfield/list_run.h"
#include "tiktop/area_list.h"
#include "tiktop/bulletin.h"
#include "tiktop/bulletin_html.h"
#include "tiktop/bulletin_text.h"
#include "tiktop/history_file.h"
#include "tiktop/output_file.h"
#include "tiktop/ranking.h"
#include "tiktop/settings.h"

namespace tik::tiktop {

namespace {

constexpr CodeAddress kAreaRead{0x0001, 0x0085};
constexpr CodeAddress kAreaClose{0x0001, 0x00C4};
constexpr CodeAddress kListRead{0x0004, 0x0112};
constexpr CodeAddress kListClose{0x0004, 0x0131};
constexpr CodeAddress kBulletinOverInput{0x0004, 0x01F0};
constexpr OutputAddresses kBulletinWrite{
    .create = {0x0004, 0x0200},
    .write = {0x0004, 0x0214},
    .sync = {0x0004, 0x0228},
    .close = {0x0004, 0x0230},
    .replace = {0x0004, 0x0245},
    .sync_directory = {0x0004, 0x0251},
};

// The counts a run ranks by: as read (all time), or, with a history, the downloads of the period;
// and what the run records in the history.
class CountsRead {
 public:
  CountsRead(const Settings& settings, History* history) : settings_(settings), history_(history) {
    if (history_ != nullptr && settings_.days > 0)
      start_ = history_->Start(settings_.today, settings_.days);
  }

  // The count `reading` ranks with, read in the list of the host directory `directory`.
  Int16 Take(const EntryReading& reading, const std::string& directory) {
    if (history_ == nullptr || IsHeadingName(reading.name)) return reading.count;
    if (settings_.days == 0 || start_.first_run) {
      history_->Record(directory, reading.name, reading.count, settings_.today);
      return reading.count;
    }
    return history_->RecordAndCount(directory, reading.name, reading.count, settings_.today,
                                    start_.baseline);
  }

  // Whether `Take` records the entries in a history (and may rank them by another count).
  bool Records() const { return history_ != nullptr; }

  // What the rows' counts are, for the heading.
  CountsOf Counts() const {
    CountsOf counts;
    counts.days = settings_.days;
    if (settings_.days == 0) return counts;
    if (history_ == nullptr) {
      counts.history_unread = true;
    } else if (start_.first_run) {
      counts.first_run = true;
    } else if (!start_.exact) {
      counts.since = IsoDate(start_.baseline);
    }
    return counts;
  }

 private:
  const Settings& settings_;
  History* history_;
  PeriodStart start_;
};

// The host directory of a list, which keys its entries in the history: from what stands under
// its name, `list`.
std::string HostDirectoryOf(const std::string& list_name, const DiskEntry& list) {
  const std::string& path = list.host_path;
  const std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return list_name;
  return path.substr(0, cut == 0 ? 1 : cut);  // a list in "/" keys its entries by "/"
}

// Reads the open AREAS.CTL to its end, and closes it.
std::vector<Area> ReadAreas(FileHandle area_file, DosFiles& files, Diagnostics& diagnostics) {
  AreaList areas;
  InputLines lines(files, area_file, kAreaLineRead, kAreaRead, kAreaClose, diagnostics,
                   "AREAS.CTL");
  std::string area_line;
  while (lines.Next(area_line)) areas.Take(area_line);
  return areas.Finish();
}

// What stands under the names of the files a run reads, each looked up once for all the checks
// of the run and for the reading of the lists.
class InputsLooked {
 public:
  InputsLooked(const Settings& settings, const std::vector<Area>& areas, DosFiles& files)
      : settings_(settings),
        areas_(areas),
        files_(files),
        lists_(areas.size()),
        backups_(areas.size()) {}

  const DiskEntry& AreaFile() { return Look(settings_.area_file, area_file_); }
  // The area's FILES.BBS, and its FILES.BAK.
  const DiskEntry& List(std::size_t area) {
    return Look(areas_[area].path + "FILES.BBS", lists_[area]);
  }
  const DiskEntry& Backup(std::size_t area) {
    return Look(areas_[area].path + "FILES.BAK", backups_[area]);
  }
  // The key of the area's FILES.BAK alone: its directory is looked for, not the file.
  std::string BackupKey(std::size_t area) { return files_.KeyOf(areas_[area].path + "FILES.BAK"); }
  // The area's FILES.BBS when its turn comes to be read: a directory that could not be found at
  // the start of the run is looked for again, as it may have been made while the areas before
  // it were read.
  const DiskEntry& ListToRead(std::size_t area) {
    if (lists_[area] && lists_[area]->error != kOk) lists_[area].reset();
    return List(area);
  }

 private:
  const DiskEntry& Look(const std::string& name, std::optional<DiskEntry>& entry) {
    if (!entry) entry = files_.Look(name);
    return *entry;
  }

  const Settings& settings_;
  const std::vector<Area>& areas_;
  DosFiles& files_;
  std::optional<DiskEntry> area_file_;
  std::vector<std::optional<DiskEntry>> lists_;
  std::vector<std::optional<DiskEntry>> backups_;
};

// Offers every entry of the area's list, the `place`th of AREAS.CTL; false when the area has no
// list to read. The list is read in `buffers`.
bool ReadList(const Area& area, InputsLooked& inputs, std::size_t place, const Settings& settings,
              DosFiles& files, Console& console, Diagnostics& diagnostics, WaitNotices& notices,
              TopEntries& top, std::set<std::string>& lists_read, CountsRead& counts,
              std::set<std::string>& directories_read, TextBuffers& buffers) {
  if (area.cut) {
    diagnostics.Line("area " + area.title + ": Path too long - " + area.path +
                     " bypassed (its Download line runs past " + std::to_string(kAreaLineMax) +
                     " characters)");
    return false;
  }
  const std::string list_name = area.path + "FILES.BBS";
  if (list_name.size() > kNameMax) {
    diagnostics.Line("area " + area.title + ": the list name " + list_name + " is longer than " +
                     std::to_string(kNameMax) + " characters; passed over");
    return false;
  }
  // Two areas on one directory (however AREAS.CTL spells it) would list every entry twice. A
  // directory that cannot be found has no key: its lock or open below says why it is passed over.
  const DiskEntry& listed = inputs.ListToRead(place);
  if (!listed.key.empty() && !lists_read.insert(listed.key).second) {
    diagnostics.Line("area " + area.title + ": " + list_name + " was read for an earlier area");
    return false;
  }
  // No run of the counters rewrites the list while it is read.
  const DirectoryLock lock(files, notices, list_name, area.path);
  DosResult<FileHandle> list{-1, lock.error()};
  if (lock.error() == kOk) list = files.OpenRead(list_name);
  if (lock.error() == kLockViolation) {
    diagnostics.Line("area " + area.title + ": another run held " + area.path +
                     " past the wait (--wait=" + std::to_string(notices.wait_seconds()) +
                     "); passed over");
    return false;
  }
  if (!list.ok()) {
    diagnostics.Line("area " + area.title + ": no list " + list_name + "; passed over");
    return false;
  }
  console.WriteLine(Join("       Reading ", list_name));
  OwnedFile owned_list(files, list.value);
  TextReader reader(files, list.value, kListRead, buffers);
  const std::string directory = HostDirectoryOf(list_name, listed);
  const std::string_view delimiters = settings.delimiters;
  // Where the run or line in hand begins in the list, as far as the order of the lines goes:
  // each run moves it on by its size, each line taken alone by its own and one more.
  std::size_t place_in_list = 0;
  // An entry the history records, or one counted as often as the last one kept, is taken here;
  // most entries of a big board, counted fewer times than the last one kept, are not.
  const auto take = [&](EntryReading & reading, std::size_t at) __attribute__((noinline)) {
    reading.count = counts.Take(reading, directory);
    if (top.MayTake(reading.count)) top.Offer(reading, place, at);
  };
  const bool recorded = counts.Records();
  const auto offer = [&](EntryReading& reading, std::size_t in_run) {
    if (recorded || top.MayTake(reading.count)) take(reading, place_in_list + in_run);
  };
  EntryReading reading;
  ListRunReader runs(delimiters);
  // The lines the buffer holds whole are looked through together: once the entries kept are
  // counted 10 times or more, only the lines that can hold such a count are read.
  reader.ForEachLineRun(
      [&](std::string_view run) {
        // An entry counted fewer times than the last one kept is not taken: its line need not
        // be read. The history records every entry.
        runs.Read(run, recorded ? Int16{0} : top.LeastTaken(), reading, offer);
        place_in_list += run.size();
      },
      [&](std::string_view text, std::string_view) {
        if (ReadListEntryInto(text, delimiters, reading)) offer(reading, 0);
        place_in_list += text.size() + 1;
      });
  CheckIo(owned_list.Close(), kListClose);
  directories_read.insert(directory);
  return true;
}

// What a list or AREAS.CTL put into the bulletin with its control bytes (0 to 31, 127) as blanks:
// a caller's terminal takes no escape sequence or bell from a description. The bulletin's own
// ANSI colours are added after this; CP437 glyphs stay.
void BlankControlBytes(Bulletin& bulletin) {
  auto blank = [](std::string& text) {
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  };
  for (BulletinRow& row : bulletin.rows) {
    blank(row.name);
    blank(row.area);
    blank(row.description);
  }
}

// Stops the run with 5 (access denied), nothing written, when the file `output` (the bulletin,
// the history), which `written` stands under, would take the place of a file the run reads:
// AREAS.CTL, the FILES.BBS or FILES.BAK of an area it names, or the run's other output `other`.
// The same file is the same host path once looked up, or the same device and inode (a second
// name).
void RefuseOutputOverInput(const std::string& output, const DiskEntry& written,
                           const std::string& what_output, const std::string& other,
                           const DiskEntry* other_entry, const std::string& what_other,
                           const Settings& settings, const std::vector<Area>& areas,
                           InputsLooked& inputs) {
  // A file that leads nowhere fails when it is written, with its own error.
  if (written.error != kOk) return;
  auto refuse_if_same = [&](const std::string& name, const DiskEntry& input,
                            const std::string& what) {
    if (input.error != kOk) return;
    const bool same_file = written.kind != DiskEntry::kNone && input.kind != DiskEntry::kNone &&
                           written.inode != 0 && written.device == input.device &&
                           written.inode == input.inode;
    if (input.key != written.key && !same_file) return;
    IoFailure failure{"write the " + what_output + " over", output, written.host_path};
    failure.reason = "it is " + what + " " + name + ", which this run reads; nothing written";
    throw IoErrorStop{kAccessDenied, kBulletinOverInput, std::move(failure)};
  };
  refuse_if_same(settings.area_file, inputs.AreaFile(), "the area file");
  if (other_entry != nullptr) refuse_if_same(other, *other_entry, what_other);
  // An output that is missing, or that has one name only, is a backup list only under that
  // list's own name: its key tells, and the backup lists, which nothing else reads, are not
  // looked for.
  const bool one_name = written.kind == DiskEntry::kNone || written.links == 1;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const Area& area = areas[i];
    refuse_if_same(area.path + "FILES.BBS", inputs.List(i), "the list of area " + area.title + ",");
    const std::string backup = area.path + "FILES.BAK";
    if (one_name) {
      DiskEntry named;
      named.key = inputs.BackupKey(i);
      if (named.key.empty()) continue;
      refuse_if_same(backup, named, "the backup list of area " + area.title + ",");
    } else {
      refuse_if_same(backup, inputs.Backup(i), "the backup list of area " + area.title + ",");
    }
  }
}

// Ranks the entries of every list that AREAS.CTL names and writes the bulletin.
void MakeBulletin(const Started<Settings>& started, DosFiles& files, Console& console,
                  Diagnostics& diagnostics, int wait_seconds) {
  const Settings& settings = started.settings;
  const std::vector<Area> areas = ReadAreas(started.input, files, diagnostics);
  // Before any list is read: a mistaken command line costs nothing but this run.
  InputsLooked inputs(settings, areas, files);
  const DiskEntry bulletin_entry = files.Look(settings.bulletin);
  std::optional<DiskEntry> history_entry;
  if (!settings.history.empty()) history_entry = files.Look(settings.history);
  RefuseOutputOverInput(settings.bulletin, bulletin_entry, "bulletin", settings.history,
                        history_entry ? &*history_entry : nullptr, "the history of counts",
                        settings, areas, inputs);
  if (history_entry)
    RefuseOutputOverInput(settings.history, *history_entry, "history", "", nullptr, "", settings,
                          areas, inputs);
  std::optional<History> history;
  if (!settings.history.empty()) history = LoadHistory(settings.history, files, diagnostics);
  CountsRead counts(settings, history ? &*history : nullptr);
  std::set<std::string> directories_read;
  TopEntries top(static_cast<std::size_t>(settings.entries));
  WaitNotices notices(diagnostics, wait_seconds);
  std::vector<std::string> titles;
  std::set<std::string> lists_read;
  std::size_t read = 0;
  // One read buffer lent to the reading of every list: made for each, it would be made, cleared
  // and given back once an area.
  TextBuffers buffers;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    CheckBreak();
    titles.push_back(areas[i].title);
    if (ReadList(areas[i], inputs, i, settings, files, console, diagnostics, notices, top,
                 lists_read, counts, directories_read, buffers))
      ++read;
  }
  const std::vector<RankedEntry> ranked = top.Ranked();
  Bulletin bulletin = BuildBulletin(ranked, titles, counts.Counts());
  const std::string page = settings.html ? RenderBulletinHtml(bulletin, settings.today) : "";
  BlankControlBytes(bulletin);
  WriteInPlace(settings.bulletin,
               settings.html ? page : RenderBulletinText(bulletin, settings.ansi), true,
               kBulletinWrite, files);
  // The bulletin first: a history is never ahead of what callers were shown.
  if (history) {
    history->Close(settings.today, directories_read);
    SaveHistory(settings.history, *history, files);
  }
  console.WriteLine(Join("Bulletin written to ", settings.bulletin));
  diagnostics.Line(std::to_string(read) + " of " + std::to_string(areas.size()) + " areas read, " +
                   std::to_string(ranked.size()) +
                   (ranked.size() == 1 ? " entry in " : " entries in ") + settings.bulletin);
}

}  // namespace

int RunTiktop(const std::vector<std::string>& words, DosFiles& files, Console& console,
              Diagnostics& diagnostics) {
  ProgramRun run(Texts(), words, files, console, diagnostics);
  if (const auto code = run.Begin()) return *code;
  try {
    const StartUpOutcome<Settings> started = StartUp(run.params(), run.disk(), console, diagnostics,
                                                     run.own_options(), std::getenv("TIK_TODAY"));
    if (!started) return run.ShowUsage();
    MakeBulletin(*started, run.disk(), console, diagnostics, run.wait_seconds());
    return 0;
  } catch (...) {
    return run.Stopped();
  }
}

}  // namespace tik::tiktop
