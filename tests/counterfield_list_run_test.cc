#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "counterfield/list_entry.h"
#include "counterfield/list_run.h"
#include "tests/list_run_taken.h"

namespace tik {
namespace {

// The entries of `run` counted at least `floor` times, read line by line with `ReadListEntry`.
std::vector<Taken> PlainReading(std::string_view run, std::string_view delimiters, Int16 floor) {
  std::vector<Taken> taken;
  for (std::size_t at = 0; at < run.size();) {
    const std::size_t end = run.find_first_of("\r\n", at);
    const auto reading = ReadListEntry(run.substr(at, end - at), delimiters);
    if (reading && reading->count >= floor)
      taken.push_back({at, std::string(reading->name), reading->count, reading->Description()});
    at = end + (run[end] == '\r' && end + 1 < run.size() && run[end + 1] == '\n' ? 2 : 1);
  }
  return taken;
}

// The ways a run is read: as the bulletin does, and each reading the bulletin may choose, called
// directly (the wider vectors only where the machine has them).
enum class RunWay { kReader, kByLine, kSse2, kAvx2 };

bool Available(RunWay way) {
#ifdef TIK_LIST_RUN_MARKS
  if (way == RunWay::kAvx2) return __builtin_cpu_supports("avx2");
  return true;
#else
  return way == RunWay::kReader || way == RunWay::kByLine;
#endif
}

// The entries counted at least `floor` times that `way` hands over for `run`. The run is
// followed by bytes that would make fields, which no reading may take.
std::vector<Taken> RunReading(RunWay way, std::string_view run, std::string_view delimiters,
                              Int16 floor) {
  std::string held(run);
  held += "<999>:999 <999>:999 <999>:999 <999>:999 <999>:999 <999>:999 <999>:999";
  const std::string_view view(held.data(), run.size());
  std::vector<Taken> taken;
  EntryReading entry;
  auto each = TakeInto(taken, floor);
  ListRunReader reader(delimiters);
  [[maybe_unused]] const run_scan::Sieve sieve = run_scan::SieveFor(floor);
  switch (way) {
    case RunWay::kReader:
      reader.Read(view, floor, entry, each);
      break;
    case RunWay::kByLine:
      run_scan::ReadRunByLine(view, delimiters, entry, each);
      break;
#ifdef TIK_LIST_RUN_MARKS
    case RunWay::kSse2:
      run_scan::ReadRunSiftedSse2(view, delimiters, sieve, entry, each);
      break;
    case RunWay::kAvx2:
      run_scan::ReadRunSiftedAvx2(view, delimiters, sieve, entry, each);
      break;
#endif
    default:
      break;
  }
  return taken;
}

constexpr RunWay kRunWays[] = {RunWay::kReader, RunWay::kByLine, RunWay::kSse2, RunWay::kAvx2};
constexpr Int16 kFloors[] = {0,   1,   9,   10,  11,  55,  99,  100, 101,
                             109, 150, 190, 250, 900, 990, 998, 999};

void ExpectSameAsPlainReading(const std::string& run, std::string_view delimiters) {
  for (const Int16 floor : kFloors) {
    const std::vector<Taken> want = PlainReading(run, delimiters, floor);
    for (const RunWay way : kRunWays) {
      // The sieves are for counts of 10 or more; fewer are read line by line.
      if (!Available(way) || ((way == RunWay::kSse2 || way == RunWay::kAvx2) && floor < 10))
        continue;
      SCOPED_TRACE(testing::Message() << "way " << static_cast<int>(way) << ", floor " << floor
                                      << ", delimiters " << delimiters);
      EXPECT_EQ(RunReading(way, run, delimiters, floor), want);
    }
  }
}

// `text` placed so that its first byte is the `at`th of the run (0 to 63 of its 64-byte piece,
// or far into it), behind a line of blanks.
std::string At(std::size_t at, const std::string& text) {
  return at == 0 ? text : std::string(at - 1, ' ') + "\n" + text;
}

TEST(ListRunTest, ReadsEveryEntryAsTheLineByLineReading) {
  static constexpr char kControlBytes[] =
      "NAME\r\nNAME     \r\nN\0ME <999>x\r\nNA\x01ME :999\r\n\x7f\xb0\xff <999>\r\n";
  const std::string kRuns[] = {
      // Each form of field, and lines without one, ended by CR LF, LF and a lone CR.
      "FOO.ZIP      <997>Nice file\r\n continued :998\r\nBAR.ZIP  Text :999\r\n\nBAZ.ZIP\r"
      "QUX.ZIP  x <  5> y :912\n-------- <950>\r\nA:B.ZIP  <9 9>\r\n",
      // The start form away from the name, after one that is none, cut by the line's end.
      "FOO.ZIP  a<b text <999> :  4\r\nFOO.ZIP  Text <999\r\nFOO.ZIP\t\t   <123>\r\n"
      "FOO.ZIP  Text : 12 :995\n",
      // A name alone, blanks alone after a name, control bytes and NULs in names and text.
      std::string(kControlBytes, sizeof kControlBytes - 1),
      // Lines longer than a piece of 64 bytes, and than 32 of them.
      "LONG.ZIP " + std::string(200, 'x') + " :987\r\nLONGER.ZIP " + std::string(3000, 'y') +
          " <999>\r\nLONGEST " + std::string(5000, ':') + "9\n",
      // Empty lines only, and a single line.
      "\r\n\r\n\n\r\r\n",
      "X <999>\n",
  };
  for (const std::string& run : kRuns)
    for (const std::string_view delimiters : {"<>", "()", "{}", "::"})
      ExpectSameAsPlainReading(run, delimiters);
}

TEST(ListRunTest, FieldsAndLineEndsAtEveryPlaceOfAPiece) {
  // A field whose delimiter or digits, or a line end whose CR and LF, fall on each side of a
  // 64-byte boundary (the first one ends the piece read from a copy), and far into the run.
  const std::string kLines[] = {"F.ZIP <999>x\r\n",  "F.ZIP x :999\r\n", "F.ZIP x :9 9\r\n",
                                "F.ZIP x < 99>\r\n", "F.ZIP x :  9\n",   "F.ZIP\r",
                                "F.ZIP <195>x\r\n"};
  for (const std::string& line : kLines) {
    for (std::size_t at = 0; at < 140; ++at) {
      SCOPED_TRACE(testing::Message() << "at " << at << ": " << line);
      ExpectSameAsPlainReading(At(at, line) + "NEXT.ZIP :999\r\n", "<>");
    }
    for (std::size_t at = 2040; at < 2060; ++at) ExpectSameAsPlainReading(At(at, line), "<>");
  }
}

TEST(ListRunTest, RandomListsReadAsTheLineByLineReading) {
  // Lines put together from the pieces that matter to the reading, in every mix.
  const std::string kPieces[] = {"F.ZIP", "f",
                                 " ",     "  ",
                                 "\t",    "<999>",
                                 "< 99>", "(950)",
                                 ":",     "<",
                                 ">",     " :999",
                                 " :9 9", ":  9",
                                 "9",     "99",
                                 "\r\n",  "\n",
                                 "\r",    "-",
                                 "x y",   std::string(1, '\0'),
                                 "{100}", "::12:",
                                 "<195>", " :189",
                                 "(909)", " :991"};
  std::mt19937 random(24);
  for (int round = 0; round < 400; ++round) {
    std::string run;
    const std::size_t size = std::uniform_int_distribution<std::size_t>(1, 300)(random);
    for (std::size_t i = 0; i < size; ++i)
      run += kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(random)];
    run += '\n';
    for (const std::string_view delimiters : {"<>", "()", "::"})
      ExpectSameAsPlainReading(run, delimiters);
  }
}

}  // namespace
}  // namespace tik
