#include "tiklog/log_reader.h"

#include "tiklog/log_state.h"

namespace tik::tiklog {

namespace {
constexpr std::size_t kBlock = 64 * 1024;
constexpr char kCtrlZ = 26;
}  // namespace

LogReader::LogReader(DosFiles& files, FileHandle file, CodeAddress read_site, std::size_t max)
    : files_(files), file_(file), read_site_(read_site), max_(max), buffer_(new char[kBlock]) {}

int LogReader::Peek() {
  if (pos_ == len_) {
    if (ended_) return -1;
    DosResult<std::size_t> got = files_.Read(file_, buffer_.get(), kBlock);
    CheckIo(got, read_site_);
    pos_ = 0;
    len_ = got.value;
    if (len_ == 0) {
      ended_ = true;
      return -1;
    }
  }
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
    c = Peek();
    if (c < 0) break;
    if (c == kCtrlZ) {
      // The Ctrl-Z stays unread: the file ends there, and the line with it.
      line.terminated = true;
      break;
    }
    ++pos_;
    ++offset_;
    if (c == '\r') {
      line.terminated = true;
      const int next = Peek();
      if (next == '\n') {
        ++pos_;
        ++offset_;
      } else if (next < 0) {
        line.ended_in_cr = true;
      }
      break;
    }
    if (c == '\n') {
      line.terminated = true;
      break;
    }
    if (first_) {
      const char byte = static_cast<char>(c);
      digest = Digest(std::string_view(&byte, 1), digest);
    }
    if (line.text.size() < max_) {
      line.text += static_cast<char>(c);
    } else {
      line.cut = true;
    }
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
