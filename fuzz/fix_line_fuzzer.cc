// Converting a FILES.BBS file entry from the end form to the start form, in all four bracket
// styles: the entry keeps its name and its description, and the count it carried stands where
// TIKLOG run with column 0 finds and raises it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text/toolkit.h"
#include "counterfield/counter_field.h"
#include "counterfield/increment.h"
#include "counterfield/list_entry.h"
#include "fuzz/require.h"
#include "tikflip/fix_line.h"

namespace tik::fuzzing {
namespace {

constexpr std::string_view kPairs[] = {"<>", "()", "{}", "::"};

void Fail(std::string_view before, std::string_view after, std::string_view property) {
  ShowLine("before", before);
  ShowLine("after ", after);
  Require(false, property);
}

std::string_view WithoutBlanksAround(std::string_view s) {
  std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void CheckEntry(const std::string& line, std::string_view pair) {
  // The entry as the end-form reading leaves it: the name and the description are read from
  // it, since text that followed a field directly closes up on what stood before the field.
  std::string text = line;
  const EndFormReading carried = READENDFORM(text);
  // A tab that ends the name is read as the blank it stands for.
  if (const std::size_t gap = text.find_first_of(" \t");
      gap != std::string::npos && gap > 0 && text[gap] == '\t')
    text[gap] = ' ';
  const std::string_view word = std::string_view(text).substr(0, text.find(' '));
  const std::string_view description =
      WithoutBlanksAround(std::string_view(text).substr(word.size()));

  std::string fixed = line;
  const bool converted = tikflip::FIXLINE(fixed, pair);
  // An entry already in the start form (a second conversion) is written back as it was.
  if (HoldsStartForm(line, pair)) {
    if (converted || fixed != line) Fail(line, fixed, "an entry in the start form is kept");
    return;
  }
  if (!converted) Fail(line, fixed, "an entry without a start form is converted");
  if (fixed.compare(0, word.size(), word) != 0) Fail(line, fixed, "the entry keeps its first word");

  // The field TIKLOG finds: the first opening character after the name.
  const std::string field = pair[0] + NumberToText(carried.count, 3) + pair[1];
  const std::size_t at = fixed.find(pair[0], word.size());
  if (at == std::string::npos || fixed.compare(at, 5, field) != 0)
    Fail(line, fixed, "the carried count stands in the start form after the name");
  if (fixed.find_first_not_of(' ', word.size()) != at)
    Fail(line, fixed, "only blanks stand between the name and the field");
  if (word.size() <= 12 && at != 13)
    Fail(line, fixed, "after a short name the field is at column 14");
  if (WithoutBlanksAround(std::string_view(fixed).substr(at + 5)) != description)
    Fail(line, fixed, "the description follows the field, whole and in order");

  // The next download of the file raises the converted count.
  const std::string name = UPPER(word);
  std::string raised = fixed;
  const bool reported = CHECKFILENAME(0, name, raised, pair);
  const Int16 want = carried.count < kMaxCount ? static_cast<Int16>(carried.count + 1) : kMaxCount;
  const std::string raised_field = pair[0] + NumberToText(want, 3) + pair[1];
  if (!reported || raised.size() != fixed.size() || raised.compare(at, 5, raised_field) != 0)
    Fail(fixed, raised, "TIKLOG with column 0 raises the converted count in its place");
}

}  // namespace
}  // namespace tik::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tik;
  FuzzedDataProvider in(data, size);
  const std::string_view pair = fuzzing::kPairs[in.ConsumeIntegralInRange<int>(0, 3)];
  const std::string line = in.ConsumeRemainingBytesAsString();
  if (!IsFileEntry(line)) return 0;
  fuzzing::CheckEntry(line, pair);
  return 0;
}
