// Reading a list or a log, whatever sizes the disk hands the bytes out in and whichever way each
// line is taken (copied, viewed in the buffer, or passed on as a block), and rewriting a list
// while keeping the old one as FILES.BAK: the lines must be exactly those the bytes hold, and the
// new list exactly those lines, each changed or not, each with the line end it is written back
// with.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/dos/text_file.h"
#include "common/dos/text_lines.h"
#include "common/run/list_rewrite.h"
#include "common/text/byte_marks.h"
#include "fuzz/require.h"
#include "tests/fake_dos_files.h"

namespace tik::fuzzing {
namespace {

using tik::testing::DosOp;

constexpr CodeAddress kRead{0x0002, 0x0010};
constexpr CodeAddress kWrite{0x0002, 0x0020};
constexpr RewriteSites kSites{
    .open_list = {0x0003, 0x01},
    .create = {0x0003, 0x02},
    .read = kRead,
    .write = kWrite,
    .sync = {0x0003, 0x05},
    .close_new = {0x0003, 0x06},
    .keep_backup = {0x0003, 0x07},
    .sync_backup = {0x0003, 0x08},
    .replace = {0x0003, 0x09},
    .sync_directory = {0x0003, 0x0A},
    .close_old = {0x0003, 0x0B},
    .heap = {0x0003, 0x0C},
};
constexpr char kCtrlZ = 26;

struct Line {
  std::string text;
  bool cut = false;
  std::string end = "\r\n";  // the line end it is written back with
  bool plain = false;        // ended by `end` in the file too (a block may carry it as it stands)
};

// The lines `bytes` hold, read straight off the bytes: a line ends at CR, with an LF right after
// it, or at a lone LF, and the first Ctrl-Z ends the file. A lone CR is written back as CR LF, a
// last line without an end with the end of the line before it (CR LF for the only line).
// `read_first` is the list copy's loop (read, then test the end), which reads one empty line
// from an empty file; the log pass tests the end first and reads none.
std::vector<Line> ExpectedLines(std::string_view bytes, std::size_t max, bool read_first) {
  bytes = bytes.substr(0, bytes.find(kCtrlZ));
  std::vector<Line> lines;
  std::string before = "\r\n";
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t stop = bytes.find_first_of("\r\n", i);
    std::string_view whole = bytes.substr(i, stop == std::string_view::npos ? stop : stop - i);
    Line line{std::string(whole.substr(0, max)), whole.size() > max, before, false};
    if (stop != std::string_view::npos) {
      i = stop + 1;
      if (bytes[stop] == '\n') {
        line.end = "\n";
        line.plain = true;
      } else {
        line.end = "\r\n";
        line.plain = i < bytes.size() && bytes[i] == '\n';
        if (line.plain) ++i;
      }
    }
    before = line.end;
    lines.push_back(std::move(line));
    if (stop == std::string_view::npos) break;
  }
  if (read_first && lines.empty()) lines.push_back({});
  return lines;
}

// How the reader is asked for each line, in turn; repeats.
enum class Take { kReadLine, kNextLine, kBlock };

struct Reading {
  bool read_first = false;
  std::size_t max = std::string::npos;  // for ReadLine
  std::vector<Take> takes;
  char stop_char = 0;        // a block stops before a line that begins with this character
  bool look_at_all = false;  // every line, not only those beginning with it, is asked about
};

bool StopsBlock(const Reading& r, std::string_view line) {
  return line.empty() ? r.stop_char == 0 : line[0] == r.stop_char;
}

// The first bytes of the lines `StopsBlock` stops before: an empty line begins with its CR or LF.
FirstBytes StopBytes(const Reading& r) {
  std::string bytes(1, r.stop_char);
  if (r.stop_char == 0) bytes += "\r\n";
  return FirstBytes::Of(bytes);
}

void Mismatch(std::size_t n, std::string_view got, std::string_view want, const char* what) {
  std::fprintf(stderr, "line %zu\n", n + 1);
  ShowLine("read    ", got);
  ShowLine("expected", want);
  Require(false, what);
}

// Reads `name` to its end the way `r` says, checking each line against `want` as it comes; a
// failing read stops it with the error stop, after the lines before it were checked.
void ReadAndCompare(DosFiles& disk, const std::string& name, const Reading& r,
                    const std::vector<Line>& want) {
  DosResult<FileHandle> file = disk.OpenRead(name);
  Require(file.ok(), "the file opens");
  TextReader reader(disk, file.value, kRead);
  std::size_t n = 0;
  std::size_t turn = 0;
  auto next = [&]() -> const Line& {
    Require(n < want.size(), "no line is read past the file's last line");
    return want[n++];
  };
  if (!r.read_first && reader.AtEnd()) {
    Require(want.empty(), "the end is not reported before the last line");
    return;
  }
  do {
    Take take = r.takes.empty() ? Take::kReadLine : r.takes[turn++ % r.takes.size()];
    if (take == Take::kBlock) {
      std::string_view block =
          reader.TakePlainLines(r.look_at_all ? FirstBytes::All() : StopBytes(r),
                                [&](std::string_view line) { return StopsBlock(r, line); });
      for (std::size_t at = 0; at < block.size();) {
        const std::size_t index = n;
        const Line& line = next();
        const std::string bytes = line.text + line.end;
        if (!line.plain || StopsBlock(r, line.text) || block.compare(at, bytes.size(), bytes) != 0)
          Mismatch(index, block.substr(at, bytes.size()), bytes,
                   "a block holds whole lines ended by CR LF or LF, none that stops it");
        at += bytes.size();
        if (at == block.size() && reader.Ending() != line.end)
          Mismatch(index, reader.Ending(), line.end,
                   "after a block, the ending is its last line's");
      }
      if (!block.empty()) continue;
      take = Take::kNextLine;
    }
    const std::size_t index = n;
    const Line& line = next();
    if (take == Take::kNextLine) {
      std::string_view got = reader.NextLine();
      if (got != line.text) Mismatch(index, got, line.text, "a line viewed is the file's line");
    } else {
      std::string got = "x";
      const bool cut = reader.ReadLine(got, r.max);
      const std::string want_text = line.text.substr(0, r.max);
      if (got != want_text || cut != (line.text.size() > r.max))
        Mismatch(index, got, want_text, "a line read is the file's line, cut at the maximum");
    }
    if (reader.Ending() != line.end)
      Mismatch(index, reader.Ending(), line.end, "a line is written back with its own line end");
  } while (!reader.AtEnd());
  Require(n == want.size(), "every line of the file is read");
  std::string after = "x";
  Require(!reader.ReadLine(after) && after.empty(), "a read at the end yields an empty line");
}

// The change the rewrite makes to a line that may change, and only to such a line.
void Mark(const Reading& r, std::string& line) {
  if (StopsBlock(r, line)) line.insert(0, "#");
}

// `Mark` as a conversion of the lines the read buffer holds whole (`TextReader::CopyLinesTo`),
// the way tikflip's conversion goes: it touches the pad behind each line and fills the whole
// room it is given, so that a pad or a room too small, or bytes beyond the line's new end
// written out, show.
class MarkConversion {
 public:
  explicit MarkConversion(const Reading& r) : r_(r) {}

  std::array<char, 2> Marked() const { return {'#', ':'}; }

  bool Changes(std::string_view line, const LineMarks& marks) {
    Touch(line);
    CheckMarks(line, marks);
    asked_ = line;
    return StopsBlock(r_, line);
  }

  char* Write(std::string_view line, const LineMarks& marks, char* out) {
    Touch(line);
    CheckMarks(line, marks);
    Require(line.data() == asked_.data() && line.size() == asked_.size() && StopsBlock(r_, line),
            "a line is written in its new form only when it was just asked about and changes");
    std::memset(out, '\xAA', line.size() + kConvertRoom);
    out[0] = '#';
    std::memcpy(out + 1, line.data(), line.size());
    return out + 1 + line.size();
  }

 private:
  // Reads every byte of `line` and of the pad behind it, where a too short pad shows.
  void Touch(std::string_view line) {
    unsigned char sum = 0;
    for (std::size_t i = 0; i < line.size() + kLinePad; ++i)
      sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(line.data()[i]));
    touched_ = sum;
  }

  // The marks show exactly where the line holds the bytes `Marked` names.
  static void CheckMarks(std::string_view line, const LineMarks& marks) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      const std::size_t bit = marks.at + i;
      const bool first = (marks.firsts[bit / 64] >> (bit % 64) & 1) != 0;
      const bool second = (marks.seconds[bit / 64] >> (bit % 64) & 1) != 0;
      Require(first == (line[i] == '#') && second == (line[i] == ':'),
              "the marks show where the line holds the bytes asked for");
    }
  }

  const Reading& r_;
  std::string_view asked_;
  volatile unsigned char touched_ = 0;  // kept, so that the reads are made
};

}  // namespace
}  // namespace tik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tik;
  using namespace tik::fuzzing;
  FuzzedDataProvider in(data, size);
  Reading r;
  r.read_first = in.ConsumeBool();
  // Now and then a first line about as long as the 64 KiB buffers carries the rest past them,
  // so refills, moves to the front and flushes fall inside the lines that follow.
  const bool beyond_buffer = in.ConsumeIntegralInRange<int>(0, 7) == 7;
  r.max = in.ConsumeBool() ? std::string::npos : in.ConsumeIntegralInRange<std::size_t>(0, 300);
  std::vector<std::size_t> sizes(in.ConsumeIntegralInRange<std::size_t>(0, 6));
  for (std::size_t& s : sizes) s = in.ConsumeIntegralInRange<std::size_t>(1, 300);
  const int fail_read = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(1, 20) : 0;
  // Mostly within a few bytes of the buffer's size, where a CR or an LF meets its edge.
  const int edge = !beyond_buffer     ? 0
                   : in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-4, 4)
                                      : in.ConsumeIntegralInRange<int>(-600, 600);
  const std::size_t filler = beyond_buffer ? static_cast<std::size_t>(64 * 1024 + edge) : 0;
  r.takes.resize(in.ConsumeIntegralInRange<std::size_t>(0, 4));
  for (Take& t : r.takes) t = static_cast<Take>(in.ConsumeIntegralInRange<int>(0, 2));
  r.stop_char = in.ConsumeIntegral<char>();
  // Half the inputs have every line asked about, as a rewrite without a table of first bytes
  // does; taken from the stop character, so that no input reads differently than before.
  r.look_at_all = (static_cast<unsigned char>(r.stop_char) & 0x80) != 0;
  const bool may_change_known = in.ConsumeBool();
  std::string bytes = in.ConsumeRemainingBytesAsString();
  if (filler > 0) bytes = std::string(filler, 'x') + "\r\n" + bytes;

  // Reading, as the log pass and the area scan do (and the copy, with `read_first`).
  {
    testing::FakeDosFiles disk;
    disk.AddFile("MAX.LOG", bytes);
    disk.SetReadSizes(sizes);
    disk.FailCall(DosOp::kRead, fail_read, kReadError);
    try {
      ReadAndCompare(disk, "MAX.LOG", r, ExpectedLines(bytes, std::string::npos, r.read_first));
    } catch (const IoErrorStop& stop) {
      Require(fail_read > 0 && stop.code == kReadError, "only the failing read stops the reading");
      Require(stop.at == kRead, "a failing read stops at the reader's own address");
    }
  }

  // Every line handed out in one go, as tiktop reads a list.
  {
    testing::FakeDosFiles disk;
    disk.AddFile("FILES.BBS", bytes);
    disk.SetReadSizes(sizes);
    disk.FailCall(DosOp::kRead, fail_read, kReadError);
    const std::vector<Line> want = ExpectedLines(bytes, std::string::npos, true);
    std::size_t n = 0;
    try {
      TextReader reader(disk, disk.OpenRead("FILES.BBS").value, kRead);
      reader.ForEachLine([&](std::string_view text, std::string_view end) {
        Require(n < want.size(), "no line is handed out past the file's last line");
        if (text != want[n].text) Mismatch(n, text, want[n].text, "each line is the file's line");
        if (end != want[n].end) Mismatch(n, end, want[n].end, "each line has its own line end");
        ++n;
      });
      Require(n == want.size(), "every line of the file is handed out");
    } catch (const IoErrorStop& stop) {
      Require(fail_read > 0 && stop.code == kReadError, "only the failing read stops the reading");
    }
  }

  // The rewrite of a list, the old one kept as FILES.BAK, lines that may change marked.
  const std::vector<Line> lines = ExpectedLines(bytes, std::string::npos, true);
  std::string want;
  for (const Line& line : lines) {
    std::string text = line.text;
    Mark(r, text);
    want.append(text).append(line.end);
  }
  // A Ctrl-Z that hides more than line ends and blanks (a line a script appended after a DOS
  // editor's end mark) stays, with all after it, after the last line.
  if (const std::size_t end_mark = bytes.find('\x1A'); end_mark != std::string::npos) {
    const std::string_view tail = std::string_view(bytes).substr(end_mark);
    if (tail.find_first_not_of(std::string_view("\x1A\r\n ", 4)) != std::string_view::npos)
      want.append(tail);
  }
  testing::FakeDosFiles disk;
  disk.AddFile("FILES.BBS", bytes);
  disk.SetReadSizes(sizes);
  disk.FailCall(DosOp::kRead, fail_read, kReadError);
  ListRewrite job;
  job.list_name = "FILES.BBS";
  job.backup_name = "FILES.BAK";
  job.keep_backup = true;
  job.fix = [&](std::string& line) { Mark(r, line); };
  // Half the inputs (by a bit of the stop character) have each changed line built apart; of
  // those, half have the lines the read buffer holds whole converted in one call, as tikflip
  // does.
  MarkConversion conversion(r);
  if ((static_cast<unsigned char>(r.stop_char) & 0x40) != 0) {
    job.fix_into = [&](std::string_view line, std::string& out) {
      if (!StopsBlock(r, line)) return false;
      out.append("#").append(line);
      return true;
    };
    if (may_change_known) {
      job.copy_lines = [&](TextReader& reader, TextWriter& writer) {
        reader.CopyLinesTo(writer, conversion);
      };
    }
  } else if (may_change_known) {
    job.may_change = [&](std::string_view line) { return StopsBlock(r, line); };
    job.may_change_first = r.look_at_all ? FirstBytes::All() : StopBytes(r);
  }
  try {
    RewriteList(disk, job, kSites);
  } catch (const IoErrorStop& stop) {
    Require(fail_read > 0 && stop.code == kReadError, "only the failing read stops the rewrite");
    Require(
        disk.Exists("FILES.BBS") && disk.Content("FILES.BBS") == bytes && !disk.Exists("FILES.BAK"),
        "a failed rewrite leaves the old list whole under its own name, and nothing beside it");
    Require(disk.Snapshot().size() == 1, "the new list made under its temporary name is gone");
    return 0;
  }
  Require(disk.Content("FILES.BBS") == want,
          "the new list is every line of the old one, changed or not, with its own line end");
  Require(disk.Content("FILES.BAK") == bytes, "the backup is the old list as it was");
  return 0;
}
