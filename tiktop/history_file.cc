/*
 * Places, loads and saves the history of counts on the disk. `LoadHistory` looks the name up and
 * gives an empty history when no file exists. Otherwise it reads the whole file through a buffer
 * and hands the text to `History::Parse`. Any refusal is written to the diagnostics and yields
 * nothing. `SaveHistory` passes `History::Text` to `WriteInPlace`.
 */
#include "tiktop/history_file.h"

#include "common/dos/owned_file.h"
#include "tiktop/output_file.h"

namespace tik::tiktop {

namespace {

constexpr CodeAddress kHistoryRead{0x0005, 0x0030};
constexpr CodeAddress kHistoryClose{0x0005, 0x0048};
constexpr OutputAddresses kHistoryWrite{
    .create = {0x0005, 0x0100},
    .write = {0x0005, 0x0114},
    .sync = {0x0005, 0x0128},
    .close = {0x0005, 0x0130},
    .replace = {0x0005, 0x0145},
    .sync_directory = {0x0005, 0x0151},
};

}  // namespace

std::string DefaultHistoryName(const std::string& bulletin, DosFiles& files) {
  const DiskEntry entry = files.Look(bulletin);
  const std::string& path = entry.host_path.empty() ? bulletin : entry.host_path;
  // Without a host path, ":" also splits, for a drive: "C:TOP.BBS" gives "C:.TOP.BBS.tik-history".
  const std::size_t cut = path.find_last_of(entry.host_path.empty() ? "\\/:" : "\\/");
  const std::size_t leaf = cut == std::string::npos ? 0 : cut + 1;
  return path.substr(0, leaf) + "." + path.substr(leaf) + ".tik-history";
}

std::optional<History> LoadHistory(const std::string& name, DosFiles& files,
                                   Diagnostics& diagnostics) {
  auto refuse = [&](const std::string& why) -> std::optional<History> {
    diagnostics.Line("history " + name + ": " + why +
                     "; not used and left as it is (move it away to start a new one)");
    return std::nullopt;
  };
  const DiskEntry entry = files.Look(name);
  if (entry.error != kOk) return refuse("no such directory");
  // No file yet gives a fresh history rather than a refusal.
  if (entry.kind == DiskEntry::kNone) return History();
  if (entry.kind != DiskEntry::kFile && entry.kind != DiskEntry::kLink) return refuse("not a file");
  const DosResult<FileHandle> opened = files.OpenRead(name);
  if (!opened.ok())
    return refuse("cannot be opened (DOS error " + std::to_string(opened.error) + ")");
  OwnedFile file(files, opened.value);
  std::string text;
  char buffer[65536];
  for (;;) {
    const DosResult<std::size_t> got = files.Read(file.get(), buffer, sizeof buffer);
    // A read error goes to `CheckIo`, not to `refuse`.
    CheckIo(got, kHistoryRead);
    // A read of zero bytes ends the file.
    if (got.value == 0) break;
    text.append(buffer, got.value);
  }
  CheckIo(file.Close(), kHistoryClose);
  HistoryRead read = History::Parse(text);
  if (!read.history) return refuse(read.error);
  return std::move(read.history);
}

void SaveHistory(const std::string& name, const History& history, DosFiles& files) {
  // false: a new history file stays readable by its owner alone.
  WriteInPlace(name, history.Text(), false, kHistoryWrite, files);
}

}  // namespace tik::tiktop
