// The reader's line loops, built into the callers that hand each line to a callback: kept
// apart from text_file.h so that only those callers compile the vector search they use.
#pragma once

#include <cstring>
#include <string_view>

#include "common/dos/text_file.h"
#include "common/text/line_ends.h"

namespace tik {

template <typename Each>
void TextReader::ForEachLine(Each&& each) {
  do {
    const std::string_view block = WholeLines();
    if (block.empty()) {
      // A line longer than the buffer, or the last one, without an LF.
      const std::string_view line = NextLine();
      each(line, ending_);
      continue;
    }
    // Every line of the block ends in the block: at a CR (an LF right after it belonging to it)
    // or at an LF.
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
    pos_ += block.size();
    known_end_ = kNoEnd;
  } while (!AtEnd());
}

template <typename Whole, typename Each>
void TextReader::ForEachLineRun(Whole&& whole, Each&& each) {
  do {
    const std::string_view block = WholeLines();
    if (block.empty()) {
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
  while (
      end < stop_ && EndsPlainly(end) &&
      !(look_closer[buffer_[pos_]] && stop_before(std::string_view(buffer_ + pos_, end - pos_)))) {
    PassLineEnd(end);
    end = static_cast<std::size_t>(FindCrOrLf(buffer_ + pos_, buffer_ + stop_) - buffer_);
  }
  // The line stopped before: its end, when a real one, need not be looked for again.
  known_end_ = end < stop_ && (buffer_[end] == '\n' || end + 1 < len_ || ended_) ? end : kNoEnd;
  return std::string_view(buffer_ + start, pos_ - start);
}

template <typename Conversion>
void TextReader::CopyLinesTo(TextWriter& writer, Conversion& conversion) {
  for (;;) {
    const std::string_view block = WholeLines();
    if (block.empty()) return;
    // Every line of the block ends in the block: at a CR (an LF right after it belonging to it)
    // or at an LF. The lines from `kept` on keep their bytes, line ends included.
    const char* from = block.data();
    const char* const end = from + block.size();
    const char* kept = from;
    while (from < end) {
      const char* const at = FindCrOrLf(from, end);
      const bool cr = *at == '\r';
      const char* next = at + 1;
      if (cr && *next == '\n') ++next;
      const std::string_view line(from, static_cast<std::size_t>(at - from));
      if (conversion.Changes(line)) {
        writer.WriteRun(kept, static_cast<std::size_t>(from - kept));
        if (line.size() + kConvertRoom > TextWriter::kBlock) {
          // A line of more than a block is put together apart.
          std::string fixed(line.size() + kConvertRoom, '\0');
          const char* const fixed_end = conversion.Write(line, fixed.data());
          fixed.resize(static_cast<std::size_t>(fixed_end - fixed.data()));
          writer.WriteLine(fixed, cr ? kCrLf : kLf);
        } else {
          char* out = conversion.Write(line, writer.Room());
          // The line end, CR LF after a CR: two bytes put, one or both kept.
          out[0] = cr ? '\r' : '\n';
          out[1] = '\n';
          writer.Queued(out + 1 + (cr ? 1 : 0));
        }
        kept = next;
      } else if (cr && next == at + 1) {
        // A lone CR goes back as CR LF.
        writer.WriteBytes(std::string_view(kept, static_cast<std::size_t>(next - kept)));
        writer.WriteBytes(kLf);
        kept = next;
      }
      from = next;
    }
    writer.WriteBytes(std::string_view(kept, static_cast<std::size_t>(end - kept)));
    // The block ends with an LF: the line before it ended by CR LF or by a lone LF.
    ending_ = block.size() >= 2 && end[-2] == '\r' ? kCrLf : kLf;
    pos_ += block.size();
    known_end_ = kNoEnd;
    if (AtEnd()) return;
  }
}

}  // namespace tik
