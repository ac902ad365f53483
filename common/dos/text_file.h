// Line-by-line text files as boards keep them, on DOS and on Linux: a line ends at CR (an LF
// right after it belongs to the line end) or at a lone LF, and a Ctrl-Z or the physical end ends
// the file. A list line is written back with its own line end: CR LF for CR LF or a lone CR, LF
// for a lone LF; a last line without one takes that of the line before it, CR LF when it is the
// only line. Reads and writes go through large buffers.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/dos/dos_files.h"

namespace tik {

// The two line ends a line is written with.
inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kLf = "\n";

// A line the reader hands to a conversion (`TextReader::CopyLinesTo`) is followed by at least
// this many readable bytes, so that it can be looked through in fixed-size pieces.
inline constexpr std::size_t kLinePad = 128;
// The stretch of the read buffer whose lines `TextReader::CopyLinesTo` finds in one pass.
inline constexpr std::size_t kMarkWindow = 4096;
// The room a conversion has for a line's new form beyond the old line's size.
inline constexpr std::size_t kConvertRoom = 128;

// The buffers a reader and a writer work in. Every download rewrites a whole list, so a run
// that rewrites list after list keeps one of these and lends it to each rewrite: the heap then
// neither grows nor gives memory back (page faults, system calls) on every download.
class TextBuffers {
 public:
  TextBuffers() = default;
  TextBuffers(const TextBuffers&) = delete;
  TextBuffers& operator=(const TextBuffers&) = delete;

  // The read buffer, made on first use, with `kLinePad` bytes after its end; cleared only when
  // made. A conversion looks through whole pieces of the bytes behind a line, which may be left
  // from an earlier read or lie in the pad: it never takes them.
  char* read_area();
  // The write buffer, made on first use, with room for two blocks and a line's new form.
  char* write_area();

 private:
  std::unique_ptr<char[]> read_storage_;
  std::unique_ptr<char[]> write_storage_;
};

// The bytes that lines worth a closer look begin with; an empty line begins with its CR or LF.
// Most lines of a list begin otherwise and are copied as they stand.
class FirstBytes {
 public:
  // Every line is worth a look.
  static FirstBytes All();
  // Lines beginning with one of `bytes`.
  static FirstBytes Of(std::string_view bytes);
  // Every line but those beginning with one of `bytes`.
  static FirstBytes AllBut(std::string_view bytes);

  bool operator[](char byte) const { return in_[static_cast<unsigned char>(byte)]; }

 private:
  std::array<bool, 256> in_{};
};

class TextWriter;

class TextReader {
 public:
  // Reads `file`, which stays owned by the caller, in `buffers` (when not given, its own). A
  // failing read stops the program with the input/output error stop at `read_site`.
  TextReader(DosFiles& files, FileHandle file, CodeAddress read_site);
  TextReader(DosFiles& files, FileHandle file, CodeAddress read_site, TextBuffers& buffers);
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Replaces `line` with the next line, without its line end. Keeps at most `max` characters and
  // skips the rest of a longer line; returns true when it did so. At the end of the file `line`
  // becomes empty.
  bool ReadLine(std::string& line, std::size_t max = std::string::npos);

  // The next line, whole and without its line end, as `ReadLine` with no maximum gives it, but
  // without copying it when it lies whole in the read buffer. The view stays valid until the
  // next call of the reader.
  std::string_view NextLine();

  // Hands `each` every line from here to the end of the text, in order, without its line end and
  // with the line end it is written back with (as `Ending` tells it), just as `NextLine` and
  // `AtEnd` called in turn would give them: at least one line, an empty one for an empty file.
  // Each view stays valid for its call only; `each` must not call the reader. The lines the
  // buffer holds whole are found in one pass over it, and passed on without a copy.
  // Built into each caller: the hand-over is most of the cost of a short line. This and the
  // next two loops are defined in text_lines.h, which their callers include.
  template <typename Each>
  void ForEachLine(Each&& each);

  // As `ForEachLine`, but the lines the buffer holds whole are handed over together: `whole`
  // gets each such run of lines, line ends included, the last one ended by an LF (a CR ends a
  // line, an LF right after it belonging to it), and `each` every other line (one longer than
  // the buffer, the last one without an LF) as `ForEachLine` hands it over. A caller that reads
  // the lines' fields can then find the line ends and the fields in one pass over the bytes.
  // `whole`'s bytes are followed by `kLinePad` readable bytes; the view stays valid for its call
  // only, and neither callback may call the reader.
  template <typename Whole, typename Each>
  void ForEachLineRun(Whole&& whole, Each&& each);

  // Takes the lines from here on, in order, as long as each one ends with CR LF or a lone LF
  // (ends written back as they stand) and `stop_before(line)` is false, without reading more
  // than the buffer holds; returns the bytes they take, line ends included, uncopied. Empty
  // when the next line does not qualify. The view stays valid until the next call of the
  // reader. `stop_before` is asked only about lines beginning with one of `look_closer`; other
  // lines never stop the block.
  template <typename StopBefore>
  std::string_view TakePlainLines(const FirstBytes& look_closer, StopBefore&& stop_before);

  // Copies the lines from here on to `writer` as long as the buffer holds them whole, ended by
  // an LF or followed by a line that is, each with the line end it is written back with, as
  // `ForEachLine` and `TextWriter::WriteLine` would: a line that `conversion.Changes(line,
  // marks)` says yes to in the form `conversion.Write(line, marks, out)` puts at `out` (room for
  // the line's size and `kConvertRoom` more; returns the end of what it put), every other line
  // as it stands. `marks` tells where the line holds the two bytes `conversion.Marked()` names
  // (`LineMarks`). `line` is followed by `kLinePad` readable bytes in both calls, and `Write`
  // follows its own `Changes`. Each line goes into the writer's queue on its own, in fixed-size
  // moves. Stops in front of a line the buffer does not hold whole with an LF after it
  // (a line longer than the buffer, one that runs on into the next read, the last one without
  // an LF) and of a line longer than `kMarkWindow`, which the caller takes on its own
  // (`NextLine`), and at the end of the text.
  template <typename Conversion>
  void CopyLinesTo(TextWriter& writer, Conversion& conversion);

  // The line end that the line last read or taken is written back with: `kCrLf` after CR LF or a
  // lone CR, `kLf` after a lone LF. A line without one (the last, before the physical end or a
  // Ctrl-Z) takes that of the line before it, and `kCrLf` when there is none.
  std::string_view Ending() const { return ending_; }

  // True at the physical end and in front of a Ctrl-Z.
  bool AtEnd();

  // Once `AtEnd`: hands `block` the bytes from the Ctrl-Z that ended the text to the physical
  // end, piece by piece, in order (nothing when the text ended at the physical end). Returns a
  // failing read's outcome, without stopping the program.
  DosStatus ReadTail(const std::function<void(std::string_view)>& block);

 private:
  static constexpr std::size_t kNoEnd = static_cast<std::size_t>(-1);
  // Offset of the end of the line at `pos_` (its CR or LF, a Ctrl-Z, or the physical end),
  // reading on until the byte after a CR is in the buffer too; `kNoEnd` when the buffer is full
  // first.
  std::size_t FindLineEnd();
  // Steps from the line at `pos_` over its end at `end` (as `FindLineEnd` gives it), and notes
  // the ending it is written back with. A line ended by a Ctrl-Z or the physical end keeps the
  // ending of the line before it.
  void PassLineEnd(std::size_t end);
  // Whether the CR or LF at `end` ends its line as it is written back: CR LF or a lone LF.
  bool EndsPlainly(std::size_t end) const;
  // Moves the unread bytes to the front of the buffer and reads more after them; false at the
  // physical end or when the buffer is full.
  bool ReadMore();
  // The unread bytes up to and including the last LF in front of `stop_`; empty when they hold
  // none.
  std::string_view WholeLines();

  TextBuffers own_;  // used when no buffers are lent
  DosFiles& files_;
  FileHandle file_;
  CodeAddress read_site_;
  char* buffer_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::size_t stop_ = 0;  // the first Ctrl-Z in the buffer, else `len_`: reading never passes it
  bool ended_ = false;    // physical end reached: nothing more is read
  // The end of the line at `pos_`, when a look ahead found it already; else `kNoEnd`.
  std::size_t known_end_ = kNoEnd;
  // The unread bytes in front of `stop_` were found to hold no LF; they are not looked through
  // again until more is read.
  bool no_lf_ = false;
  std::string_view ending_ = kCrLf;
  std::string line_;  // a line longer than the buffer, gathered
};

// Whether the bytes from a Ctrl-Z on (`ReadTail`) hold more than Ctrl-Zs, CRs, LFs and blanks:
// text that a DOS reading would lose, such as a line appended on Linux after an editor's Ctrl-Z.
bool TailHoldsText(std::string_view tail);

class TextWriter {
 public:
  // Writes to `file`, which stays owned by the caller, through `buffers` (when not given, its
  // own). A failing write stops the program with the input/output error stop at `write_site`.
  TextWriter(DosFiles& files, FileHandle file, CodeAddress write_site);
  TextWriter(DosFiles& files, FileHandle file, CodeAddress write_site, TextBuffers& buffers);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Queues `line` followed by `end` (a list line's own, as `TextReader::Ending` gives it).
  void WriteLine(std::string_view line, std::string_view end = kCrLf);

  // Queues `bytes` as they stand (whole lines with their line ends).
  void WriteBytes(std::string_view bytes);

  // Where up to a block and `kConvertRoom` more bytes can be put at the end of the queue; they
  // are queued by `Queued` with the end of what was put there. Nothing else is written to the
  // writer between the two.
  char* Room() { return data_ + size_; }
  void Queued(char* end) {
    size_ = static_cast<std::size_t>(end - data_);
    if (size_ >= kBlock) WriteBlock();
  }

  // Queues a line put together apart: `compose` appends the line's bytes to the string it is
  // handed (kept by the writer, empty then) and returns true, or returns false having appended
  // nothing; the line, then `end`, is copied into the queue. Returns what `compose` returned.
  template <typename Compose>
  bool ComposeLine(Compose&& compose, std::string_view end) {
    composed_.clear();
    if (!compose(composed_)) return false;
    WriteLine(composed_, end);
    return true;
  }

  // Writes out everything queued.
  void Flush();

  static constexpr std::size_t kBlock = 64 * 1024;  // the size of every write but the last

 private:
  void Put(std::string_view bytes);
  // Writes the block at the front of the queue, keeping the rest queued.
  void WriteBlock();

  TextBuffers own_;  // used when no buffers are lent
  DosFiles& files_;
  FileHandle file_;
  CodeAddress write_site_;
  char* data_;            // the queue: the bytes not written yet, fewer than a block between calls
  std::size_t size_ = 0;  // how many
  std::string composed_;  // a line `ComposeLine` puts together
};

}  // namespace tik
