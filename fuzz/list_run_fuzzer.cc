// The bulletin's reading of a run of list lines: looking only at the lines that may hold a count
// worth keeping must find every entry the line-by-line reading finds counted that often, at the
// same place, with the same name, count and description; and it reads nothing in front of the
// run nor past the pad the reader gives behind it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos/text_file.h"
#include "counterfield/list_run.h"
#include "fuzz/require.h"
#include "tests/list_run_taken.h"

namespace tik::fuzzing {
namespace {

constexpr std::string_view kPairs[] = {"<>", "()", "{}", "::"};

}  // namespace
}  // namespace tik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tik;
  using namespace tik::fuzzing;
  if (size < 2) return 0;
  // The first two bytes choose the floor (10 to 999) and the style; the rest is the run, ended by
  // an LF as the reader hands runs over.
  const Int16 floor = static_cast<Int16>(10 + (data[0] | data[1] << 8) % 990);
  const std::string_view delimiters = kPairs[data[1] >> 6];
  std::string run(reinterpret_cast<const char*>(data + 2), size - 2);
  if (run.empty() || run.back() != '\n') run.push_back('\n');
  // The run alone in its allocation, with the reader's pad behind it holding bytes that would
  // make fields: a look in front of the run or past the pad is a fault, and nothing of the pad
  // may be taken.
  const std::size_t bytes = run.size() + kLinePad;
  const std::unique_ptr<char[]> held(new char[bytes]);
  std::memcpy(held.get(), run.data(), run.size());
  for (std::size_t i = run.size(); i < bytes; ++i) held[i] = "<999>:999 "[(i - run.size()) % 10];
  const std::string_view view(held.get(), run.size());

  std::vector<Taken> want;
  std::vector<Taken> got;
  EntryReading entry;
  auto into = [floor](std::vector<Taken>& taken) { return TakeInto(taken, floor); };
  auto by_line = into(want);
  run_scan::ReadRunByLine(view, delimiters, entry, by_line);
#ifdef TIK_LIST_RUN_MARKS
  const run_scan::Sieve sieve = run_scan::SieveFor(floor);
  auto sse2 = into(got);
  run_scan::ReadRunSiftedSse2(view, delimiters, sieve, entry, sse2);
  Require(got == want, "the 16-byte search finds what the line-by-line reading finds");
  if (__builtin_cpu_supports("avx2")) {
    got.clear();
    auto avx2 = into(got);
    run_scan::ReadRunSiftedAvx2(view, delimiters, sieve, entry, avx2);
    Require(got == want, "the 32-byte search finds what the line-by-line reading finds");
  }
#endif
  got.clear();
  auto reader = into(got);
  ListRunReader(delimiters).Read(view, floor, entry, reader);
  Require(got == want, "the reader finds what the line-by-line reading finds");
  return 0;
}
