// The reader's line loops, built into the callers that hand each line to a callback: kept
// apart from text_file.h so that only those callers compile the vector search they use.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/dos/text_file.h"
#include "common/text/byte_marks.h"
#include "common/text/line_ends.h"

namespace tik {

template <typename Each>
void TextReader::ForEachLine(Each&& each) {
  ForEachLineRun(
      [&](std::string_view block) __attribute__((always_inline)) {
        // Every line of the block ends in the block: at a CR (an LF right after it belonging to
        // it) or at an LF.
        const char* from = block.data();
        const char* const end = from + block.size();
        while (from < end) {
          const char* const at = FindCrOrLf(from, end);
          const char* next = at + 1;
          if (*at == '\n') {
            ending_ = kLf;
          } else {
            ending_ = kCrLf;
            if (*next == '\n') ++next;
          }
          each(std::string_view(from, static_cast<std::size_t>(at - from)), ending_);
          from = next;
        }
      },
      each);
}

template <typename Whole, typename Each>
void TextReader::ForEachLineRun(Whole&& whole, Each&& each) {
  do {
    const std::string_view block = WholeLines();
    if (block.empty()) {
      // A line longer than the buffer, or the last one, without an LF.
      const std::string_view line = NextLine();
      each(line, ending_);
      continue;
    }
    whole(block);
    // The block ends with an LF: the line before it ended by CR LF or by a lone LF.
    ending_ = block.size() >= 2 && block[block.size() - 2] == '\r' ? kCrLf : kLf;
    pos_ += block.size();
    known_end_ = kNoEnd;
  } while (!AtEnd());
}

template <typename StopBefore>
std::string_view TextReader::TakePlainLines(const FirstBytes& look_closer,
                                            StopBefore&& stop_before) {
  std::size_t end = FindLineEnd();  // may move the unread bytes
  const std::size_t start = pos_;
  // One scan finds each line's end; a line is passed on as it stands when that end is CR LF or
  // a lone LF (a lone CR becomes CR LF, and a line without an end takes the ending of the line
  // before it) and, when its first byte (its CR or LF when empty) asks for a closer look,
  // `stop_before` lets it through. Only what the buffer holds is taken: reading more would move
  // the lines already taken.
  // The steps over each line end are written out here, not called: they are most of the loop.
  while (end < stop_) {
    const bool lf = buffer_[end] == '\n';
    // CR LF or a lone LF: the LF after a CR must be in the buffer already.
    if (!lf && !(end + 1 < len_ && buffer_[end + 1] == '\n')) break;
    if (look_closer[buffer_[pos_]] && stop_before(std::string_view(buffer_ + pos_, end - pos_)))
      break;
    pos_ = end + (lf ? 1 : 2);
    ending_ = lf ? kLf : kCrLf;
    end = static_cast<std::size_t>(FindCrOrLf(buffer_ + pos_, buffer_ + stop_) - buffer_);
  }
  // The line stopped before: its end, when a real one, need not be looked for again.
  known_end_ = end < stop_ && (buffer_[end] == '\n' || end + 1 < len_ || ended_) ? end : kNoEnd;
  return std::string_view(buffer_ + start, pos_ - start);
}

template <typename Conversion>
void TextReader::CopyLinesTo(TextWriter& writer, Conversion& conversion) {
  // The lines are found a window at a time: one pass marks the window's line ends and the two
  // bytes the conversion looks for, and each line is then taken from the marks.
  static_assert(kLinePad > kMarkOverread);
  constexpr std::size_t kWords = MarkWords(kMarkWindow);
  std::uint64_t ends[kWords];
  std::uint64_t firsts[kWords];
  std::uint64_t seconds[kWords];
  const MarkOut out{ends, firsts, seconds};
  const auto marked = conversion.Marked();
  for (;;) {
    const std::string_view block = WholeLines();
    if (block.empty()) return;
    // Every line of the block ends in the block: at a CR (an LF right after it belonging to it)
    // or at an LF.
    const char* base = block.data();
    const char* const end = base + block.size();
    while (base < end) {
      const std::size_t span = std::min(kMarkWindow, static_cast<std::size_t>(end - base));
      MarkText(base, span, marked[0], marked[1], out);
      // Each line's end is the next mark: a CR LF is marked once.
      const std::size_t last_word = (span - 1) / 64;
      std::size_t word = 0;
      std::uint64_t bits = ends[0];
      std::size_t from = 0;
      for (;;) {
        while (bits == 0) {
          if (word == last_word) break;
          bits = ends[++word];
        }
        if (bits == 0) break;  // the line runs on into the next window
        const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        bits &= bits - 1;
        const bool cr = base[at] == '\r';
        std::size_t next = at + 1;
        if (cr && base[next] == '\n') ++next;
        const std::string_view line(base + from, at - from);
        const LineMarks marks{firsts, seconds, from};
        // Every line goes into the new list's buffer on its own, in its new form or as it
        // stands: the two ways differ only in the bytes put, not in what follows.
        char* put = writer.Room();
        if (conversion.Changes(line, marks)) {
          put = conversion.Write(line, marks, put);
        } else {
          // Most kept lines fit in the first three moves, made whatever the line's length.
          for (std::size_t i = 0; i < 96; i += 32) std::memcpy(put + i, line.data() + i, 32);
          for (std::size_t i = 96; i < line.size(); i += 32)
            std::memcpy(put + i, line.data() + i, 32);
          put += line.size();
        }
        // The line end, CR LF after a CR (a lone CR too): two bytes put, one or both kept.
        put[0] = cr ? '\r' : '\n';
        put[1] = '\n';
        writer.Queued(put + 1 + (cr ? 1 : 0));
        from = next;
      }
      if (from == 0) {
        // A line longer than the window is left to the caller, which takes it on its own.
        if (base > block.data())
          ending_ =
              base[-1] == '\r' || (base - block.data() >= 2 && base[-2] == '\r') ? kCrLf : kLf;
        pos_ += static_cast<std::size_t>(base - block.data());
        known_end_ = kNoEnd;
        return;
      }
      base += from;
    }
    // The block ends with an LF: the line before it ended by CR LF or by a lone LF.
    ending_ = block.size() >= 2 && end[-2] == '\r' ? kCrLf : kLf;
    pos_ += block.size();
    known_end_ = kNoEnd;
    if (AtEnd()) return;
  }
}

}  // namespace tik
