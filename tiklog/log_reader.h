// The activity log read line by line with the byte place of every line, so that a run can note
// how far it got and the next one go on from there. Lines end as the board's text files have it:
// at a CR (an LF right after it belongs to the line end) or a lone LF; a Ctrl-Z ends the file,
// and the line before it. A last line that the physical end cuts off has no line end yet: the
// board may still be writing it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/dos/dos_files.h"

namespace tik::tiklog {

struct LogLine {
  std::string text;          // at most the maximum asked for
  bool cut = false;          // the line was longer: the rest is not in `text`
  std::uint64_t start = 0;   // byte place of its first character
  std::uint64_t end = 0;     // byte place right after its line end
  bool terminated = false;   // it has its CR, LF or Ctrl-Z
  bool ended_in_cr = false;  // its end is a CR with nothing after it yet
};

class LogReader {
 public:
  // Reads the open `file` (owned by the caller) from its start; a failing read is the error
  // stop at `read_site`.
  LogReader(DosFiles& files, FileHandle file, CodeAddress read_site, std::size_t max);

  // The next line; false at the end of the file or at a Ctrl-Z.
  bool Next(LogLine& line);

  // The digest of the first line, once it has been read whole.
  bool has_first_line() const { return has_first_line_; }
  std::uint64_t first_line_digest() const { return first_line_digest_; }

 private:
  // The byte at the reading place, reading more when needed; -1 at the physical end. Asked
  // several times a line: the byte at hand is given without a call.
  int Peek() { return pos_ < len_ ? static_cast<unsigned char>(buffer_[pos_]) : ReadAndPeek(); }
  // `Peek` once the buffer is used up.
  int ReadAndPeek();

  DosFiles& files_;
  FileHandle file_;
  CodeAddress read_site_;
  std::size_t max_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::size_t ctrl_z_ = 0;    // the buffer's first Ctrl-Z, or `len_`: no line reads past it
  std::uint64_t offset_ = 0;  // byte place of buffer_[pos_]
  bool ended_ = false;
  bool first_ = true;
  bool has_first_line_ = false;
  std::uint64_t first_line_digest_ = 0;
};

}  // namespace tik::tiklog
