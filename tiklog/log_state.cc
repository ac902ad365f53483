/*
 * Writes and reads the per-log state file and the journal as line-based text. FormatState emits a
 * magic-and-version line, the fixed lines, one line per pending download and counted line, then an
 * end line. ParseState resets the state and refuses the whole text on any unreadable line, a
 * missing end or a cut-short last line. ParseJournal instead keeps the readable whole records and
 * drops the rest. Free text passes through EscapeText and UnescapeText so that no record holds a
 * raw line end.
 */
#include "tiklog/log_state.h"

#include <charconv>
#include <cstdio>

namespace tik::tiklog {

namespace {

// ParseState refuses any text whose first line does not begin with this word.
constexpr std::string_view kMagic = "tik-state";

// Splits off the next blank-separated word of `rest`.
std::string_view Word(std::string_view& rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  // Leading blanks are skipped, but only the one blank after the word is consumed, so a rest taken
  // whole afterwards (a tail, a pending line) keeps its own leading blanks. With no blank left,
  // the whole rest is the word and each later call yields an empty word.
  const std::size_t cut = rest.find(' ');
  std::string_view word = rest.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  return word;
}

// True only when the whole word is a number in `base`. Empty text, a sign, trailing characters or
// a value past 64 bits all fail, so "12x" is refused rather than read as 12.
bool Number(std::string_view word, std::uint64_t& value, int base = 10) {
  if (word.empty()) return false;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  return error == std::errc() && end == word.data() + word.size();
}

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::string Id(const FileId& id) {
  return std::to_string(id.device) + " " + std::to_string(id.inode);
}

bool ReadId(std::string_view& rest, FileId& id) {
  return Number(Word(rest), id.device) && Number(Word(rest), id.inode);
}

}  // namespace

std::uint64_t Digest(std::string_view bytes, std::uint64_t seed) {
  std::uint64_t hash = seed;
  // Each byte is xored in, then multiplied by the FNV prime; passing an earlier result as `seed`
  // continues a digest over more bytes.
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

bool IsDate(std::string_view text) {
  // Only the shape is checked, so out-of-range months or days still pass.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A backslash is doubled, and bytes below 32 or equal to 127 become \xHH in uppercase hex (a tab
  // becomes \x09). Bytes from 128 up pass unchanged, and no raw newline survives to split a
  // record.
  for (unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 32 || c == 127) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Returns false for a backslash followed by neither a second backslash nor x and two hex digits,
// including one cut off at the end; `out` is then partly filled.
bool UnescapeText(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
      continue;
    }
    std::uint64_t value = 0;
    // Index i + 3 must exist so that the x and both digits are present: for \x41 as four bytes, 3
    // < 4 passes and byte 0x41 is appended.
    if (i + 3 >= text.size() || text[i + 1] != 'x' || !Number(text.substr(i + 2, 2), value, 16))
      return false;
    out += static_cast<char>(value);
    i += 3;
  }
  return true;
}

std::string FormatState(const LogState& state) {
  std::string text = std::string(kMagic) + " " + std::to_string(kStateVersion) + "\n";
  text += "log " + Id(state.log) + " " + Hex(state.first_line_digest) + " " +
          (state.has_first_line ? "1" : "0") + "\n";
  text += "position " + std::to_string(state.position) + " " + std::to_string(state.lines) + " " +
          (state.after_cr ? "1" : "0") + "\n";
  text += "next-pending " + std::to_string(state.next_pending_id) + "\n";
  // Omitted when empty and written unescaped; it is read back as the whole rest of its line,
  // blanks included.
  if (!state.last_run.empty()) text += "last-run " + state.last_run + "\n";
  // A present but empty tail is written as "tail " and reads back as an empty string, not as no
  // tail.
  if (state.tail) text += "tail " + EscapeText(*state.tail) + "\n";
  for (const PendingDownload& p : state.pending)
    text += "pending " + std::to_string(p.id) + " " + p.since + " " + p.reason + " " +
            EscapeText(p.line) + "\n";
  for (const CountedLine& c : state.counted)
    text += "counted " + Id(c.log) + " " + std::to_string(c.end) + "\n";
  text += "end\n";
  return text;
}

bool ParseState(std::string_view text, LogState& state, std::string& why) {
  // The state is reset first, so after a failure it holds whatever came before the bad line.
  state = LogState{};
  bool ended = false;
  bool first = true;
  while (!text.empty()) {
    const std::size_t cut = text.find('\n');
    // Every line, the last one included, must end in a newline.
    if (cut == std::string_view::npos) {
      why = "its last line is cut short";
      return false;
    }
    std::string_view rest = text.substr(0, cut);
    text.remove_prefix(cut + 1);
    // Anything after the end line, even an empty line, fails the whole text.
    if (ended) {
      why = "it goes on after its end line";
      return false;
    }
    const std::string_view key = Word(rest);
    std::uint64_t number = 0;
    bool ok = true;
    if (first) {
      first = false;
      if (key != kMagic || !Number(Word(rest), number)) {
        why = "it is not a tiklog state";
        return false;
      }
      if (number > kStateVersion) {
        why = "it was written by a newer tiklog (version " + std::to_string(number) + ")";
        return false;
      }
      continue;
    }
    // After the first line, keys may come in any order. A repeated single-valued key overwrites
    // the earlier value, while pending and counted lines accumulate; any nonzero flag reads as
    // true.
    if (key == "log") {
      std::uint64_t has = 0;
      ok = ReadId(rest, state.log) && Number(Word(rest), state.first_line_digest, 16) &&
           Number(Word(rest), has);
      state.has_first_line = has != 0;
    } else if (key == "position") {
      std::uint64_t cr = 0;
      ok = Number(Word(rest), state.position) && Number(Word(rest), state.lines) &&
           Number(Word(rest), cr);
      state.after_cr = cr != 0;
    } else if (key == "next-pending") {
      ok = Number(Word(rest), state.next_pending_id);
    } else if (key == "last-run") {
      state.last_run = std::string(rest);
    } else if (key == "tail") {
      std::string tail;
      ok = UnescapeText(rest, tail);
      state.tail = std::move(tail);
    } else if (key == "pending") {
      PendingDownload p;
      ok = Number(Word(rest), p.id);
      p.since = std::string(Word(rest));
      p.reason = std::string(Word(rest));
      // The entry is kept only if it has an id, a date-shaped since, a non-empty reason and an
      // escaped line taken from the rest of the line.
      ok = ok && IsDate(p.since) && !p.reason.empty() && UnescapeText(rest, p.line);
      if (ok) state.pending.push_back(std::move(p));
    } else if (key == "counted") {
      CountedLine c;
      ok = ReadId(rest, c.log) && Number(Word(rest), c.end);
      if (ok) state.counted.push_back(c);
    } else if (key == "end") {
      ended = true;
    } else {
      ok = false;
    }
    if (!ok) {
      why = "its line \"" + EscapeText(key) + " ...\" cannot be read";
      return false;
    }
  }
  if (first) {
    why = "it is empty";
    return false;
  }
  if (!ended) {
    why = "it has no end line";
    return false;
  }
  return true;
}

namespace {

// " " and `n` in decimal, at the end of `text`: a record of many lines is written number by
// number, without a string for each.
void AppendNumber(std::string& text, std::uint64_t n) {
  char digits[1 + 20] = {' '};
  const char* end = std::to_chars(digits + 1, digits + sizeof digits, n).ptr;
  text.append(digits, static_cast<std::size_t>(end - digits));
}

void AppendId(std::string& text, const FileId& id) {
  AppendNumber(text, id.device);
  AppendNumber(text, id.inode);
}

}  // namespace

std::string FormatJournalRecord(const JournalRecord& r) {
  std::string text;
  text.reserve(64 + 21 * r.ends.size() + r.list_name.size());
  if (r.pending) {
    text = "count pending";
    AppendNumber(text, r.pending_id);
  } else if (r.ends.size() == 1) {
    // One line keeps the form every run reads.
    text = "count log";
    AppendId(text, r.log);
    AppendNumber(text, r.ends.front());
  } else {
    text = "count lines";
    AppendId(text, r.log);
    AppendNumber(text, r.ends.size());
    for (std::uint64_t end : r.ends) AppendNumber(text, end);
  }
  text += " list";
  AppendId(text, r.new_list);
  text += ' ';
  text += EscapeText(r.list_name);
  text += '\n';
  return text;
}

std::vector<JournalRecord> ParseJournal(std::string_view text) {
  std::vector<JournalRecord> records;
  for (;;) {
    const std::size_t cut = text.find('\n');
    if (cut == std::string_view::npos) break;
    std::string_view rest = text.substr(0, cut);
    text.remove_prefix(cut + 1);
    JournalRecord r;
    // Lines not starting with count, and unknown kinds (ok stays false), are dropped without
    // failing the read.
    if (Word(rest) != "count") continue;
    const std::string_view kind = Word(rest);
    bool ok = false;
    if (kind == "pending") {
      r.pending = true;
      ok = Number(Word(rest), r.pending_id);
    } else if (kind == "log") {
      std::uint64_t end = 0;
      ok = ReadId(rest, r.log) && Number(Word(rest), end);
      r.ends.push_back(end);
    } else if (kind == "lines") {
      std::uint64_t n = 0;
      // A zero count is refused, so a lines record lists at least one end, and a record with fewer
      // ends than its count is dropped.
      ok = ReadId(rest, r.log) && Number(Word(rest), n) && n > 0;
      for (std::uint64_t i = 0; ok && i < n; ++i) {
        std::uint64_t end = 0;
        ok = Number(Word(rest), end);
        r.ends.push_back(end);
      }
    }
    // Every kind must be followed by list, the new identity and the escaped name as the rest of
    // the line.
    ok = ok && Word(rest) == "list" && ReadId(rest, r.new_list) && UnescapeText(rest, r.list_name);
    if (ok) records.push_back(std::move(r));
  }
  return records;
}

}  // namespace tik::tiklog
