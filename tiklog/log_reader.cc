#include "tiklog/log_reader.h"

#include <cstring>

#include "common/text/line_ends.h"
#include "tiklog/log_state.h"

namespace tik::tiklog {

namespace {
constexpr std::size_t kBlock = 64 * 1024;
constexpr char kCtrlZ = 26;
}  // namespace

LogReader::LogReader(DosFiles& files, FileHandle file, CodeAddress read_site, std::size_t max)
    : files_(files), file_(file), read_site_(read_site), max_(max), buffer_(new char[kBlock]) {}

int LogReader::ReadAndPeek() {
  if (ended_) return -1;
  DosResult<std::size_t> got = files_.Read(file_, buffer_.get(), kBlock);
  CheckIo(got, read_site_);
  pos_ = 0;
  len_ = got.value;
  if (len_ == 0) {
    ended_ = true;
    return -1;
  }
  // A Ctrl-Z is rare: looked for once a block, not once a line.
  const void* z = std::memchr(buffer_.get(), kCtrlZ, len_);
  ctrl_z_ =
      z != nullptr ? static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.get()) : len_;
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool LogReader::Next(LogLine& line) {
  line.text.clear();
  line.cut = false;
  line.start = offset_;
  line.terminated = false;
  line.ended_in_cr = false;
  int c = Peek();
  if (c < 0 || c == kCtrlZ) return false;
  std::uint64_t digest = Digest("");
  for (;;) {
    if (Peek() < 0) break;
    // The line's bytes in this block, taken at once up to its end.
    const char* begin = buffer_.get() + pos_;
    const char* block_end = buffer_.get() + len_;
    // A line ends at its CR or LF, or at a Ctrl-Z before them.
    const char* stop = FindCrOrLf(begin, buffer_.get() + ctrl_z_);
    const auto n = static_cast<std::size_t>(stop - begin);
    if (n > 0) {
      if (first_) digest = Digest(std::string_view(begin, n), digest);
      const std::size_t room = max_ > line.text.size() ? max_ - line.text.size() : 0;
      line.text.append(begin, n < room ? n : room);
      if (n > room) line.cut = true;
      pos_ += n;
      offset_ += n;
    }
    if (stop == block_end) continue;
    const char c = *stop;
    line.terminated = true;
    // The Ctrl-Z stays unread: the file ends there, and the line with it.
    if (c == kCtrlZ) break;
    ++pos_;
    ++offset_;
    if (c == '\r') {
      const int next = Peek();
      if (next == '\n') {
        ++pos_;
        ++offset_;
      } else if (next < 0) {
        line.ended_in_cr = true;
      }
    }
    break;
  }
  line.end = offset_;
  if (first_ && line.terminated) {
    has_first_line_ = true;
    first_line_digest_ = digest;
  }
  first_ = false;
  return true;
}

}  // namespace tik::tiklog
