// tiktop's history of counts, read from a file anyone may have written: reading never crashes or
// takes a text that is not a history, what it reads it writes back in one form that reads back
// to the same, and a night recorded on top of it (its counts taken from the rest of the input)
// is again a history that reads back; no period's downloads are ever negative.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz/require.h"
#include "tiktop/history.h"

namespace tik::fuzzing {
namespace {

using tiktop::Day;
using tiktop::History;
using tiktop::HistoryRead;

// Writes `history` and reads it back: the same text again.
History RoundTrip(const History& history) {
  const std::string text = history.Text();
  HistoryRead read = History::Parse(text);
  Require(read.history.has_value(), "a history written reads back");
  Require(read.history->Text() == text, "a history read back writes the same text");
  return std::move(*read.history);
}

}  // namespace
}  // namespace tik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tik::fuzzing;
  FuzzedDataProvider input(data, size);
  const std::string text = input.ConsumeRandomLengthString(1 << 16);
  HistoryRead read = History::Parse(text);
  if (!read.history) {
    Require(!read.error.empty(), "a text refused says why");
    return 0;
  }
  History history = RoundTrip(*read.history);
  const Day first = *tik::tiktop::ParseIsoDate("2026-11-01");
  const Day today = first + std::chrono::days(input.ConsumeIntegralInRange(0, 90));
  const int days = input.ConsumeIntegralInRange(1, 31);
  const std::string directories[] = {"/d", "/srv/bbs/file", "C:\\MAX\\FILE\\UTIL", ""};
  std::set<std::string> read_tonight;
  while (input.remaining_bytes() > 0) {
    const std::string& directory = directories[input.ConsumeIntegralInRange(0, 3)];
    const std::string name = input.ConsumeRandomLengthString(16);
    const auto count = input.ConsumeIntegral<tik::Int16>();
    const tik::tiktop::PeriodStart start = history.Start(today, days);
    if (!start.first_run)
      Require(history.Downloads(directory, name, count, today, start.baseline) >= 0,
              "downloads are never negative");
    history.Record(directory, name, count, today);
    read_tonight.insert(directory);
  }
  history.Close(today, read_tonight);
  RoundTrip(history);
  return 0;
}
