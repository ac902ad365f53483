#include "common/text_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <experimental/simd>
#include <iterator>
#include <utility>
#include <vector>

namespace tik {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Reads take whole blocks of the file into the same aligned place of the read buffer; the block
// before that place holds the start of a line that ran on from the previous read.
constexpr std::size_t kBlockSize = kBufferSize;
constexpr std::size_t kReadCapacity = 2 * kBlockSize;
constexpr std::size_t kAlign = 64;
constexpr char kCtrlZ = 26;

// Every download rewrites a whole list through a new reader and writer. Their buffers are kept
// for the next ones, so that the heap neither grows nor gives memory back (page faults, system
// calls) on every download.
constexpr std::size_t kSpares = 2;
thread_local std::vector<std::unique_ptr<char[]>> spare_read_buffers;
thread_local std::vector<std::string> spare_write_buffers;

std::unique_ptr<char[]> TakeReadBuffer() {
  if (spare_read_buffers.empty()) return std::unique_ptr<char[]>(new char[kReadCapacity + kAlign]);
  std::unique_ptr<char[]> buffer = std::move(spare_read_buffers.back());
  spare_read_buffers.pop_back();
  return buffer;
}

char* Aligned(char* p) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  return p + (kAlign - address % kAlign) % kAlign;
}

// The first CR or LF in [from, to), or `to`. Every line of every list passes here on each
// download, so both ends are looked for together in one pass, 32 bytes at a time in the
// machine's vectors (about a line's text), and the search is built into each caller.
[[gnu::always_inline]] inline const char* FindCrOrLf(const char* from, const char* to) {
  using Bytes = std::experimental::fixed_size_simd<unsigned char, 32>;
  constexpr std::ptrdiff_t kWidth = Bytes::size();
  const Bytes cr(static_cast<unsigned char>('\r'));
  const Bytes lf(static_cast<unsigned char>('\n'));
  for (; to - from >= kWidth; from += kWidth) {
    const Bytes bytes(reinterpret_cast<const unsigned char*>(from),
                      std::experimental::element_aligned);
    const auto ends = bytes == cr || bytes == lf;
    if (std::experimental::any_of(ends)) return from + std::experimental::find_first_set(ends);
  }
  while (from < to && *from != '\r' && *from != '\n') ++from;
  return from;
}

std::string TakeWriteBuffer() {
  std::string buffer;
  if (!spare_write_buffers.empty()) {
    buffer.swap(spare_write_buffers.back());
    spare_write_buffers.pop_back();
  }
  buffer.clear();
  buffer.reserve(kBufferSize);
  return buffer;
}

}  // namespace

TextReader::TextReader(DosFiles& files, FileHandle file, CodeAddress read_site)
    : files_(files),
      file_(file),
      read_site_(read_site),
      storage_(TakeReadBuffer()),
      buffer_(Aligned(storage_.get())),
      capacity_(kReadCapacity) {}

TextReader::~TextReader() {
  try {
    if (spare_read_buffers.size() < kSpares) spare_read_buffers.push_back(std::move(storage_));
  } catch (...) {
    // Without memory to keep it, the buffer is simply freed.
  }
}

bool TextReader::ReadMore() {
  if (ended_) return false;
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
  CheckIo(got.error, read_site_);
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

void TextReader::PassLineEnd() {
  // A Ctrl-Z stays unread, so every later read is at the end; a line ended by it or by the
  // physical end keeps the ending of the line before it.
  if (pos_ >= len_) return;
  if (buffer_[pos_] == '\r') {
    ++pos_;
    if (pos_ < len_ && buffer_[pos_] == '\n') ++pos_;
    ending_ = kCrLf;
  } else if (buffer_[pos_] == '\n') {
    ++pos_;
    ending_ = kLf;
  }
}

bool TextReader::AtEnd() {
  if (pos_ == len_ && !ReadMore()) return true;
  return pos_ == stop_;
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
    pos_ = run_end;
    if (end == kNoEnd) continue;
    PassLineEnd();
    return cut;
  }
}

std::string_view TextReader::NextLine() {
  const std::size_t end = FindLineEnd();
  if (end == kNoEnd) {
    ReadLine(line_);
    return line_;
  }
  std::string_view line(buffer_ + pos_, end - pos_);
  pos_ = end;
  PassLineEnd();
  return line;
}

std::string_view TextReader::TakePlainLines(
    const std::function<bool(std::string_view)>& stop_before, std::string_view first_characters) {
  // Which first characters make a line worth asking about; most lines of a list are not.
  bool ask[256];
  std::fill(std::begin(ask), std::end(ask), first_characters.empty());
  for (char c : first_characters) ask[static_cast<unsigned char>(c)] = true;
  // A line ended by CR LF or a lone LF goes back as it stands; a lone CR becomes CR LF, and a
  // line without an end takes the ending of the line before it: those are not plain.
  auto plain_end = [&](std::size_t end) {
    return end < stop_ && (buffer_[end] == '\n' || (end + 1 < len_ && buffer_[end + 1] == '\n'));
  };
  std::size_t end = FindLineEnd();
  const std::size_t start = pos_;
  bool crlf = false;
  while (end != kNoEnd && plain_end(end)) {
    if ((end == pos_ || ask[static_cast<unsigned char>(buffer_[pos_])]) &&
        stop_before(std::string_view(buffer_ + pos_, end - pos_)))
      break;
    crlf = buffer_[end] == '\r';
    pos_ = end + (crlf ? 2 : 1);
    // Only what the buffer holds: reading more would move the lines already taken.
    end = static_cast<std::size_t>(FindCrOrLf(buffer_ + pos_, buffer_ + stop_) - buffer_);
  }
  if (pos_ > start) ending_ = crlf ? kCrLf : kLf;
  return std::string_view(buffer_ + start, pos_ - start);
}

TextWriter::TextWriter(DosFiles& files, FileHandle file, CodeAddress write_site)
    : files_(files), file_(file), write_site_(write_site), buffer_(TakeWriteBuffer()) {}

TextWriter::~TextWriter() {
  try {
    if (spare_write_buffers.size() < kSpares && buffer_.capacity() <= 2 * kBufferSize)
      spare_write_buffers.push_back(std::move(buffer_));
  } catch (...) {
    // Without memory to keep it, the buffer is simply freed.
  }
}

void TextWriter::Put(std::string_view bytes) {
  // The file is written in whole blocks at block boundaries, only the last one short: a file
  // system keeps such a file in large pages, and the next download reads it back faster.
  while (!bytes.empty()) {
    if (buffer_.size() == kBufferSize) Flush();
    if (buffer_.empty() && bytes.size() >= kBufferSize) {
      const std::size_t whole = bytes.size() - bytes.size() % kBufferSize;
      CheckIo(files_.Write(file_, bytes.data(), whole), write_site_);
      bytes.remove_prefix(whole);
      continue;
    }
    const std::size_t take = std::min(kBufferSize - buffer_.size(), bytes.size());
    buffer_.append(bytes.data(), take);
    bytes.remove_prefix(take);
  }
}

void TextWriter::WriteLine(std::string_view line, std::string_view end) {
  if (buffer_.size() + line.size() + end.size() <= kBufferSize) {
    buffer_.append(line).append(end);
    return;
  }
  Put(line);
  Put(end);
}

void TextWriter::WriteBytes(std::string_view bytes) {
  Put(bytes);
}

void TextWriter::Flush() {
  if (buffer_.empty()) return;
  CheckIo(files_.Write(file_, buffer_.data(), buffer_.size()), write_site_);
  buffer_.clear();
}

}  // namespace tik
