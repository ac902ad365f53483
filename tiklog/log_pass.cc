#include "tiklog/log_pass.h"

#include <initializer_list>

#include "common/dos/owned_file.h"
#include "common/dos/text_file.h"
#include "common/dos/text_lines.h"
#include "common/run/list_rewrite.h"
#include "common/run/main_input.h"
#include "common/run/program.h"
#include "counterfield/counter_field.h"
#include "counterfield/increment.h"
#include "counterfield/list_entry.h"
#include "counterfield/log_line.h"
#include "tiklog/name_index.h"
#include "tiklog/upper_case.h"

namespace tik::tiklog {

namespace {

// Error stop addresses, one per call site.
constexpr CodeAddress kTestClose{0x0002, 0x01A3};
constexpr CodeAddress kTestErase{0x0002, 0x01B1};
constexpr CodeAddress kBackupErase{0x0002, 0x0305};
constexpr RewriteSites kRewriteSites{
    .open_list = {0x0002, 0x0270},
    .create = {0x0002, 0x0262},
    .read = {0x0002, 0x02A2},
    .write = {0x0002, 0x02C6},
    .sync = {0x0002, 0x02D9},
    .close_new = {0x0002, 0x02E1},
    .keep_backup = {0x0002, 0x0292},
    .sync_backup = {0x0002, 0x0298},
    .replace = {0x0002, 0x0284},
    .sync_directory = {0x0002, 0x02F7},
    .close_old = {0x0002, 0x02EF},
    .heap = {0x0002, 0x02B4},
};

}  // namespace

std::string LogTally::Summary() const {
  std::string text = std::to_string(counted) + (counted == 1 ? " download" : " downloads") +
                     " counted, " + std::to_string(lines_raised) +
                     (lines_raised == 1 ? " line" : " lines") + " raised; ";
  std::string reasons;
  auto reason = [&](int n, const char* why) {
    if (n == 0) return;
    reasons += (reasons.empty() ? "" : ", ") + std::to_string(n) + " " + why;
  };
  reason(not_in_list, "not in its list");
  reason(no_directory, "directory not found");
  reason(no_list, "no FILES.BBS");
  reason(too_long, "path too long");
  reason(no_name, "no file name");
  std::string pending;
  for (const auto& [why, n] : setup) {
    if (setup_pending) {
      pending += (pending.empty() ? "" : ", ") + std::to_string(n) + " " + why;
    } else {
      reason(n, why.c_str());
    }
  }
  if (!pending.empty()) text += "pending: " + pending + "; ";
  return text + (reasons.empty() ? "none passed over" : "not counted: " + reasons);
}

void LogPass::Unusable(int code, const IoFailure& failure, const std::string& path,
                       const std::string& backup_name, bool print) {
  setup_failure_ = ClassifySetupFailure(code, failure);
  // The console says what it always said; a retry of a pending download says it only when
  // another run held the directory past the wait.
  if (print && (!retrying_ || setup_failure_.key == "lock-wait"))
    console_.WriteLine(Join(Join("Directory path ", path), " does not exist"));
  std::string host = failure.host_path;
  if (host.empty()) host = files_.Look(backup_name).host_path;
  std::string told =
      (path.empty() ? std::string("the current directory") : path) + ": " + setup_failure_.words;
  if (!failure.reason.empty() && failure.reason != setup_failure_.words)
    told += " (" + failure.reason + ")";
  if (!host.empty()) told += ", at " + host;
  if (setup_failure_.pending) {
    told += tally_.setup_pending ? ": the download stays pending until a run can count it"
                                 : ": the download is not counted";
    ++tally_.setup[setup_failure_.words];
  } else {
    ++tally_.no_directory;
  }
  diagnostics_.Line(told);
}

bool LogPass::WarnFormMismatch(const std::string& list_name, std::string_view filename,
                               std::string_view line) {
  // Told once per list and run: a board kept in another form or style gets a second counter on
  // every downloaded entry.
  if (warned_.count(list_name)) return true;
  if (!BelongsToFile(filename, line, settings_.delimiters[0])) return false;
  const std::string why =
      FormMismatch(line, filename.size(), settings_.count_location, settings_.delimiters);
  if (why.empty()) return false;
  warned_.insert(list_name);
  diagnostics_.Line(list_name + ": " + std::string(filename) + " " + why +
                    "; a second count was started beside it");
  return true;
}

DosStatus LogPass::PrepareDirectory(const std::string& list_name, const std::string& backup_name) {
  // Before the test file below empties FILES.BAK: what a board appended to a list during a run
  // cut short after its rename is still there.
  CarryOverLeftAppends(files_, list_name, backup_name, kRewriteSites, diagnostics_);
  // An empty FILES.BAK, created and erased, proves the directory can take the new list.
  DosResult<FileHandle> test = files_.Create(backup_name);
  if (!test.ok()) return DosStatus(test.error, std::move(test.failure));
  CheckIo(files_.Close(test.value), kTestClose);
  CheckIo(files_.Erase(backup_name), kTestErase);
  return {};
}

LineOutcome LogPass::DirectoryUnusable(int code, const IoFailure& failure, const std::string& path,
                                       const std::string& backup_name) {
  Unusable(code, failure, path, backup_name, true);
  return LineOutcome::kNoDirectory;
}

void LogPass::Run(FileHandle log) {
  InputLines lines(files_, log, kLogLineMax, kLogRead, kLogClose, diagnostics_, "the log");
  std::string input_line;
  while (lines.Next(input_line)) CHECKLOGFILELINE(input_line, lines.cut());
}

LineOutcome LogPass::CHECKLOGFILELINE(const std::string& log_file_line, bool line_was_cut) {
  const LoggedFile logged = ReadLogLine(log_file_line, settings_.include_display);
  if (!logged.counted) return LineOutcome::kNotCounted;
  // A path ending in "\", "/" or ":" names no file; every line of the list would match it.
  if (logged.filename.empty()) {
    ++tally_.no_name;
    return LineOutcome::kNotCounted;
  }
  const std::string& path = logged.path;
  const std::string& filename = logged.filename;
  if (logged.too_long || line_was_cut) {
    // Cut names could be another file's or another list's: nothing is touched.
    console_.WriteLine(Join(Join(Join("Path too long - ", path), filename), " bypassed."));
    ++tally_.too_long;
    return LineOutcome::kNotCounted;
  }
  const std::string backup_name = path + "FILES.BAK";
  const std::string list_name = path + "FILES.BBS";

  // From the test file to the backup's erase, no other run works in this directory.
  DirectoryLock lock(files_, waits_, backup_name, path);
  if (lock.error() != kOk)
    return DirectoryUnusable(lock.error(), lock.failure(), path, backup_name);
  DosStatus ready = PrepareDirectory(list_name, backup_name);
  if (!ready.ok()) return DirectoryUnusable(ready.error, ready.failure, path, backup_name);

  ListRewrite job;
  job.list_name = list_name;
  job.backup_name = backup_name;
  int raised = 0;
  job.fix = [&](std::string& input_line) {
    WarnFormMismatch(list_name, filename, input_line);
    if (CHECKFILENAME(settings_.count_location, filename, input_line, settings_.delimiters)) {
      ++raised;
      console_.WriteLine(kIncrementedLine);
    }
  };
  job.AskMayChange(FirstBytes::Of(FirstCharactersOf(filename)), [&](std::string_view line) {
    return BelongsToFile(filename, line, settings_.delimiters[0]);
  });
  job.buffers = &list_buffers_;
  if (before_replace)
    job.before_replace = [&](FileHandle new_list) { before_replace(list_name, new_list); };

  DosResult<FileHandle> opened = files_.OpenRead(list_name);
  if (!opened.ok()) {
    console_.WriteLine(Join(Join(Join(Join("FILES.BBS not found on path ", path), " - "), filename),
                            " bypassed."));
    ++tally_.no_list;
    return LineOutcome::kNotCounted;
  }
  // Stopped before the rewrite begins, the list stands as it was, and is let go.
  OwnedFile old_list(files_, opened.value);
  console_.WriteLine(Join(Join(Join(Join("Searching for ", filename), " in "), path), "FILES.BBS"));
  job.old_list = old_list.Release();
  auto tally_replaced = [&] {
    tally_.lines_raised += raised;
    ++(raised > 0 ? tally_.counted : tally_.not_in_list);
  };
  bool backed_up = false;
  try {
    backed_up = RewriteList(files_, job, kRewriteSites);
  } catch (const IoErrorStop& stop) {
    // Stopped after the new list took its name: the summary counts it as raised.
    const bool replaced =
        stop.at == kRewriteSites.sync_directory || stop.at == kRewriteSites.close_old;
    if (replaced) tally_replaced();
    throw;
  }
  tally_replaced();
  // The new list is whole and on the disk: the backup has served. A read-only list's backup
  // cannot be erased, as on DOS.
  if (backed_up) CheckIo(files_.Erase(backup_name), kBackupErase);
  if (job.kept_tail > 0) diagnostics_.Line(KeptTail(list_name, job.kept_tail));
  return LineOutcome::kReplaced;
}

SliceLine LogPass::Resolve(std::string_view text, bool cut, Slice& slice, SliceDownload& download) {
  // The reader gives at most `kLogLineMax` characters of a line; the names are built within them.
  text = text.substr(0, kLogLineMax);
  const LoggedPlaces logged = FindLoggedFile(text, settings_.include_display);
  if (!logged.counted) return SliceLine::kNothing;
  const std::size_t name_at = logged.path_at + logged.path_size;
  if (name_at == text.size()) {
    ++tally_.no_name;
    return SliceLine::kNothing;
  }
  // The names upper case, without a string of their own.
  char upper[kLogLineMax];
  const std::size_t size = text.size();
  CopyUpper(text.data() + logged.path_at, size - logged.path_at, upper + logged.path_at);
  download.path = slice.KeepPath(std::string_view(upper + logged.path_at, logged.path_size));
  slice.KeepText(download, text, std::string_view(upper + name_at, size - name_at));
  if (logged.too_long || cut) {
    download.said = SliceDownload::Said::kPathTooLong;
    download.settled = true;
    ++tally_.too_long;
    return SliceLine::kSettled;
  }
  return SliceLine::kToList;
}

std::string LogPass::ListKey(const std::string& path) {
  std::string key = files_.KeyOf(path + "FILES.BBS");
  // A name that leads nowhere groups only with its own spelling; its lock tells why.
  if (key.empty()) return std::string(1, '\0') + path;
  return key;
}

void LogPass::Show(const SliceDownload& download, const Slice& slice, std::string& lines) {
  const std::string_view path = slice.path(download);
  const std::string_view filename = slice.filename(download);
  // Each console line is its pieces joined, its first `kMaxText` characters kept, as `Join`
  // keeps them, written into `lines` without a string of its own.
  auto line = [&lines](std::initializer_list<std::string_view> pieces) {
    const std::size_t start = lines.size();
    for (std::string_view piece : pieces) lines.append(piece);
    if (lines.size() - start > kMaxText) lines.resize(start + kMaxText);
    lines.append("\r\n");
  };
  switch (download.said) {
    case SliceDownload::Said::kNothing:
      break;
    case SliceDownload::Said::kSearching:
      line({"Searching for ", filename, " in ", path, "FILES.BBS"});
      break;
    case SliceDownload::Said::kNoDirectory:
      line({"Directory path ", path, " does not exist"});
      break;
    case SliceDownload::Said::kNoList:
      line({"FILES.BBS not found on path ", path, " - ", filename, " bypassed."});
      break;
    case SliceDownload::Said::kPathTooLong:
      line({"Path too long - ", path, filename, " bypassed."});
      break;
  }
  for (int i = 0; i < download.raised; ++i) lines.append(kIncrementedLine).append("\r\n");
}

void LogPass::CountGroup(const std::vector<SliceDownload*>& group, const Slice& slice) {
  // The lock, the test file and the list go by the first spelling of the directory; each
  // download's console lines keep its own.
  const std::string& path = slice.path(*group.front());
  const std::string backup_name = path + "FILES.BAK";
  const std::string list_name = path + "FILES.BBS";
  auto unusable = [&](int code, const IoFailure& failure) {
    for (SliceDownload* download : group) {
      Unusable(code, failure, slice.path(*download), backup_name, false);
      download->said = SliceDownload::Said::kNoDirectory;
      download->pending = setup_failure_.pending;
      download->settled = true;
    }
  };

  // From the test file to the backup's erase, no other run works in this directory.
  DirectoryLock lock(files_, waits_, backup_name, path);
  if (lock.error() != kOk) return unusable(lock.error(), lock.failure());
  DosStatus ready = PrepareDirectory(list_name, backup_name);
  if (!ready.ok()) return unusable(ready.error, ready.failure);

  DosResult<FileHandle> opened = files_.OpenRead(list_name);
  if (!opened.ok()) {
    for (SliceDownload* download : group) {
      download->said = SliceDownload::Said::kNoList;
      download->settled = true;
      ++tally_.no_list;
    }
    return;
  }
  // Stopped before the rewrite begins, the list stands as it was, and is let go.
  OwnedFile old_list(files_, opened.value);

  std::vector<std::string_view> names;
  names.reserve(group.size());
  for (const SliceDownload* download : group) names.push_back(slice.filename(*download));
  NameIndex index(names, settings_.delimiters[0]);
  // Each download's list, as its log line spells it: one string a spelling.
  std::vector<std::string> own_lists;
  std::vector<std::uint32_t> spelling(slice.path_count(), UINT32_MAX);
  std::vector<std::uint32_t> own_list_of;
  own_list_of.reserve(group.size());
  for (const SliceDownload* download : group) {
    std::uint32_t& known = spelling[download->path];
    if (known == UINT32_MAX) {
      known = static_cast<std::uint32_t>(own_lists.size());
      own_lists.push_back(slice.path(*download) + "FILES.BBS");
    }
    own_list_of.push_back(known);
  }
  // Whether each spelling's list was told of its entries' form: once it is, its lines raised
  // after are not asked about it again.
  std::vector<char> told(own_lists.size(), 0);

  ListRewrite job;
  job.list_name = list_name;
  job.backup_name = backup_name;
  job.fix = [&](std::string& input_line) {
    // Each download of the list in turn, in log order, as one rewrite after the other would.
    for (std::size_t i : index.Candidates(input_line)) {
      const std::string_view filename = names[i];
      const std::uint32_t own = own_list_of[i];
      if (!told[own]) told[own] = WarnFormMismatch(own_lists[own], filename, input_line);
      if (CHECKFILENAME(settings_.count_location, filename, input_line, settings_.delimiters))
        ++group[i]->raised;
    }
  };
  job.AskMayChange(FirstBytes::Of(index.first_bytes()), [&](std::string_view line) {
    return index.MayFind(line) && !index.Candidates(line).empty();
  });
  job.buffers = &list_buffers_;
  if (before_replace)
    job.before_replace = [&](FileHandle new_list) { before_replace(list_name, new_list); };
  job.old_list = old_list.Release();

  // What the console is to show of each download once its list is replaced; the caller tells
  // whether it was when the rewrite stops.
  for (SliceDownload* download : group) {
    download->said = SliceDownload::Said::kSearching;
    download->raised = 0;
  }
  auto replaced = [&] {
    for (SliceDownload* download : group) {
      download->settled = download->committed = true;
      tally_.lines_raised += download->raised;
      ++(download->raised > 0 ? tally_.counted : tally_.not_in_list);
    }
  };
  bool backed_up = false;
  try {
    backed_up = RewriteList(files_, job, kRewriteSites);
  } catch (const IoErrorStop& stop) {
    // Stopped after the new list took its name: the summary counts them as raised.
    if (stop.at == kRewriteSites.sync_directory || stop.at == kRewriteSites.close_old) replaced();
    throw;
  }
  replaced();
  // The new list is whole and on the disk: the backup has served. A read-only list's backup
  // cannot be erased, as on DOS.
  if (backed_up) CheckIo(files_.Erase(backup_name), kBackupErase);
  if (job.kept_tail > 0) diagnostics_.Line(KeptTail(list_name, job.kept_tail));
}

}  // namespace tik::tiklog
