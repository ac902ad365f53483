/*
 * Reads the style a command-line option chooses and words the styles for messages from the style
 * table.
 */
#include "counterfield/style_option.h"

#include "common/text/text.h"
#include "common/text/toolkit.h"
#include "counterfield/counter_field.h"

namespace tik {

bool IsStyleOption(std::string_view param) {
  const char second = At(param, 2);
  return second == 'S' || second == 's';
}

std::string_view DelimitersOfStyleOption(std::string_view param) {
  return DelimitersOfStyle(STR_TO_INT(Copy(param, 3, 1)));
}

std::string StyleOptions() {
  // Counts up from 1 while the next style has delimiters: with none at 5, last stops at 4.
  Int16 last = 1;
  while (!DelimitersOfStyle(static_cast<Int16>(last + 1)).empty()) ++last;
  return "/S1 to /S" + std::to_string(last);
}

std::string NoSuchStyle(std::string_view param) {
  return std::string(param) + ": the styles are " + StyleOptions();
}

}  // namespace tik
