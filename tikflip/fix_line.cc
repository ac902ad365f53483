#include "tikflip/fix_line.h"

#include <algorithm>

#include "common/text.h"
#include "common/toolkit.h"
#include "counterfield/counter_field.h"

namespace tik::tikflip {

bool IsFileEntry(std::string_view line) {
  return !line.empty() && line[0] != ' ' && line[0] != '-';
}

void FIXLINE(std::string& FILESBBSLINE, std::string_view DELIMITERS) {
  std::string& S = FILESBBSLINE;
  const Int16 COUNT = READENDFORM(S).count;
  // The blanks that stood in front of a removed field go too.
  while (!S.empty() && S.back() == ' ') S.pop_back();
  const std::string COUNTSTR = NumberToText(COUNT, 3);
  std::string field;
  field.push_back(DELIMITERS[0]);
  field.append(COUNTSTR).push_back(DELIMITERS[1]);

  const std::size_t L = Pos(" ", S);
  if (L == 0 || L >= 14) {
    // The name alone, or a first word of 13 characters or more: the field follows the name
    // where TIKLOG will look for it, at column 14 or after one blank.
    std::string rest = L == 0 ? std::string() : S.substr(L);
    S.resize(L == 0 ? S.size() : L - 1);
    S.resize(std::max<std::size_t>(S.size() + 1, 13), ' ');
    S.append(field).append(rest);
    return;
  }
  std::size_t I = 1;
  while (At(S, L + I) == ' ' && L + I < 14) ++I;
  std::string LINEPART =
      L + I < 14 ? REPLICATE(static_cast<long>(14 - L - I), ' ') + std::string(DELIMITERS)
                 : std::string(DELIMITERS);
  Insert(LINEPART, S, static_cast<long>(L + I), std::string::npos);
  Insert(COUNTSTR, S, 15, std::string::npos);
  if (At(S, 19) == ' ') Delete(S, 19, 1);
}

}  // namespace tik::tikflip
