// The marks of a stretch of text: every way of marking this processor runs gives each line end
// (a CR LF once) and each named byte, at every place of a word, and nothing past the text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/text/byte_marks.h"

namespace tik {
namespace {

bool Bit(const std::vector<std::uint64_t>& words, std::size_t at) {
  return (words[at / 64] >> (at % 64) & 1) != 0;
}

// Texts whose CRs, LFs, CR LFs and named bytes fall at every place of a word and across words,
// with line ends in the bytes behind them, which must not show.
std::vector<std::string> Texts() {
  std::vector<std::string> texts = {"", "\n", "\r", "\r\n", "\n\r", "\r\r\n\n"};
  std::uint32_t state = 12345;
  const char kBytes[] = {'\r', '\n', '<', ':', 'a', ' ', '\0', '\x80'};
  for (std::size_t size : {1, 15, 16, 31, 32, 63, 64, 65, 127, 128, 129, 200, 4096, 4097}) {
    for (int round = 0; round < 4; ++round) {
      std::string text;
      for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245 + 12345;
        text += kBytes[(state >> 16) % (round == 0 ? 2 : sizeof kBytes)];
      }
      texts.push_back(text);
    }
  }
  // A CR LF across every word edge.
  for (std::size_t at = 62; at < 200; at += 64) texts.push_back(std::string(at, 'x') + "\r\nx");
  return texts;
}

TEST(ByteMarksTest, EveryWayMarksLineEndsAndNamedBytes) {
  MarkTextVersion versions[3];
  const std::size_t count = MarkTextVersions(versions);
  for (const std::string& text : Texts()) {
    // Behind the text: bytes that would be marked, read but never shown.
    const std::string padded = text + std::string(kMarkOverread + 1, '\r');
    const std::size_t words = MarkWords(text.size());
    for (std::size_t v = 0; v < count; ++v) {
      SCOPED_TRACE(std::string(versions[v].name) + ", " + std::to_string(text.size()) + " bytes");
      std::vector<std::uint64_t> ends(words, ~0ull), firsts(words, ~0ull), seconds(words, ~0ull);
      versions[v].mark(padded.data(), text.size(), '<', ':',
                       MarkOut{ends.data(), firsts.data(), seconds.data()});
      for (std::size_t i = 0; i < words * 64; ++i) {
        const bool in = i < text.size();
        const bool end =
            in && (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')));
        ASSERT_EQ(Bit(ends, i), end) << "line end at " << i;
        ASSERT_EQ(Bit(firsts, i), in && text[i] == '<') << "first byte at " << i;
        ASSERT_EQ(Bit(seconds, i), in && text[i] == ':') << "second byte at " << i;
      }
    }
  }
}

// The bits a line's look takes: from any place on, and the last one in any stretch.
TEST(ByteMarksTest, MarksFromAnyPlaceAndTheLastInAStretch) {
  std::vector<std::uint64_t> words(MarkWords(300));
  std::uint64_t state = 88172645463325252ull;
  for (std::size_t i = 0; i + 2 < words.size(); ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    words[i] = state & (i % 2 ? 0x8000000000000001ull : ~0ull);
  }
  words[2] = 0;  // a word with nothing in it
  for (std::size_t from = 0; from < 300; ++from) {
    const std::uint64_t got = MarksFrom(words.data(), from);
    for (std::size_t i = 0; i < kMarksFrom; ++i)
      ASSERT_EQ((got >> i & 1) != 0, Bit(words, from + i)) << from << " + " << i;
    for (std::size_t to = from; to <= 300; to += 7) {
      std::size_t last = kNoMark;
      for (std::size_t i = from; i < to; ++i)
        if (Bit(words, i)) last = i;
      ASSERT_EQ(LastMark(words.data(), from, to), last) << from << " to " << to;
    }
  }
}

}  // namespace
}  // namespace tik
