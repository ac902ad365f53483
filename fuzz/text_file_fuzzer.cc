// Reading a list or a log the DOS way, whatever sizes the disk hands the bytes out in, and
// writing the lines back: the lines must be exactly those the bytes hold, and a list written by
// the programs must read back as the same lines.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "fuzz/memory_disk.h"
#include "fuzz/require.h"

namespace tik::fuzzing {
namespace {

constexpr CodeAddress kRead{0x0002, 0x0010};
constexpr CodeAddress kWrite{0x0002, 0x0020};
constexpr char kCtrlZ = 26;

struct Line {
  std::string text;
  bool cut = false;
};

// The lines `bytes` hold, read straight off the bytes: a line ends at CR, an LF right after the
// CR belongs to it, a lone LF is an ordinary character, and the first Ctrl-Z ends the file.
// `read_first` is the list copy's loop (read, then test the end), which reads one empty line
// from an empty file; the log pass tests the end first and reads none.
std::vector<Line> ExpectedLines(std::string_view bytes, std::size_t max, bool read_first) {
  bytes = bytes.substr(0, bytes.find(kCtrlZ));
  std::vector<Line> lines;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t cr = bytes.find('\r', i);
    std::string_view whole = bytes.substr(i, cr == std::string_view::npos ? cr : cr - i);
    lines.push_back({std::string(whole.substr(0, max)), whole.size() > max});
    if (cr == std::string_view::npos) break;
    i = cr + 1;
    if (i < bytes.size() && bytes[i] == '\n') ++i;
  }
  if (read_first && lines.empty()) lines.push_back({});
  return lines;
}

// Reads `name` to its end in `read_first` order into `lines`, which keeps what was read when a
// read fails.
void ReadAll(DosFiles& disk, const std::string& name, std::size_t max, bool read_first,
             std::vector<Line>& lines) {
  DosResult<FileHandle> file = disk.OpenRead(name);
  Require(file.ok(), "the file opens");
  TextReader reader(disk, file.value, kRead);
  if (!read_first && reader.AtEnd()) return;
  do {
    Line line;
    line.cut = reader.ReadLine(line.text, max);
    lines.push_back(std::move(line));
  } while (!reader.AtEnd());
  // At the end, every further read yields an empty line.
  std::string after = "x";
  Require(!reader.ReadLine(after, max) && after.empty(), "a read at the end yields an empty line");
}

void RequireSameLines(const std::vector<Line>& got, const std::vector<Line>& want, bool prefix_only,
                      const char* what) {
  Require(prefix_only ? got.size() <= want.size() : got.size() == want.size(), what);
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i].text != want[i].text || got[i].cut != want[i].cut) {
      std::fprintf(stderr, "line %zu\n", i + 1);
      ShowLine("read    ", got[i].text);
      ShowLine("expected", want[i].text);
      Require(false, what);
    }
  }
}

}  // namespace
}  // namespace tik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tik;
  using namespace tik::fuzzing;
  FuzzedDataProvider in(data, size);
  const bool read_first = in.ConsumeBool();
  // Seldom: a file past the buffers costs a hundred times a short one.
  const bool beyond_buffer = in.ConsumeIntegralInRange<int>(0, 7) == 7;
  const std::size_t max =
      in.ConsumeBool() ? std::string::npos : in.ConsumeIntegralInRange<std::size_t>(0, 300);
  std::vector<std::size_t> sizes(in.ConsumeIntegralInRange<std::size_t>(0, 6));
  for (std::size_t& s : sizes) s = in.ConsumeIntegralInRange<std::size_t>(1, 300);
  const int fail_read = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(1, 20) : 0;
  std::string bytes = in.ConsumeRemainingBytesAsString();
  // Repeated past the 64 KiB buffers, so their refills and flushes are crossed too.
  if (beyond_buffer && !bytes.empty()) {
    const std::string unit = bytes;
    while (bytes.size() < 70 * 1024) bytes += unit;
  }

  const std::vector<Line> expected = ExpectedLines(bytes, max, read_first);
  MemoryDisk disk;
  disk.Put("FILES.BAK", bytes);
  disk.SetReadSizes(sizes);
  disk.FailRead(fail_read, kReadError);
  std::vector<Line> lines;
  try {
    ReadAll(disk, "FILES.BAK", max, read_first, lines);
  } catch (const IoErrorStop& stop) {
    Require(fail_read > 0 && stop.code == kReadError, "only the failing read stops the reading");
    Require(stop.at.segment == kRead.segment && stop.at.offset == kRead.offset,
            "a failing read stops at the reader's own address");
    RequireSameLines(lines, expected, true, "the lines before a failing read are the file's");
    return 0;
  }
  RequireSameLines(lines, expected, false, "the lines read are the lines the bytes hold");
  for (const Line& line : lines) {
    Require(line.text.find('\r') == std::string::npos, "no line holds a CR");
    Require(line.text.find(kCtrlZ) == std::string::npos, "nothing after a Ctrl-Z is read");
  }

  // Written back as the rewrite writes a list, then read as the next run reads it.
  DosResult<FileHandle> out = disk.Create("FILES.BBS");
  TextWriter writer(disk, out.value, kWrite);
  std::string want;
  for (const Line& line : lines) {
    writer.WriteLine(line.text);
    want.append(line.text).append("\r\n");
  }
  writer.Flush();
  disk.Close(out.value);
  Require(disk.Content("FILES.BBS") == want, "every line is written whole and ends in CR LF");

  MemoryDisk copy;
  copy.Put("FILES.BBS", want);
  copy.SetReadSizes(sizes);
  std::vector<Line> again;
  ReadAll(copy, "FILES.BBS", std::string::npos, read_first, again);
  for (Line& line : lines) line.cut = false;
  RequireSameLines(again, lines, false, "a written list reads back as the same lines");
  return 0;
}
