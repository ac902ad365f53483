#include "tikflip/file_area.h"

#include "common/list_rewrite.h"
#include "common/text.h"
#include "common/toolkit.h"
#include "tikflip/fix_line.h"

namespace tik::tikflip {

namespace {

constexpr std::size_t kNameMax = 64;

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

AreaOutcome FINDFILEAREA(const std::string& AREAFILELINE, DosFiles& files, Console& console,
                         const std::string& DELIMITERS, WaitNotices& waits, TextBuffers& buffers) {
  const std::size_t J = Pos(" DOWNLOAD ", AREAFILELINE) + 10;
  // Everything after the keyword, a trailing comment included, with every blank removed.
  const std::string path = STRIP(
      'A', ' ', Copy(AREAFILELINE, static_cast<long>(J), static_cast<long>(AREAFILELINE.size())));
  if (path.size() + 9 > kNameMax) {
    // The list names would be cut short, and could name another directory's files.
    console.WriteLine(Join(Join("Path too long - ", path), " bypassed."));
    return AreaOutcome::kTooLong;
  }
  const std::string& PATH = path;
  const std::string FILESBBSBACKUPNAME = PATH + "FILES.BAK";
  const std::string FILESBBSNAME = PATH + "FILES.BBS";

  // From the existence test until both lists are closed, no other run works in this directory.
  DirectoryLock lock(files, waits, FILESBBSNAME, PATH);
  if (lock.error() != kOk || !files.Exists(FILESBBSNAME)) {
    console.WriteLine(Join(Join("Directory path ", PATH), " does not exist"));
    return AreaOutcome::kMissing;
  }
  if (files.Exists(FILESBBSBACKUPNAME)) CheckIo(files.Erase(FILESBBSBACKUPNAME), kBackupErase);

  ListRewrite job;
  job.list_name = FILESBBSNAME;
  job.backup_name = FILESBBSBACKUPNAME;
  job.keep_backup = true;
  job.announce = [&] { console.WriteLine(Join("       Converting ", FILESBBSNAME)); };
  job.fix = [&](std::string& INPUTLINE) {
    if (IsFileEntry(INPUTLINE)) FIXLINE(INPUTLINE, DELIMITERS);
  };
  job.may_change = IsFileEntry;
  // Comment and continuation lines begin with a blank or "-", and empty lines are no entries.
  job.may_change_first = FirstBytes::AllBut(" -\r\n");
  job.buffers = &buffers;
  // The backup stays: it is the sysop's way back to the end-form list.
  RewriteList(files, job, kRewriteSites);
  return AreaOutcome::kConverted;
}

}  // namespace tik::tikflip
