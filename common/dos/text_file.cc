#include "common/dos/text_file.h"
#include "common/text/line_ends.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tik {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Reads take whole blocks of the file into the same aligned place of the read buffer; the block
// before that place holds the start of a line that ran on from the previous read.
constexpr std::size_t kBlockSize = kBufferSize;
constexpr std::size_t kReadCapacity = 2 * kBlockSize;
constexpr std::size_t kAlign = 64;
constexpr char kCtrlZ = 26;

char* Aligned(char* p) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  return p + (kAlign - address % kAlign) % kAlign;
}

}  // namespace

char* TextBuffers::read_area() {
  // Cleared once: a conversion looks at whole pieces of the bytes behind a line.
  if (!read_storage_) read_storage_.reset(new char[kReadCapacity + kAlign + kLinePad]());
  return Aligned(read_storage_.get());
}

char* TextBuffers::write_area() {
  // Less than a block stays queued between calls; a line's new form goes in behind it.
  if (!write_storage_) write_storage_.reset(new char[2 * kBufferSize + kConvertRoom]);
  return write_storage_.get();
}

FirstBytes FirstBytes::All() {
  FirstBytes all;
  all.in_.fill(true);
  return all;
}

FirstBytes FirstBytes::Of(std::string_view bytes) {
  FirstBytes some;
  for (char c : bytes) some.in_[static_cast<unsigned char>(c)] = true;
  return some;
}

FirstBytes FirstBytes::AllBut(std::string_view bytes) {
  FirstBytes most = All();
  for (char c : bytes) most.in_[static_cast<unsigned char>(c)] = false;
  return most;
}

TextReader::TextReader(DosFiles& files, FileHandle file, CodeAddress read_site)
    : TextReader(files, file, read_site, own_) {}

TextReader::TextReader(DosFiles& files, FileHandle file, CodeAddress read_site,
                       TextBuffers& buffers)
    : files_(files),
      file_(file),
      read_site_(read_site),
      buffer_(buffers.read_area()),
      capacity_(kReadCapacity) {}

bool TextReader::ReadMore() {
  if (ended_) return false;
  // What a look ahead found lies elsewhere once the bytes move, and is found again.
  known_end_ = kNoEnd;
  no_lf_ = false;
  if (len_ == 0 || len_ == capacity_) {
    // What is left unread moves right before the read place (or, for a line longer than a
    // block, to the front), so that full reads always land there.
    const std::size_t keep = len_ - pos_;
    const std::size_t at = keep <= kBlockSize ? kBlockSize - keep : 0;
    std::memmove(buffer_ + at, buffer_ + pos_, keep);
    pos_ = at;
    len_ = at + keep;
    stop_ = len_;
    if (len_ == capacity_) return false;
  }
  const std::size_t want = std::min(kBlockSize, capacity_ - len_);
  DosResult<std::size_t> got = files_.Read(file_, buffer_ + len_, want);
  CheckIo(got, read_site_);
  if (got.value == 0) {
    ended_ = true;
    return false;
  }
  // A Ctrl-Z ends the file: once one is in the buffer, reading stops there and never reads on.
  const char* fresh = buffer_ + len_;
  const void* ctrl_z = std::memchr(fresh, kCtrlZ, got.value);
  len_ += got.value;
  stop_ = ctrl_z == nullptr ? len_
                            : static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - buffer_);
  return true;
}

std::size_t TextReader::FindLineEnd() {
  if (known_end_ != kNoEnd) return known_end_;
  std::size_t scanned = pos_;  // no CR or LF in [pos_, scanned)
  for (;;) {
    const std::size_t at =
        static_cast<std::size_t>(FindCrOrLf(buffer_ + scanned, buffer_ + stop_) - buffer_);
    if (at < stop_) {
      // Whether an LF follows a CR belongs to this line's end, so that byte must be in as well.
      if (buffer_[at] == '\n' || at + 1 < len_ || ended_) return at;
      scanned = at;
    } else {
      if (stop_ < len_ || ended_) return stop_;
      scanned = stop_;
    }
    const std::size_t offset = scanned - pos_;
    if (!ReadMore()) {
      if (!ended_) return kNoEnd;
    }
    scanned = pos_ + offset;
  }
}

void TextReader::PassLineEnd(std::size_t end) {
  known_end_ = kNoEnd;
  pos_ = end;
  // A Ctrl-Z stays unread, so every later read is at the end.
  if (pos_ >= stop_) return;
  if (buffer_[pos_] == '\n') {
    ++pos_;
    ending_ = kLf;
    return;
  }
  ++pos_;
  if (pos_ < len_ && buffer_[pos_] == '\n') ++pos_;
  ending_ = kCrLf;
}

bool TextReader::EndsPlainly(std::size_t end) const {
  return buffer_[end] == '\n' || (end + 1 < len_ && buffer_[end + 1] == '\n');
}

bool TextReader::AtEnd() {
  if (pos_ == len_ && !ReadMore()) return true;
  return pos_ == stop_;
}

DosStatus TextReader::ReadTail(const std::function<void(std::string_view)>& block) {
  if (pos_ < len_) block(std::string_view(buffer_ + pos_, len_ - pos_));
  pos_ = len_;
  stop_ = len_;
  known_end_ = kNoEnd;
  while (!ended_) {
    DosResult<std::size_t> got = files_.Read(file_, buffer_, kBlockSize);
    if (!got.ok()) return DosStatus(got.error, std::move(got.failure));
    if (got.value == 0) break;
    block(std::string_view(buffer_, got.value));
  }
  ended_ = true;
  pos_ = len_ = stop_ = 0;
  return DosStatus();
}

bool TailHoldsText(std::string_view tail) {
  return tail.find_first_not_of(std::string_view("\x1A\r\n ", 4)) != std::string_view::npos;
}

bool TextReader::ReadLine(std::string& line, std::size_t max) {
  line.clear();
  bool cut = false;
  for (;;) {
    const std::size_t end = FindLineEnd();
    std::size_t run_end = end;
    if (end == kNoEnd) {
      // A line longer than the buffer: what is there is taken, but a CR at the very end stays
      // for the next round, where its LF can be seen.
      run_end = buffer_[len_ - 1] == '\r' ? len_ - 1 : len_;
    }
    const std::size_t run = run_end - pos_;
    const std::size_t room = max - std::min(max, line.size());
    line.append(buffer_ + pos_, std::min(run, room));
    if (run > room) cut = true;
    if (end != kNoEnd) {
      PassLineEnd(end);
      return cut;
    }
    pos_ = run_end;
  }
}

std::string_view TextReader::NextLine() {
  const std::size_t end = FindLineEnd();
  if (end == kNoEnd) {
    ReadLine(line_);
    return line_;
  }
  std::string_view line(buffer_ + pos_, end - pos_);
  PassLineEnd(end);
  return line;
}

std::string_view TextReader::WholeLines() {
  if (no_lf_) return {};
  // The last line end of the buffer is near its end: a search from there is short.
  for (std::size_t at = stop_; at > pos_; --at)
    if (buffer_[at - 1] == '\n') return std::string_view(buffer_ + pos_, at - pos_);
  // Part of a line, or lines ended by a lone CR: taken one by one, which reads on when the
  // buffer holds no whole line; a list without any LF is looked through once per read.
  no_lf_ = true;
  return {};
}

TextWriter::TextWriter(DosFiles& files, FileHandle file, CodeAddress write_site)
    : TextWriter(files, file, write_site, own_) {}

TextWriter::TextWriter(DosFiles& files, FileHandle file, CodeAddress write_site,
                       TextBuffers& buffers)
    : files_(files), file_(file), write_site_(write_site), data_(buffers.write_area()) {}

void TextWriter::Put(std::string_view bytes) {
  // The file is written in whole blocks at block boundaries, only the last one short: a file
  // system keeps such a file in large pages, and the next download reads it back faster.
  while (!bytes.empty()) {
    if (size_ == 0 && bytes.size() >= kBufferSize) {
      const std::size_t whole = bytes.size() - bytes.size() % kBufferSize;
      CheckIo(files_.Write(file_, bytes.data(), whole), write_site_);
      bytes.remove_prefix(whole);
      continue;
    }
    const std::size_t take = std::min(kBufferSize - size_, bytes.size());
    std::memcpy(data_ + size_, bytes.data(), take);
    size_ += take;
    bytes.remove_prefix(take);
    if (size_ == kBufferSize) Flush();
  }
}

void TextWriter::WriteBlock() {
  static_assert(kBlock == kBufferSize);
  // Less than a block was queued before the last line went in, which is at most a block.
  CheckIo(files_.Write(file_, data_, kBufferSize), write_site_);
  size_ -= kBufferSize;
  std::memmove(data_, data_ + kBufferSize, size_);
}

void TextWriter::WriteLine(std::string_view line, std::string_view end) {
  if (size_ + line.size() + end.size() < kBufferSize) {
    std::memcpy(data_ + size_, line.data(), line.size());
    size_ += line.size();
    for (char c : end) data_[size_++] = c;  // a byte or two: no call of a copy for them
    return;
  }
  Put(line);
  Put(end);
}

void TextWriter::WriteBytes(std::string_view bytes) {
  Put(bytes);
}

void TextWriter::Flush() {
  if (size_ == 0) return;
  CheckIo(files_.Write(file_, data_, size_), write_site_);
  size_ = 0;
}

}  // namespace tik
