// The lines of a synthetic board's FILES.BBS lists, shared by the board generator and the
// microbenchmarks so that both see the same mix of lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

namespace tik::bench {

// A small generator of its own, so a board does not depend on the standard library's
// distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  long Below(long n) {
    return n <= 0 ? 0 : static_cast<long>(Next() % static_cast<std::uint64_t>(n));
  }
  bool Percent(int p) { return Below(100) < p; }

 private:
  std::uint64_t state_;
};

inline constexpr const char* kWords[] = {
    "utility",  "archive", "shareware", "version",  "fast",   "DOS",    "modem",    "terminal",
    "program",  "with",    "source",    "for",      "the",    "board",  "sysops",   "game",
    "graphics", "VGA",     "EGA",       "update",   "fix",    "new",    "files",    "list",
    "door",     "mailer",  "FidoNet",   "nodelist", "editor", "text",   "compress", "ZIP",
    "ARJ",      "LHA",     "virus",     "scanner",  "menu",   "system", "tools",    "and",
};
inline constexpr const char* kPrefixes[] = {"PKZ", "ARJ", "LHA", "FDN", "UTL", "GAM", "DOR", "TXT",
                                            "MDM", "VGA", "NOD", "EDT", "SCN", "MNU", "TLS", "BBS"};
inline constexpr const char* kExtensions[] = {"ZIP", "ARJ", "LZH", "EXE", "TXT", "ARC"};

inline std::string Description(Random& random, std::size_t length) {
  std::string text;
  while (text.size() < length) {
    if (!text.empty()) text.push_back(' ');
    text += kWords[random.Below(std::size(kWords))];
  }
  return text;
}

// Entry `k` of an area: a unique 8.3 name, the same whenever it is asked for. With `first`, every
// name begins with that letter (the prefixes differ in their other two letters): the worst case
// for tiklog, which looks closer at every line beginning with the downloaded name's letter.
inline std::string EntryName(long k, char first = 0) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name = kPrefixes[static_cast<std::size_t>(k) % std::size(kPrefixes)];
  long rest = k / static_cast<long>(std::size(kPrefixes));
  std::string digits;
  for (int i = 0; i < 5; ++i, rest /= 36) digits.insert(digits.begin(), kDigits[rest % 36]);
  if (first != 0) name[0] = first;
  return name + digits + "." +
         kExtensions[static_cast<std::size_t>(k / 7) % std::size(kExtensions)];
}

inline std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

inline std::string Places(long count) {
  char places[8];
  std::snprintf(places, sizeof places, "%3ld", count);
  return places;
}

inline std::string Padded(std::string name, std::size_t width) {
  if (name.size() < width) name.resize(width, ' ');
  return name;
}

// One file entry in one of the forms a board's lists hold.
inline std::string Entry(Random& random, long k, bool lower_names, char first = 0) {
  std::string name = EntryName(k, first);
  if (lower_names || random.Percent(30)) name = Lower(name);
  std::size_t length = 25 + static_cast<std::size_t>(random.Below(30));
  // A few descriptions run to hundreds of characters on one line.
  if (random.Below(1000) == 0) length = 300 + static_cast<std::size_t>(random.Below(300));
  std::string text = Description(random, length);
  long count = random.Below(999);
  int form = static_cast<int>(random.Below(100));
  if (form < 5) return name + "\t" + text;
  if (form < 40) return Padded(name, 13) + "<" + Places(count) + ">" + text;
  if (form < 75) return Padded(name, 13) + Padded(text, 38) + " :" + Places(count);
  return Padded(name, 13) + text;
}

inline std::string OtherLine(Random& random, long area) {
  int kind = static_cast<int>(random.Below(20));
  if (kind < 12) return std::string(31, ' ') + "| " + Description(random, 30);
  if (kind < 15) return std::string(31, ' ') + "+ " + Description(random, 20);
  if (kind < 17) return std::string(60, '-');
  if (kind < 19) return " --- Area " + std::to_string(area) + ": " + Description(random, 20);
  return "";
}

// Line `i` of a list of `lines` lines for area `area`: a heading first, then file entries with
// their continuation, comment and empty lines; line `lines / 2` is `longest` characters long when
// `longest` is above 0. `entries` counts the file entries so far and names the next one; names
// begin with `first` when it is given.
inline std::string ListLine(Random& random, long i, long lines, long area, bool lower_names,
                            long longest, long& entries, char first = 0) {
  if (i == 0) return std::string(60, '-');
  if (i == 1) return " Files of area " + std::to_string(area);
  if (longest > 0 && i == lines / 2) {
    std::string line = Padded(EntryName(entries++, first), 13) +
                       Description(random, static_cast<std::size_t>(longest));
    line.resize(static_cast<std::size_t>(longest));
    return line;
  }
  if (random.Percent(80) || lines - i <= 1) return Entry(random, entries++, lower_names, first);
  return OtherLine(random, area);
}

// A whole list of `lines` lines, each ended by CR LF; every name begins with `first` when it is
// given.
inline std::string ListText(long lines, std::uint64_t seed = 1990, char first = 0) {
  Random random(seed);
  std::string text;
  long entries = 0;
  for (long i = 0; i < lines; ++i)
    text += ListLine(random, i, lines, 1, false, 0, entries, first) + "\r\n";
  return text;
}

}  // namespace tik::bench
