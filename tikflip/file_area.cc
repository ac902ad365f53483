#include "tikflip/file_area.h"

#include "common/run/list_rewrite.h"
#include "common/text/text.h"
#include "tikflip/fix_line.h"

namespace tik::tikflip {

namespace {

constexpr CodeAddress kBackupErase{0x0003, 0x0122};
constexpr RewriteSites kRewriteSites{
    .open_list = {0x0003, 0x0150},
    .create = {0x0003, 0x0139},
    .read = {0x0003, 0x01A4},
    .write = {0x0003, 0x01D0},
    .sync = {0x0003, 0x01E3},
    .close_new = {0x0003, 0x01EB},
    .keep_backup = {0x0003, 0x0170},
    .sync_backup = {0x0003, 0x0176},
    .replace = {0x0003, 0x0187},
    .sync_directory = {0x0003, 0x01FE},
    .close_old = {0x0003, 0x01F6},
    .heap = {0x0003, 0x01B8},
};

}  // namespace

AreaOutcome FINDFILEAREA(const std::string& path, DosFiles& files, Console& console,
                         const std::string& delimiters, WaitNotices& waits, TextBuffers& buffers,
                         ConversionRun& run, Diagnostics& diagnostics) {
  if (path.size() + 9 > kNameMax) {
    // The list names would be cut short, and could name another directory's files.
    console.WriteLine(Join(Join("Path too long - ", path), " bypassed."));
    return AreaOutcome::kTooLong;
  }
  const std::string backup_name = path + "FILES.BAK";
  const std::string list_name = path + "FILES.BBS";
  // Converting a list twice would put a field with 0 in front of every live count, and leave
  // the once-converted list as FILES.BAK in place of the original.
  const std::string key = files.KeyOf(list_name);
  if (run.converted.count(key) > 0) {
    diagnostics.Line(list_name + ": converted already in this run; passed over");
    return AreaOutcome::kConvertedBefore;
  }

  // From the existence test until both lists are closed, no other run works in this directory.
  DirectoryLock lock(files, waits, list_name, path);
  if (lock.error() == kLockViolation)
    waits.Told(path + ": another run held it past the wait (--wait=" +
               std::to_string(waits.wait_seconds()) + "): passed over");
  if (lock.error() != kOk || !files.Exists(list_name)) {
    console.WriteLine(Join(Join("Directory path ", path), " does not exist"));
    return AreaOutcome::kMissing;
  }
  // Before FILES.BAK goes: what a board appended to the list during a run cut short after its
  // rename is still there.
  CarryOverLeftAppends(files, list_name, backup_name, kRewriteSites, diagnostics);
  if (files.Exists(backup_name)) CheckIo(files.Erase(backup_name), kBackupErase);

  ListRewrite job;
  job.list_name = list_name;
  job.backup_name = backup_name;
  job.keep_backup = true;
  // An entry the board appends meanwhile is converted like the others.
  job.fix_carried = true;
  job.announce = [&] { console.WriteLine(Join("       Converting ", list_name)); };
  ListConversion conversion(delimiters);
  // Nearly every line of a list is an entry that changes: each is put together in the new list
  // straight from the old one's read buffer, and the lines between go in block copies.
  job.copy_lines = [&](TextReader& reader, TextWriter& writer) {
    conversion.CopyLines(reader, writer);
  };
  job.fix_into = [&](std::string_view input_line, std::string& fixed) {
    return conversion.AppendTo(input_line, fixed);
  };
  job.buffers = &buffers;
  // The backup stays: it is the sysop's way back to the end-form list.
  RewriteList(files, job, kRewriteSites);
  run.converted.insert(key);
  run.entries_left += conversion.left();
  if (job.kept_tail > 0) diagnostics.Line(KeptTail(list_name, job.kept_tail));
  return AreaOutcome::kConverted;
}

}  // namespace tik::tikflip
