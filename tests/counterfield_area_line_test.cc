// The lines of AREAS.CTL: which name an area's directory, and what that directory is, as both
// the converter and the bulletin read them; the block words the bulletin takes its titles from.
#include <gtest/gtest.h>

#include <string>

#include "counterfield/area_line.h"

namespace tik {
namespace {

TEST(AreaLineTest, WhatEachLineIs) {
  using enum AreaLineKind;
  const struct {
    const char* line;
    AreaLineKind kind;
    const char* text;
  } kCases[] = {
      {"        Download        C:\\MAX\\FILE\\UTIL\\", kDownload, "C:\\MAX\\FILE\\UTIL\\"},
      {"  download c:\\max\\file\\util\\", kDownload, "C:\\MAX\\FILE\\UTIL\\"},
      // Every blank after the keyword goes, inside the path and in a comment after it alike.
      {"  Download C:\\FILES\\ A\\", kDownload, "C:\\FILES\\A\\"},
      {"  Download C:\\FILES\\A\\ ; old files", kDownload, "C:\\FILES\\A\\;OLDFILES\\"},
      {"  Download   ", kDownload, ""},  // the current directory
      {"  Download /srv/bbs/file/util/", kDownload, "/SRV/BBS/FILE/UTIL/"},
      // The keyword counts wherever it stands, a comment line or another word's line too.
      {"% Download C:\\OLD\\", kDownload, "C:\\OLD\\"},
      {"  FileInfo Download C:\\X\\", kDownload, "C:\\X\\"},
      // Without a blank on each side it is no keyword: a tab is no blank.
      {"Download C:\\X\\", kOther, ""},
      // A tab is read as a blank.
      {"\tDownload\tC:\\X\\", kDownload, "C:\\X\\"},
      {"  Download", kOther, ""},
      {"  Downloads C:\\X\\", kOther, ""},
      // The block words, by the first word in any case, blanks or tabs around.
      {"Area 1", kAreaBegin, ""},
      {"\tarea", kAreaBegin, ""},
      {"Areas 1", kOther, ""},
      {"End Area", kAreaEnd, ""},
      {"  end\tAREA", kAreaEnd, ""},
      {"End", kOther, ""},
      {"End Menu", kOther, ""},
      {"        FileInfo        New uploads  ", kFileInfo, "New uploads"},
      {"\tFileInfo\tUtilities\t", kFileInfo, "Utilities"},
      {"FileInfo", kFileInfo, ""},
      {"", kOther, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    const AreaLine read = ReadAreaLine(c.line);
    EXPECT_EQ(read.kind, c.kind);
    EXPECT_EQ(read.text, c.text);
  }
}

}  // namespace
}  // namespace tik
