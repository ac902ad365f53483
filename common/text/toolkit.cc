#include "common/text/toolkit.h"

#include <algorithm>

namespace tik {

void UpperInPlace(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

std::string UPPER(std::string_view s) {
  std::string upper(s);
  UpperInPlace(upper);
  return upper;
}

std::string STRIP(char mode, char c, std::string_view s) {
  std::string out(s);
  if (mode == 'A' || mode == 'a') {
    out.erase(std::remove(out.begin(), out.end(), c), out.end());
  } else if (mode == 'R' || mode == 'r') {
    while (!out.empty() && out.back() == c) out.pop_back();
  }
  return out;
}

std::string_view FIRST(std::size_t count, std::string_view s) {
  return s.substr(0, count);
}

std::string_view LAST(std::size_t count, std::string_view s) {
  return count >= s.size() ? s : s.substr(s.size() - count);
}

std::string PADLEFT(std::string_view s, std::size_t length, char c) {
  std::string out(s.substr(0, length));
  out.resize(length, c);
  return out;
}

std::size_t LASTPOS(char c, std::string_view s) {
  // A search from the end goes a byte at a time; most texts asked about (every entry of a list,
  // for its end-form colon) hold no `c` at all, which the forward search finds out fast.
  if (s.find(c) == std::string_view::npos) return 0;
  return s.rfind(c) + 1;
}

std::string REPLICATE(long count, char c) {
  return count > 0 ? std::string(static_cast<std::size_t>(count), c) : std::string();
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

NumberReading NotANumber(std::size_t at) {
  return NumberReading{0, at};
}

}  // namespace

NumberReading TextToNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = i < s.size() && s[i] == '$';
  if (hex) ++i;
  // At least one digit must follow; the error then points at what stands in its place (one past
  // the end when the text stops early).
  if (i >= s.size()) return NotANumber(i + 1);
  long value = 0;
  for (; i < s.size(); ++i) {
    int digit = hex ? HexDigit(s[i]) : (IsDigit(s[i]) ? s[i] - '0' : -1);
    if (digit < 0) return NotANumber(i + 1);
    value = value * (hex ? 16 : 10) + digit;
    long limit = hex ? 0xFFFF : (negative ? 32768 : 32767);
    if (value > limit) return NotANumber(i + 1);
  }
  if (hex && value > 0x7FFF) value -= 0x10000;
  if (negative) value = -value;
  return NumberReading{static_cast<Int16>(value), 0};
}

Int16 STR_TO_INT(std::string_view s) {
  return TextToNumber(s).value;
}

std::string NumberToText(long n, std::size_t width) {
  std::string digits = std::to_string(n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

}  // namespace tik
