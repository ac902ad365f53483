// Reading and writing lists and logs line by line: CR, CR LF and a lone LF end lines, Ctrl-Z
// ends the file, long lines are cut, and each line is written back with its own line end (CR LF
// for CR LF and a lone CR, LF for a lone LF, the line before's for a last line without one).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/dos/text_file.h"
#include "common/dos/text_lines.h"
#include "tests/fake_dos_files.h"

namespace tik {
namespace {

using tik::testing::DosOp;
using tik::testing::FakeDosFiles;

constexpr CodeAddress kReadSite{0x0003, 0x01A4};
constexpr CodeAddress kWriteSite{0x0003, 0x01C8};

// A line read, and the line end it is written back with.
struct Line {
  std::string text;
  bool cut = false;
  std::string_view end = kCrLf;
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
  return out << "{\"" << line.text << "\"" << (line.cut ? " cut" : "")
             << (line.end == kLf ? " LF" : "") << "}";
}

// The ways a reader is asked for lines: copied (cut at a maximum), viewed in its buffer, taken
// as blocks of plain lines, a line that does not qualify then viewed on its own, or all handed
// out in one go.
enum class Way { kReadLine, kNextLine, kBlocks, kBlocksStoppingAtB, kEachLine, kEachLineRun };

constexpr Way kAllWays[] = {Way::kReadLine,          Way::kNextLine, Way::kBlocks,
                            Way::kBlocksStoppingAtB, Way::kEachLine, Way::kEachLineRun};

std::ostream& operator<<(std::ostream& out, Way way) {
  constexpr const char* kNames[] = {
      "ReadLine", "NextLine", "blocks", "blocks stopping at B", "ForEachLine", "ForEachLineRun"};
  return out << kNames[static_cast<int>(way)];
}

// The lines of a block of plain lines, each ended by CR LF or a lone LF.
void SplitBlock(std::string_view block, std::vector<Line>& lines) {
  while (!block.empty()) {
    const std::size_t lf = block.find('\n');
    Line line;
    line.text = std::string(block.substr(0, lf));
    line.end = kLf;
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.end = kCrLf;
    }
    lines.push_back(line);
    block.remove_prefix(lf + 1);
  }
}

// Every line up to the end, as the log pass reads them: while not at the end, take one (a line
// or, for the block ways, a block). Only `Way::kReadLine` cuts lines at `max`.
std::vector<Line> ReadAll(DosFiles& disk, const std::string& name, std::size_t max,
                          Way way = Way::kReadLine) {
  DosResult<FileHandle> file = disk.OpenRead(name);
  EXPECT_TRUE(file.ok());
  TextBuffers buffers;
  TextReader reader(disk, file.value, kReadSite, buffers);
  std::vector<Line> lines;
  if (way == Way::kEachLine && !reader.AtEnd()) {
    reader.ForEachLine([&](std::string_view text, std::string_view end) {
      lines.push_back({std::string(text), false, end});
    });
  }
  if (way == Way::kEachLineRun && !reader.AtEnd()) {
    reader.ForEachLineRun(
        [&](std::string_view run) {
          // Whole lines, the last ended by an LF: a CR ends a line (an LF right after it
          // belonging to it), and so does an LF.
          ASSERT_FALSE(run.empty());
          ASSERT_EQ(run.back(), '\n');
          while (!run.empty()) {
            const std::size_t end = run.find_first_of("\r\n");
            const bool cr = run[end] == '\r';
            lines.push_back({std::string(run.substr(0, end)), false, cr ? kCrLf : kLf});
            run.remove_prefix(end + (cr && end + 1 < run.size() && run[end + 1] == '\n' ? 2 : 1));
          }
        },
        [&](std::string_view text, std::string_view end) {
          lines.push_back({std::string(text), false, end});
        });
    // After the last run, the ending is that of its last line.
    if (!lines.empty()) {
      EXPECT_EQ(reader.Ending(), lines.back().end);
    }
  }
  while (!reader.AtEnd()) {
    if (way == Way::kBlocks || way == Way::kBlocksStoppingAtB) {
      // Lines beginning with A, B or C (and empty ones) get a closer look; those beginning with
      // B (and empty ones) stop the block.
      const std::string_view block = reader.TakePlainLines(
          way == Way::kBlocks ? FirstBytes::Of("") : FirstBytes::Of("ABC\r\n"),
          [](std::string_view line) { return line.empty() || line[0] == 'B'; });
      if (!block.empty()) {
        SplitBlock(block, lines);
        // After a block, the ending is that of its last line.
        EXPECT_EQ(reader.Ending(), lines.back().end);
        continue;
      }
    }
    Line line;
    if (way == Way::kReadLine) {
      line.cut = reader.ReadLine(line.text, max);
    } else {
      line.text = std::string(reader.NextLine());
    }
    line.end = reader.Ending();
    lines.push_back(line);
    if (lines.size() > 100) break;  // a reader that never reaches its end
  }
  // Reading at the end yields an empty line, however often.
  for (int i = 0; i < 2; ++i) {
    std::string line = "stale";
    EXPECT_FALSE(reader.ReadLine(line, max));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(reader.AtEnd());
  }
  return lines;
}

TEST(TextReaderTest, LineEndsCtrlZAndCutsInEveryReadSize) {
  const std::size_t npos = std::string::npos;
  struct Case {
    const char* name;
    std::string content;
    std::size_t max;
    std::vector<Line> want;
  };
  const std::string_view lf = kLf;
  const Case cases[] = {
      {"CrLf", "A\r\nBB\r\n", npos, {{"A"}, {"BB"}}},
      {"CrAloneWrittenAsCrLf", "A\rBB\r", npos, {{"A"}, {"BB"}}},
      {"LoneLf", "A\nBB\n", npos, {{"A", false, lf}, {"BB", false, lf}}},
      {"EachLineKeepsItsEnd",
       "A\nB\r\nC\rD\n",
       npos,
       {{"A", false, lf}, {"B"}, {"C"}, {"D", false, lf}}},
      {"OnlyOneLfBelongsToLineEnd", "A\r\n\nB\r\n", npos, {{"A"}, {"", false, lf}, {"B"}}},
      {"CrCrLf", "A\r\r\nB", npos, {{"A"}, {""}, {"B"}}},
      {"LfCr", "A\n\rB", npos, {{"A", false, lf}, {""}, {"B"}}},
      {"EmptyLines", "\r\n\r\n", npos, {{""}, {""}}},
      {"EmptyLfLines", "\n\n", npos, {{"", false, lf}, {"", false, lf}}},
      {"LastLineWithoutLineEnd", "A\r\nB", npos, {{"A"}, {"B"}}},
      {"LastLineWithoutEndTakesLf", "A\nB", npos, {{"A", false, lf}, {"B", false, lf}}},
      {"LastLineWithoutEndAfterCr", "A\nB\rC", npos, {{"A", false, lf}, {"B"}, {"C"}}},
      {"OnlyLineWithoutEnd", "A", npos, {{"A"}}},
      {"EmptyFile", "", npos, {}},
      {"CtrlZEndsFile",
       "A\r\nB\x1a"
       "C\r\nD\r\n",
       npos,
       {{"A"}, {"B"}}},
      {"CtrlZEndsLfFile",
       "A\nB\x1a"
       "C\r\n",
       npos,
       {{"A", false, lf}, {"B", false, lf}}},
      {"CtrlZAfterLineEnd", "A\r\n\x1a\r\nB", npos, {{"A"}}},
      {"CtrlZFirst",
       "\x1a"
       "A\r\n",
       npos,
       {}},
      {"OtherControlsOrdinary",
       std::string("A\tB\x1b\x00\x0b\x0c\r\n", 9),
       npos,
       {{std::string("A\tB\x1b\x00\x0b\x0c", 7)}}},
      // Ends in every place of an eight-byte word: none is missed, none is seen early.
      {"EndsAnywhereInLongLines",
       "0123456789\n0123456789ABCDEF\r\n01234567\r" + std::string(17, 'x'),
       npos,
       {{"0123456789", false, lf}, {"0123456789ABCDEF"}, {"01234567"}, {std::string(17, 'x')}}},
      // No LF at all: lines ended by a lone CR are found all the same.
      {"OnlyLoneCrs", "A\rBB\r\rC", npos, {{"A"}, {"BB"}, {""}, {"C"}}},
      {"LongLineCut", "ABCDEF\r\nGH\r\n", 3, {{"ABC", true}, {"GH"}}},
      {"LongLfLineCut", "ABCDEF\nGH\n", 3, {{"ABC", true, lf}, {"GH", false, lf}}},
      {"ExactlyMaxNotCut", "ABC\r\nDEFG", 3, {{"ABC"}, {"DEF", true}}},
      {"CutRestSkippedUpToCtrlZ", "ABCD\x1aXY\r\n", 3, {{"ABC", true}}},
      {"MaxZero", "AB\r\n\n", 0, {{"", true}, {"", false, lf}}},
  };
  const std::vector<std::size_t> read_sizes[] = {{1}, {2}, {3}, {3, 1, 0, 7}, {}};
  for (const Case& c : cases) {
    for (Way way : kAllWays) {
      // Only a copied line is cut.
      if (way != Way::kReadLine && c.max != npos) continue;
      for (const std::vector<std::size_t>& sizes : read_sizes) {
        SCOPED_TRACE(::testing::Message() << c.name << ", " << way << ", read sizes "
                                          << ::testing::PrintToString(sizes));
        FakeDosFiles disk;
        disk.SetReadSizes(sizes);
        disk.AddFile("LIST.TXT", c.content);
        EXPECT_EQ(ReadAll(disk, "LIST.TXT", c.max, way), c.want);
      }
    }
  }
}

TEST(TextReaderTest, AtEndInFrontOfCtrlZ) {
  FakeDosFiles disk;
  disk.AddFile("LIST.TXT",
               "A\r\n\x1a"
               "B\r\n");
  DosResult<FileHandle> file = disk.OpenRead("LIST.TXT");
  TextReader reader(disk, file.value, kReadSite);
  EXPECT_FALSE(reader.AtEnd());
  std::string line;
  reader.ReadLine(line);
  EXPECT_EQ(line, "A");
  EXPECT_TRUE(reader.AtEnd());
}

TEST(TextReaderTest, NothingAfterCtrlZIsRead) {
  // One byte per read: the Ctrl-Z arrives with read 5. A read after it would fail, and must
  // never be made.
  FakeDosFiles disk;
  disk.SetReadSizes({1});
  disk.AddFile("LIST.TXT",
               "A\r\nB\x1a"
               "CDEF\r\n");
  disk.FailCall(DosOp::kRead, 6, kReadError);
  DosResult<FileHandle> file = disk.OpenRead("LIST.TXT");
  TextReader reader(disk, file.value, kReadSite);
  std::string line;
  while (!reader.AtEnd()) reader.ReadLine(line);
  reader.ReadLine(line);
  EXPECT_EQ(line, "");
  EXPECT_EQ(
      std::count(disk.calls().begin(), disk.calls().end(), "read " + std::to_string(file.value)),
      5);
}

TEST(TextReaderTest, LinesLongerThanBufferAreWholeOrCut) {
  const std::string huge(200'000, 'x');
  FakeDosFiles disk;
  disk.AddFile("FILES.BBS", huge + "\r\n" + huge + "\r\nTAIL");
  DosResult<FileHandle> file = disk.OpenRead("FILES.BBS");
  TextReader reader(disk, file.value, kReadSite);
  std::string line;
  EXPECT_FALSE(reader.ReadLine(line));  // no maximum: a list line is carried through whole
  EXPECT_EQ(line, huge);
  EXPECT_TRUE(reader.ReadLine(line, 128));  // a log line is seen as its first 128 characters
  EXPECT_EQ(line, huge.substr(0, 128));
  EXPECT_FALSE(reader.ReadLine(line, 128));
  EXPECT_EQ(line, "TAIL");
  EXPECT_TRUE(reader.AtEnd());
}

TEST(TextReaderTest, LineEndAtBufferBoundaryIsOneLineEnd) {
  // Lines whose CR, LF or Ctrl-Z fall on either side of a 64 KiB read: the LF after a CR that
  // ends one read still belongs to the line end, and no empty line appears. The first line ends
  // in a lone LF, so a long line that a Ctrl-Z ends takes that.
  struct End {
    const char* name;
    const char* bytes;
    std::string_view long_line_end;
    std::vector<Line> after;  // the lines read after the long one
  };
  const End ends[] = {
      {"CrLf", "\r\n", kCrLf, {{"NEXT"}}},
      {"Cr", "\r", kCrLf, {{"NEXT"}}},
      {"Lf", "\n", kLf, {{"NEXT"}}},
      {"CrLfLf", "\r\n\n", kCrLf, {{"", false, kLf}, {"NEXT"}}},
      {"CrCr", "\r\r", kCrLf, {{""}, {"NEXT"}}},
      {"LfCr", "\n\r", kLf, {{""}, {"NEXT"}}},
      {"CtrlZ", "\x1a", kLf, {}},
  };
  const std::size_t kBuffer = 64 * 1024;
  for (std::size_t size : {kBuffer - 3, kBuffer - 2, kBuffer - 1, kBuffer, kBuffer + 1,
                           2 * kBuffer - 1, 2 * kBuffer}) {
    for (std::size_t chunk : {kBuffer, std::size_t{4096}, std::size_t{1} << 20}) {
      for (Way way : kAllWays) {
        for (const End& end : ends) {
          SCOPED_TRACE(::testing::Message() << "line of " << size << ", " << chunk
                                            << " bytes per read, " << way << ", " << end.name);
          const std::string big(size, 'x');
          FakeDosFiles disk;
          disk.SetReadSizes({chunk});
          disk.AddFile("FILES.BBS", "A\n" + big + end.bytes + "NEXT\r\n");
          std::vector<Line> want = {{"A", false, kLf}, {big, false, end.long_line_end}};
          want.insert(want.end(), end.after.begin(), end.after.end());
          EXPECT_EQ(ReadAll(disk, "FILES.BBS", std::string::npos, way), want);
        }
      }
    }
  }
}

TEST(TextReaderTest, FailingReadStopsAtReadSite) {
  for (int nth : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << "read " << nth << " fails");
    FakeDosFiles disk;
    disk.AddFile("LIST.TXT", std::string(70'000, 'x') + "\r\n");
    disk.FailCall(DosOp::kRead, nth, kReadError);
    DosResult<FileHandle> file = disk.OpenRead("LIST.TXT");
    TextReader reader(disk, file.value, kReadSite);
    std::string line;
    try {
      reader.ReadLine(line);
      ADD_FAILURE() << "no error stop";
    } catch (const IoErrorStop& stop) {
      EXPECT_EQ(stop.code, kReadError);
      EXPECT_EQ(stop.at.segment, kReadSite.segment);
      EXPECT_EQ(stop.at.offset, kReadSite.offset);
    }
  }
}

// The whole file a writer leaves after writing `lines`, each with its end, and flushing.
// Writes `lines` in order; with `composed`, every other line from the second on is put together
// in the writer's queue, and the lines between are first refused by a composer that appends
// nothing.
std::string WriteAll(const std::vector<Line>& lines, bool composed = false) {
  FakeDosFiles disk;
  DosResult<FileHandle> file = disk.Create("OUT.TXT");
  TextWriter writer(disk, file.value, kWriteSite);
  bool compose = true;
  for (const Line& line : lines) {
    compose = composed && !compose;
    if (writer.ComposeLine(
            [&](std::string& out) {
              if (compose) out.append(line.text);
              return compose;
            },
            line.end))
      continue;
    writer.WriteLine(line.text, line.end);
  }
  writer.Flush();
  disk.Close(file.value);
  return *disk.Content("OUT.TXT");
}

TEST(TextWriterTest, EveryLineEndsWithItsEnd) {
  EXPECT_EQ(WriteAll({{"FILE.ZIP  <  1> A file"}, {""}, {"LAST"}}),
            "FILE.ZIP  <  1> A file\r\n\r\nLAST\r\n");
  EXPECT_EQ(WriteAll({{"A", false, kLf}, {"", false, kLf}, {"B"}, {"C", false, kLf}}),
            "A\n\nB\r\nC\n");
  EXPECT_EQ(WriteAll({}), "");
  // Characters the reader treats specially are written as they are.
  EXPECT_EQ(WriteAll({{"A\rB"}, {"\t"}}), "A\rB\r\n\t\r\n");
}

TEST(TextWriterTest, LinesAroundAndBeyondBufferSizeKeepOrder) {
  const std::size_t kBuffer = 64 * 1024;
  for (std::size_t size :
       {kBuffer - 3, kBuffer - 2, kBuffer - 1, kBuffer, kBuffer + 1, 3 * kBuffer + 7}) {
    SCOPED_TRACE(::testing::Message() << "line of " << size);
    const std::string big(size, 'b');
    const std::vector<Line> lines = {
        {"first"}, {big}, {"middle", false, kLf}, {big, false, kLf}, {"last"}};
    std::string want;
    for (const Line& line : lines) want += line.text + std::string(line.end);
    EXPECT_EQ(WriteAll(lines), want);
    EXPECT_EQ(WriteAll(lines, true), want) << "composed in the queue";
  }
}

TEST(TextWriterTest, FailingWriteStopsAtWriteSite) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"QueuedLineOnFlush", {"A"}},
      {"LineLargerThanBuffer", {std::string(100'000, 'x')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDosFiles disk;
    DosResult<FileHandle> file = disk.Create("OUT.TXT");
    disk.FailCall(DosOp::kWrite, 1, kWriteError);
    TextWriter writer(disk, file.value, kWriteSite);
    try {
      for (const std::string& line : c.lines) writer.WriteLine(line);
      writer.Flush();
      ADD_FAILURE() << "no error stop";
    } catch (const IoErrorStop& stop) {
      EXPECT_EQ(stop.code, kWriteError);
      EXPECT_EQ(stop.at.segment, kWriteSite.segment);
      EXPECT_EQ(stop.at.offset, kWriteSite.offset);
    }
  }
}

}  // namespace
}  // namespace tik
