// Line-by-line text files in the DOS manner: lines end at CR (an LF right after it belongs to
// the line end, a lone LF is an ordinary character), Ctrl-Z or the physical end ends the file,
// and every line written ends with CR LF. Reads and writes go through large buffers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos_files.h"

namespace tik {

class TextReader {
 public:
  // Reads `file`, which stays owned by the caller. A failing read stops the program with the
  // input/output error stop at `read_site`.
  TextReader(DosFiles& files, FileHandle file, CodeAddress read_site);

  // Replaces `line` with the next line, without its line end. Keeps at most `max` characters and
  // skips the rest of a longer line; returns true when it did so. At the end of the file `line`
  // becomes empty.
  bool ReadLine(std::string& line, std::size_t max = std::string::npos);

  // True at the physical end and in front of a Ctrl-Z.
  bool AtEnd();

 private:
  bool Fill();

  DosFiles& files_;
  FileHandle file_;
  CodeAddress read_site_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool ended_ = false;  // physical end reached or Ctrl-Z seen: nothing more is read
};

class TextWriter {
 public:
  // Writes to `file`, which stays owned by the caller. A failing write stops the program with
  // the input/output error stop at `write_site`.
  TextWriter(DosFiles& files, FileHandle file, CodeAddress write_site);

  // Queues `line` followed by CR LF.
  void WriteLine(std::string_view line);

  // Writes out everything queued.
  void Flush();

 private:
  void Put(std::string_view bytes);

  DosFiles& files_;
  FileHandle file_;
  CodeAddress write_site_;
  std::string buffer_;
};

}  // namespace tik
