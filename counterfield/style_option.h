// The style option of the command line (/S1 to /S4), read the same way by all three programs,
// and the words their messages name the styles with, taken from the style table so that a style
// added there is named everywhere. The usage texts keep their own words: they are the programs'
// screens as the sysop knows them.
#pragma once

#include <string>
#include <string_view>

namespace tik {

// Whether `param` asks for a style: its second character is "S" or "s". The first character is
// never looked at, so -S2 acts like /S2.
bool IsStyleOption(std::string_view param);

// The delimiter pair the style option `param` chooses: its third character alone, read as a
// number, is the style (/S12 is style 1). Empty when that character is missing or names no style
// of the table.
std::string_view DelimitersOfStyleOption(std::string_view param);

// "/S1 to /S4": the style options of the table.
std::string StyleOptions();

// "/S9: the styles are /S1 to /S4": what is wrong with the style option `param`.
std::string NoSuchStyle(std::string_view param);

}  // namespace tik
