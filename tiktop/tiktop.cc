#include "tiktop/tiktop.h"

#include <set>

#include "common/dos/directory_lock.h"
#include "common/dos/owned_file.h"
#include "common/dos/stop_request.h"
#include "common/dos/text_file.h"
#include "common/run/main_input.h"
#include "common/run/program.h"
#include "common/text/text.h"
#include "counterfield/area_line.h"
#include "tiktop/area_list.h"
#include "tiktop/bulletin.h"
#include "tiktop/bulletin_text.h"
#include "tiktop/ranking.h"
#include "tiktop/settings.h"

namespace tik::tiktop {

namespace {

constexpr CodeAddress kAreaRead{0x0001, 0x0085};
constexpr CodeAddress kAreaClose{0x0001, 0x00C4};
constexpr CodeAddress kListRead{0x0004, 0x0112};
constexpr CodeAddress kListClose{0x0004, 0x0131};
constexpr CodeAddress kBulletinOverInput{0x0004, 0x01F0};
constexpr CodeAddress kBulletinCreate{0x0004, 0x0200};
constexpr CodeAddress kBulletinWrite{0x0004, 0x0214};
constexpr CodeAddress kBulletinSync{0x0004, 0x0228};
constexpr CodeAddress kBulletinClose{0x0004, 0x0230};
constexpr CodeAddress kBulletinReplace{0x0004, 0x0245};
constexpr CodeAddress kBulletinSyncDirectory{0x0004, 0x0251};

// Reads the open AREAS.CTL to its end, and closes it.
std::vector<Area> ReadAreas(FileHandle area_file, DosFiles& files, Diagnostics& diagnostics) {
  AreaList areas;
  InputLines lines(files, area_file, kAreaLineRead, kAreaRead, kAreaClose, diagnostics,
                   "AREAS.CTL");
  std::string area_line;
  while (lines.Next(area_line)) areas.Take(area_line);
  return areas.Finish();
}

// Offers every entry of the area's list; false when the area has no list to read.
bool ReadList(const Area& area, std::size_t place, const Settings& settings, DosFiles& files,
              Console& console, Diagnostics& diagnostics, WaitNotices& notices, TopEntries& top,
              std::set<std::string>& lists_read) {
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
  // Two areas on one directory (however AREAS.CTL spells it) would list every entry twice.
  const std::string key = files.Look(list_name).key;
  if (!lists_read.insert(key).second) {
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
  TextReader reader(files, list.value, kListRead);
  std::size_t line = 0;
  reader.ForEachLine([&](std::string_view text, std::string_view) {
    if (const auto reading = ReadListEntry(text, settings.delimiters))
      top.Offer(*reading, place, line);
    ++line;
  });
  CheckIo(owned_list.Close(), kListClose);
  return true;
}

// Writes the bulletin beside its final name and puts it there in one step, so a caller who
// opens it during the run sees the old bulletin or the new one, never half of one. It is the
// run's own until its data is in; then it takes the old bulletin's owner, group, mode and access
// list, or, where there was none (or a link stood in its place), the mode 0644.
void WriteBulletin(const std::string& bulletin, const std::string& text, DosFiles& files) {
  OwnedFile old_bulletin(files);
  if (files.Look(bulletin).kind == DiskEntry::kFile) {
    const DosResult<FileHandle> opened = files.OpenRead(bulletin);
    if (opened.ok()) old_bulletin.Reset(opened.value);
  }
  DosResult<TemporaryFile> made = files.CreateTemporaryFor(bulletin);
  CheckIo(made, kBulletinCreate);
  const TemporaryFile& temporary = made.value;
  try {
    if (old_bulletin.is_open()) files.CopyOwner(old_bulletin.get(), temporary.file);
    CheckIo(files.Write(temporary.file, text.data(), text.size()), kBulletinWrite);
    if (old_bulletin.is_open())
      files.CopyMode(old_bulletin.get(), temporary.file);
    else
      files.GiveNewFileMode(temporary.file);
    CheckIo(files.Sync(temporary.file), kBulletinSync);
  } catch (...) {
    files.Close(temporary.file);
    files.Remove(temporary.name);
    throw;
  }
  old_bulletin.Close();
  const DosStatus closed = files.Close(temporary.file);
  if (closed.ok()) {
    const DosStatus replaced = files.ReplaceWith(temporary.name, bulletin);
    if (replaced.ok()) {
      CheckIo(files.SyncDirectoryOf(bulletin), kBulletinSyncDirectory);
      return;
    }
    files.Remove(temporary.name);
    CheckIo(replaced, kBulletinReplace);
  }
  files.Remove(temporary.name);
  CheckIo(closed, kBulletinClose);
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

// Stops the run with 5 (access denied), nothing written, when the bulletin would take the place
// of a file the run reads: AREAS.CTL, or the FILES.BBS or FILES.BAK of an area it names. The
// same file is the same host path once looked up, or the same device and inode (a second name).
void RefuseBulletinOverInput(const Settings& settings, const std::vector<Area>& areas,
                             DosFiles& files) {
  const DiskEntry bulletin = files.Look(settings.bulletin);
  // A bulletin that leads nowhere fails when it is written, with its own error.
  if (bulletin.error != kOk) return;
  auto refuse_if_same = [&](const std::string& name, const std::string& what) {
    const DiskEntry input = files.Look(name);
    if (input.error != kOk) return;
    const bool same_file = bulletin.kind != DiskEntry::kNone && input.kind != DiskEntry::kNone &&
                           bulletin.inode != 0 && bulletin.device == input.device &&
                           bulletin.inode == input.inode;
    if (input.key != bulletin.key && !same_file) return;
    IoFailure failure{"write the bulletin over", settings.bulletin, bulletin.host_path};
    failure.reason = "it is " + what + " " + name + ", which this run reads; nothing written";
    throw IoErrorStop{kAccessDenied, kBulletinOverInput, std::move(failure)};
  };
  refuse_if_same(settings.area_file, "the area file");
  for (const Area& area : areas) {
    refuse_if_same(area.path + "FILES.BBS", "the list of area " + area.title + ",");
    refuse_if_same(area.path + "FILES.BAK", "the backup list of area " + area.title + ",");
  }
}

// Ranks the entries of every list that AREAS.CTL names and writes the bulletin.
void MakeBulletin(const Started<Settings>& started, DosFiles& files, Console& console,
                  Diagnostics& diagnostics, int wait_seconds) {
  const Settings& settings = started.settings;
  const std::vector<Area> areas = ReadAreas(started.input, files, diagnostics);
  // Before any list is read: a mistaken command line costs nothing but this run.
  RefuseBulletinOverInput(settings, areas, files);
  TopEntries top(static_cast<std::size_t>(settings.entries));
  WaitNotices notices(diagnostics, wait_seconds);
  std::vector<std::string> titles;
  std::set<std::string> lists_read;
  std::size_t read = 0;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    CheckBreak();
    titles.push_back(areas[i].title);
    if (ReadList(areas[i], i, settings, files, console, diagnostics, notices, top, lists_read))
      ++read;
  }
  const std::vector<RankedEntry> ranked = top.Ranked();
  Bulletin bulletin = BuildBulletin(ranked, titles);
  BlankControlBytes(bulletin);
  WriteBulletin(settings.bulletin, RenderBulletinText(bulletin, settings.ansi), files);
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
    const StartUpOutcome<Settings> started =
        StartUp(run.params(), run.disk(), console, diagnostics);
    if (!started) return run.ShowUsage();
    MakeBulletin(*started, run.disk(), console, diagnostics, run.wait_seconds());
    return 0;
  } catch (...) {
    return run.Stopped();
  }
}

}  // namespace tik::tiktop
