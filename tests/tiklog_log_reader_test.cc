#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fake_dos_files.h"
#include "tiklog/log_reader.h"

namespace tik::tiklog {
namespace {

using tik::testing::FakeDosFiles;

constexpr CodeAddress kRead{0x0003, 0x01A4};
constexpr std::size_t kBlock = 64 * 1024;  // the reader's block

// The lines a log holds as the reader must give them: split at CR LF, a lone CR or LF, up to
// the first Ctrl-Z, which ends the line it stands in and the log.
std::vector<std::string> Expected(const std::string& log) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const char c = log[i];
    if (c == '\x1A') {
      if (open) lines.push_back(line);
      return lines;
    }
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < log.size() && log[i + 1] == '\n') ++i;
      continue;
    }
    line += c;
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

// A Ctrl-Z ends the log wherever it stands, in whichever block, also when the lines before it
// cross block edges; places and line ends are those of the bytes read.
TEST(LogReaderTest, LinesEndAtTheFirstCtrlZInAnyBlock) {
  const std::string filler(kBlock - 10, 'x');
  struct Case {
    const char* name;
    std::string log;
  };
  const std::vector<Case> cases = {
      {"no Ctrl-Z, lines across a block edge", "+ a\r\n" + filler + "\r\nsecond\nthird\r\n"},
      {"Ctrl-Z inside a line of the first block", "+ a\r\n+ b\x1Amore\r\n+ c\r\n"},
      {"Ctrl-Z inside a line of the second block", filler + "\r\n" + filler +
                                                       "ab\x1A"
                                                       "cd\r\n+ e\r\n"},
      {"Ctrl-Z first in the second block", std::string(kBlock - 2, 'y') + "\r\n\x1A+ f\r\n"},
      {"CR at a block's end, LF and Ctrl-Z after it",
       std::string(kBlock - 1, 'z') + "\r\n+ g\x1A\r\n"},
      {"Ctrl-Z in the first block, line ends far after it",
       "+ h\x1A" + filler + "\r\n" + filler + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDosFiles disk;
    disk.AddFile("MAX.LOG", c.log);
    const DosResult<FileHandle> file = disk.OpenRead("MAX.LOG");
    ASSERT_TRUE(file.ok());
    LogReader reader(disk, file.value, kRead, 1u << 20);
    std::vector<std::string> got;
    std::uint64_t at = 0;
    LogLine line;
    while (reader.Next(line)) {
      EXPECT_EQ(line.start, at);
      EXPECT_FALSE(line.cut);
      got.push_back(line.text);
      at = line.end;
    }
    EXPECT_EQ(got, Expected(c.log));
    // Asked again at the end, the reader still gives nothing.
    EXPECT_FALSE(reader.Next(line));
  }
}

}  // namespace
}  // namespace tik::tiklog
