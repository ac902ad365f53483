#include "counterfield/counter_field.h"

#include <algorithm>

#include "common/toolkit.h"

namespace tik {

namespace {

bool IsBlankOrDigit(char c) {
  return IsBlank(c) || IsDigit(c);
}

// The field's three places, from the count.
std::string Places(Int16 count) {
  return NumberToText(count, 3);
}

Int16 Raised(Int16 count) {
  return count < kMaxCount ? static_cast<Int16>(count + 1) : kMaxCount;
}

}  // namespace

std::size_t SkipAfterName(std::string_view line) {
  std::size_t i = Pos(" ", line);
  if (i == 0) return 0;
  while (At(line, i) == ' ' && i < 14) ++i;
  return i;
}

bool BelongsToFile(std::string_view FILENAME, std::string_view line, char opening) {
  const std::size_t L = FILENAME.size();
  if (L == 0 || line.size() < L) return false;
  // Every line of a list passes here on every download: compare in place, mostly ending at the
  // first character.
  for (std::size_t i = 0; i < L; ++i) {
    char c = line[i];
    if (c == ' ') return false;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != FILENAME[i]) return false;
  }
  if (line.size() == L) return true;
  char next = line[L];
  if (static_cast<unsigned char>(next) <= 32) return true;
  // The opening delimiter ends the name only where a field's places follow it: a download of
  // FOO must not raise FOO(1).ZIP under the parentheses.
  return next == opening && IsBlankOrDigit(At(line, L + 2)) && IsBlankOrDigit(At(line, L + 3)) &&
         IsDigit(At(line, L + 4));
}

std::string FirstCharactersOf(std::string_view FILENAME) {
  std::string first;
  if (FILENAME.empty() || FILENAME[0] == ' ') return first;
  first.push_back(FILENAME[0]);
  if (FILENAME[0] >= 'A' && FILENAME[0] <= 'Z')
    first.push_back(static_cast<char>(FILENAME[0] - 'A' + 'a'));
  return first;
}

void CHECKFILENAME(Int16 WHERE, std::string_view FILENAME, std::string& INPUTLINE,
                   std::string_view DELIMITERS, Console& console) {
  if (!BelongsToFile(FILENAME, INPUTLINE, DELIMITERS[0])) return;
  if (WHERE <= 0) {
    INCREMENTSTARTOFLINE(INPUTLINE, FILENAME.size(), DELIMITERS, console);
  } else {
    INCREMENTENDOFLINE(WHERE, INPUTLINE, console);
  }
}

void INCREMENTSTARTOFLINE(std::string& FILESBBSLINE, std::size_t name_length,
                          std::string_view DELIMITERS, Console& console) {
  const char opening = DELIMITERS[0];
  const char closing = DELIMITERS[1];
  std::string& line = FILESBBSLINE;
  // The field is sought after the name, so a name holding the opening character (FOO(1).ZIP
  // with parentheses) does not hide it.
  std::size_t found = line.find(opening, std::min(name_length, line.size()));
  std::size_t L = found == std::string::npos ? 0 : found + 1;
  Int16 COUNT = 0;
  std::size_t insert_at;
  if (L > 0 && At(line, L + 4) == closing && IsBlankOrDigit(At(line, L + 1)) &&
      IsBlankOrDigit(At(line, L + 2)) && IsDigit(At(line, L + 3))) {
    COUNT = STR_TO_INT(STRIP('A', ' ', Copy(line, static_cast<long>(L) + 1, 3)));
    Delete(line, static_cast<long>(L), 5);
    insert_at = L;
  } else if (const std::size_t I = SkipAfterName(line); L > 0 && (I == 0 || L < I)) {
    // An opening character that starts no field stands before the description (a tab after the
    // name, then "(C)1994 ..."): the new field goes in front of it, where the next download
    // looks first, or every download would add another field.
    insert_at = L;
  } else if (I > 0) {
    insert_at = I;
  } else {
    // The name alone: the field goes to column 14, where the lists' descriptions begin, and
    // after one blank when the name reaches that far.
    line.resize(std::max<std::size_t>(line.size() + 1, 13), ' ');
    insert_at = line.size() + 1;
  }
  std::string COUNTSTR;
  COUNTSTR.push_back(opening);
  COUNTSTR.append(Places(Raised(COUNT)));
  COUNTSTR.push_back(closing);
  Insert(COUNTSTR, line, static_cast<long>(insert_at), std::string::npos);
  console.WriteLine(kIncrementedLine);
}

EndFormReading READENDFORM(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  const std::size_t L = LASTPOS(':', line);
  EndFormReading reading;
  if (L >= 2 && At(line, L - 1) == ' ' && IsBlankOrDigit(At(line, L + 1)) &&
      IsBlankOrDigit(At(line, L + 2)) && IsDigit(At(line, L + 3))) {
    reading.found = true;
    // The field's own three places, even when text follows them.
    reading.count = STR_TO_INT(Copy(line, static_cast<long>(L) + 1, 3));
    Delete(line, static_cast<long>(L) - 1, 5);
  }
  return reading;
}

void INCREMENTENDOFLINE(Int16 COLUMN, std::string& FILESBBSLINE, Console& console) {
  std::string& line = FILESBBSLINE;
  EndFormReading reading = READENDFORM(line);
  std::size_t I = SkipAfterName(line);
  // The name alone counts as a full name area, so the field stays put from one increment to the
  // next once the filling blanks exist; a name of 14 characters or more counts as a first word
  // followed by its blank, so the next increment does not move the field.
  if (I == 0) I = std::max<std::size_t>(14, line.size() + 1);
  const long W = std::max<long>(0, static_cast<long>(COLUMN) + static_cast<long>(I) - 15);
  // A description longer than W stays whole, the field after it: a count is never worth the
  // end of a description (a size and a date before it, or a mistyped column, make many long).
  if (line.size() < static_cast<std::size_t>(W)) line.resize(static_cast<std::size_t>(W), ' ');
  line.append(" :").append(Places(Raised(reading.count)));
  console.WriteLine(kIncrementedLine);
}

}  // namespace tik
