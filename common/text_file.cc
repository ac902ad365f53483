#include "common/text_file.h"

#include <algorithm>

namespace tik {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;
}  // namespace

TextReader::TextReader(DosFiles& files, FileHandle file, CodeAddress read_site)
    : files_(files), file_(file), read_site_(read_site), buffer_(kBufferSize) {}

bool TextReader::Fill() {
  if (ended_) return false;
  DosResult<std::size_t> got = files_.Read(file_, buffer_.data(), buffer_.size());
  CheckIo(got.error, read_site_);
  pos_ = 0;
  len_ = got.value;
  if (len_ == 0) ended_ = true;
  return len_ > 0;
}

bool TextReader::AtEnd() {
  if (pos_ == len_ && !Fill()) return true;
  return buffer_[pos_] == kCtrlZ;
}

bool TextReader::ReadLine(std::string& line, std::size_t max) {
  line.clear();
  bool cut = false;
  for (;;) {
    if (pos_ == len_ && !Fill()) return cut;
    const char* begin = buffer_.data() + pos_;
    const char* end = buffer_.data() + len_;
    const char* stop = std::find_if(begin, end, [](char c) { return c == '\r' || c == kCtrlZ; });
    std::size_t room = max - std::min(max, line.size());
    std::size_t run = static_cast<std::size_t>(stop - begin);
    line.append(begin, std::min(run, room));
    if (run > room) cut = true;
    pos_ += run;
    if (stop == end) continue;
    // A Ctrl-Z ends the file: it stays unread, so every later read is at the end.
    if (*stop == kCtrlZ) return cut;
    ++pos_;  // the CR
    if ((pos_ < len_ || Fill()) && buffer_[pos_] == '\n') ++pos_;
    return cut;
  }
}

TextWriter::TextWriter(DosFiles& files, FileHandle file, CodeAddress write_site)
    : files_(files), file_(file), write_site_(write_site) {
  buffer_.reserve(kBufferSize);
}

void TextWriter::Put(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  if (bytes.size() >= kBufferSize) {
    CheckIo(files_.Write(file_, bytes.data(), bytes.size()), write_site_);
    return;
  }
  buffer_.append(bytes);
}

void TextWriter::WriteLine(std::string_view line) {
  Put(line);
  Put("\r\n");
}

void TextWriter::Flush() {
  if (buffer_.empty()) return;
  CheckIo(files_.Write(file_, buffer_.data(), buffer_.size()), write_site_);
  buffer_.clear();
}

}  // namespace tik
