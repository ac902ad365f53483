// Lines per second for the work tiklog, tikflip and tiktop do on every line of a list: matching
// a line to the downloaded file, raising a count in either form, moving an end-form count to the
// start form, reading a list, the bulletin's reading of a list, and a whole rewrite of a list held
// in memory (no disk at all).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/board_lines.h"
#include "common/dos/temporary_name.h"
#include "common/dos/text_file.h"
#include "common/dos/text_lines.h"
#include "common/run/console.h"
#include "common/run/list_rewrite.h"
#include "counterfield/increment.h"
#include "counterfield/list_entry.h"
#include "counterfield/list_entry_inline.h"
#include "counterfield/list_run.h"
#include "tikflip/fix_line.h"
#include "tiklog/log_pass.h"
#include "tiktop/ranking.h"

namespace tik {
namespace {

constexpr CodeAddress kSite{0x0009, 0x0001};

class NullConsole : public Console {
 public:
  void WriteLine(std::string_view) override {}
};

// Files held in memory: reads hand out a named text, writes are counted and dropped. Only what a
// list rewrite calls is served.
class MemoryFiles : public DosFiles {
 public:
  void Put(const std::string& name, std::string text) { texts_[name] = std::move(text); }
  std::size_t written() const { return written_; }

  DosResult<FileHandle> OpenRead(const std::string& name) override {
    reading_ = &texts_.at(name);
    at_ = 0;
    return {3, kOk};
  }
  DosResult<FileHandle> Create(const std::string&) override { return {4, kOk}; }
  DosResult<std::size_t> Read(FileHandle, char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, reading_->size() - at_);
    std::memcpy(buffer, reading_->data() + at_, n);
    at_ += n;
    return {n, kOk};
  }
  DosStatus Write(FileHandle, const char*, std::size_t size) override {
    written_ += size;
    return kOk;
  }
  DosStatus Sync(FileHandle) override { return kOk; }
  DosStatus Close(FileHandle) override { return kOk; }
  DosStatus Erase(const std::string&) override { return kOk; }
  bool Exists(const std::string&) override { return true; }
  DosStatus SyncDirectoryOf(const std::string&) override { return kOk; }
  void CopyOwner(FileHandle, FileHandle) override {}
  void CopyMode(FileHandle, FileHandle) override {}
  DosResult<FileHandle> LockDirectoryOf(const std::string&, bool) override { return {5, kOk}; }
  void UnlockDirectory(FileHandle) override {}
  DosResult<TemporaryFile> CreateTemporaryFor(const std::string&) override {
    return {{4, TemporaryName("FILES.BBS", 1)}, kOk};
  }
  DosStatus ReplaceWith(const std::string&, const std::string&) override { return kOk; }
  DosStatus Remove(const std::string&) override { return kOk; }
  DosStatus Link(const std::string&, const std::string&) override { return kOk; }
  DiskEntry Look(const std::string& name) override {
    DiskEntry entry;
    entry.key = entry.host_path = name;
    entry.kind = DiskEntry::kFile;
    return entry;
  }

 private:
  std::map<std::string, std::string> texts_;
  const std::string* reading_ = nullptr;
  std::size_t at_ = 0;
  std::size_t written_ = 0;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

const std::string& List10k() {
  static const std::string text = bench::ListText(10'000);
  return text;
}

// The same list as saved on Linux: every line ended by LF alone.
const std::string& List10kLf() {
  static const std::string text = [] {
    std::string lf = List10k();
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    return lf;
  }();
  return text;
}

const std::string& List10k(bool lf) {
  return lf ? List10kLf() : List10k();
}

// The same size of list, every entry's name beginning with the letter of the downloaded one.
const std::string& List10kOneLetter() {
  static const std::string text = bench::ListText(10'000, 1990, 'P');
  return text;
}

void BM_BelongsToFile(benchmark::State& state) {
  const std::vector<std::string> lines = Lines(List10k());
  const std::string name = bench::EntryName(4321);
  for (auto _ : state) {
    int found = 0;
    for (const std::string& line : lines) found += BelongsToFile(name, line, '<');
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(lines.size()));
}
BENCHMARK(BM_BelongsToFile);

// Each increment works on a fresh copy of the line, as a rewrite hands it over.
void BM_IncrementStartOfLine(benchmark::State& state) {
  const std::string lines[] = {"PKZ00001.ZIP <  7>archive utility for the board",
                               "pkz00001.zip archive utility for the board", "PKZ00001.ZIP"};
  for (auto _ : state) {
    for (const std::string& original : lines) {
      std::string line = original;
      INCREMENTSTARTOFLINE(line, 12, "<>");
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(std::size(lines)));
}
BENCHMARK(BM_IncrementStartOfLine);

void BM_IncrementEndOfLine(benchmark::State& state) {
  const std::string lines[] = {"PKZ00001.ZIP archive utility for the board          :  7",
                               "pkz00001.zip archive utility for the board", "PKZ00001.ZIP"};
  for (auto _ : state) {
    for (const std::string& original : lines) {
      std::string line = original;
      INCREMENTENDOFLINE(52, line);
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(std::size(lines)));
}
BENCHMARK(BM_IncrementEndOfLine);

void BM_FIXLINE(benchmark::State& state) {
  std::vector<std::string> entries;
  for (const std::string& line : Lines(List10k()))
    if (IsFileEntry(line)) entries.push_back(line);
  for (auto _ : state) {
    for (const std::string& original : entries) {
      std::string line = original;
      tikflip::FIXLINE(line, "<>");
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(entries.size()));
}
BENCHMARK(BM_FIXLINE);

// The reader on a 10,000-line list, its lines ended by CR LF or by LF alone: `ReadLine` copies
// each line, `NextLine` hands out views, `ForEachLine` hands out every line in one go.
void BM_TextReader(benchmark::State& state) {
  const bool views = state.range(0) == 1;
  const bool each = state.range(0) == 2;
  const bool lf = state.range(1) == 1;
  MemoryFiles files;
  files.Put("FILES.BBS", List10k(lf));
  long lines = 0;
  std::string line;
  for (auto _ : state) {
    TextReader reader(files, files.OpenRead("FILES.BBS").value, kSite);
    if (each) {
      reader.ForEachLine([&](std::string_view text, std::string_view) {
        benchmark::DoNotOptimize(text.data());
        ++lines;
      });
      continue;
    }
    do {
      if (views) {
        benchmark::DoNotOptimize(reader.NextLine().data());
      } else {
        reader.ReadLine(line);
        benchmark::DoNotOptimize(line.data());
      }
      ++lines;
    } while (!reader.AtEnd());
  }
  state.SetItemsProcessed(lines);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(List10k(lf).size()));
  state.SetLabel(std::string(each    ? "ForEachLine"
                             : views ? "NextLine"
                                     : "ReadLine") +
                 (lf ? ", LF" : ", CR LF"));
}
BENCHMARK(BM_TextReader)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1});

// The bulletin's reading of a 10,000-line list held in memory, as tiktop reads each area's list:
// every line read, every entry's name and count found, the best 20 kept; or (2) as tiktop reads
// it now, the runs of whole lines looked through for the lines that may hold a count worth
// keeping, only those read.
void BM_BulletinReading(benchmark::State& state) {
  MemoryFiles files;
  files.Put("FILES.BBS", List10k());
  for (auto _ : state) {
    tiktop::TopEntries top(20);
    TextReader reader(files, files.OpenRead("FILES.BBS").value, kSite);
    std::size_t line = 0;
    EntryReading reading;
    auto offer = [&](std::string_view text) {
      if (IsFileEntry(text) && ReadListEntryInto(text, "<>", reading) && top.MayTake(reading.count))
        top.Offer(reading, 0, line);
      ++line;
    };
    if (state.range(0) == 2) {
      // Entries told by where their lines begin, as tiktop tells them.
      ListRunReader runs("<>");
      auto take = [&](EntryReading& entry, std::size_t at) {
        if (top.MayTake(entry.count)) top.Offer(entry, 0, line + at);
      };
      reader.ForEachLineRun(
          [&](std::string_view run) {
            runs.Read(run, top.LeastTaken(), reading, take);
            line += run.size();
          },
          [&](std::string_view text, std::string_view) {
            offer(text);
            line += text.size();
          });
    } else if (state.range(0) == 1) {
      reader.ForEachLine([&](std::string_view text, std::string_view) { offer(text); });
    } else {
      do offer(reader.NextLine());
      while (!reader.AtEnd());
    }
    benchmark::DoNotOptimize(top.Ranked().size());
  }
  state.SetItemsProcessed(state.iterations() * 10'000);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(List10k().size()));
  constexpr const char* kLabels[] = {"NextLine", "ForEachLine", "ForEachLineRun"};
  state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_BulletinReading)->Arg(0)->Arg(1)->Arg(2);

// A whole list rewrite in memory, as tiklog does it for one download (one line raised) and as
// tikflip does it for one area (every entry converted), on a list ended by CR LF or by LF alone,
// or (the worst case for tiklog) one whose every entry begins with the downloaded name's letter.
void BM_Rewrite(benchmark::State& state) {
  const bool flip = state.range(0) == 1;
  const bool lf = state.range(1) == 1;
  const bool one_letter = state.range(1) == 2;
  const std::string& list = one_letter ? List10kOneLetter() : List10k(lf);
  MemoryFiles files;
  files.Put("FILES.BBS", list);
  NullConsole console;
  const std::string name = bench::EntryName(4321, one_letter ? 'P' : 0);
  const RewriteSites sites{kSite, kSite, kSite, kSite, kSite, kSite,
                           kSite, kSite, kSite, kSite, kSite, kSite};
  TextBuffers buffers;  // kept from one rewrite to the next, as the programs keep theirs
  for (auto _ : state) {
    ListRewrite job;
    job.list_name = "FILES.BBS";
    job.backup_name = "FILES.BAK";
    job.buffers = &buffers;
    // As tikflip converts an area: the lines the read buffer holds whole in one call.
    tikflip::ListConversion conversion("<>");
    if (flip) {
      job.copy_lines = [&](TextReader& reader, TextWriter& writer) {
        conversion.CopyLines(reader, writer);
      };
      job.fix_into = [&](std::string_view line, std::string& out) {
        return conversion.AppendTo(line, out);
      };
    } else {
      job.fix = [&](std::string& line) {
        if (CHECKFILENAME(0, name, line, "<>")) console.WriteLine(tiklog::kIncrementedLine);
      };
      job.may_change = [&](std::string_view line) { return BelongsToFile(name, line, '<'); };
      job.may_change_first = FirstBytes::Of(FirstCharactersOf(name));
    }
    RewriteList(files, job, sites);
  }
  state.SetItemsProcessed(state.iterations() * 10'000);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(list.size()));
  state.SetLabel(std::string(flip ? "tikflip" : "tiklog") + (one_letter ? ", one letter"
                                                             : lf       ? ", LF"
                                                                        : ", CR LF"));
}
BENCHMARK(BM_Rewrite)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Args({0, 2});

}  // namespace
}  // namespace tik

BENCHMARK_MAIN();
