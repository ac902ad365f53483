// make_board: writes a synthetic Maximus board for the benchmarks.
//
//   make_board --dir DIR [--areas A] [--lines N] [--downloads D] [--noise K]
//              [--upload-files U] [--longest L] [--one-letter X] [--seed S]
//
// DIR/c is the host root of drive C (run the programs with TIK_DRIVE_C=DIR/c). It holds
//   max/file/areaNNN/FILES.BBS   A lists of N lines each: start-form, end-form and plain
//                                entries (names in either case, a few after a tab), indented
//                                continuation lines, comment and empty lines, a few long lines;
//                                lines end in CR LF, in every fourth list in LF alone
//   max/file/newup/files.bbs     with --upload-files U: an upload area of U files, each present
//                                in the directory, and its list, spelled in lower case
//   bink/outbound/               mail bundles the mailer sent; no list there
//   max/log/max.log              D counted lines (DL-, Display, Sent-) for files in the areas,
//                                a few bundles sent from the outbound, and K noise lines per
//                                counted line (uploads, CPS lines, receipts, errors, logons)
//   max/areas.ctl                one Area block per file area
// DIR/tiklog.plan and DIR/tikflip.plan list, in run order, what each program does to which host
// directory (relative to DIR), for io_floor:
//   R <dir> <list spelling> <backup spelling>   the list is rewritten through the backup
//   N <dir> <list spelling> <backup spelling>   the directory is proved, the list is missing
//
// The same options and seed give the same board, byte for byte, on any machine.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/board_lines.h"

namespace fs = std::filesystem;

namespace {

using namespace tik::bench;

struct Options {
  fs::path dir;
  int areas = 10;
  long lines = 1000;
  long downloads = 1000;
  int noise = 3;
  long upload_files = 0;
  long longest = 0;
  std::uint64_t seed = 1990;
  char first_letter = 0;  // every entry's name begins with it (--one-letter X)
};

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Area {
  std::string dos_dir;  // C:\MAX\FILE\AREA001\ as the log and AREAS.CTL spell it
  fs::path host_dir;
  std::string list_spelling;
  long entries = 0;
};

void Fail(const std::string& what) {
  std::cerr << "make_board: " << what << "\n";
  std::exit(2);
}

// Writes the list of `area` with `lines` lines; returns how many of them are file entries.
long WriteList(const Area& area, long area_number, Random& random, long lines, bool lower_names,
               long longest, char first_letter) {
  std::ofstream out(area.host_dir / area.list_spelling, std::ios::binary);
  std::string buffer;
  long entries = 0;
  for (long i = 0; i < lines; ++i) {
    buffer += ListLine(random, i, lines, area_number, lower_names, longest, entries, first_letter);
    // Lists saved on Linux end every line in a lone LF; tools of other systems have left a few
    // lines ending in a lone LF or a lone CR in some others.
    if (area_number % 4 == 3 || (area_number % 11 == 4 && i % 97 == 50)) {
      buffer += "\n";
    } else if (area_number % 13 == 6 && i % 89 == 40) {
      buffer += "\r";
    } else {
      buffer += "\r\n";
    }
    if (buffer.size() >= (1 << 20)) {
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      buffer.clear();
    }
  }
  // Lists last saved by an old DOS editor end with a Ctrl-Z; some tools leave the last line
  // without its line end.
  if (area_number % 5 == 2 && !buffer.empty()) {
    const bool crlf = buffer.size() >= 2 && buffer.compare(buffer.size() - 2, 2, "\r\n") == 0;
    buffer.resize(buffer.size() - (crlf ? 2 : 1));
  }
  if (area_number % 7 == 3) buffer.push_back('\x1a');
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  if (!out) Fail("cannot write " + (area.host_dir / area.list_spelling).string());
  return entries;
}

std::string Stamp(long t) {
  char stamp[32];
  long day = 14 + (t / 86400) % 14;
  std::snprintf(stamp, sizeof stamp, "%2ld %s %02ld:%02ld:%02ld", day, kMonths[11], (t / 3600) % 24,
                (t / 60) % 60, t % 60);
  return stamp;
}

std::string NoiseLine(Random& random, long t, const std::vector<Area>& areas) {
  const std::string s = Stamp(t);
  switch (random.Below(8)) {
    case 0:
      return "+ " + s + " MAX  JOHN CALLER calling (2400 baud)";
    case 1:
      return ": " + s + " MAX  Given access level 20";
    case 2:
      return "+ " + s + " BINK CPS: " + std::to_string(900 + random.Below(2000)) + " (" +
             std::to_string(random.Below(400000)) +
             " bytes) Efficiency: " + std::to_string(40 + random.Below(60)) + "%";
    case 3:
      return "= " + s + " MAX  UL-Z " +
             (areas.empty() ? std::string("C:\\MAX\\FILE\\NEWUP\\") : areas[0].dos_dir) +
             "NEWFILE.ZIP";
    case 4:
      return "+ " + s + " BINK Received-Z/32 C:\\BINK\\INBOUND\\0000FFF0.MO" +
             std::to_string(random.Below(10));
    case 5:
      return "! " + s + " MAX  Can't open \"R:\\DOS\\UTIL\\4DOS50.ZIP\" (2)";
    case 6:
      return "  " + s + " MAX  Display C:\\MAX\\MISC\\WELCOME.BBS";  // not a counted line
    default:
      return "# " + s + " BINK Session with 9:999/" + std::to_string(random.Below(500));
  }
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) Fail("cannot write " + path.string());
}

long Number(const char* text) {
  char* end = nullptr;
  errno = 0;
  long n = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || n < 0) Fail(std::string("bad number: ") + text);
  return n;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    if (i + 1 >= argc) Fail("missing value after " + std::string(option));
    const char* value = argv[++i];
    if (option == "--dir")
      options.dir = value;
    else if (option == "--areas")
      options.areas = static_cast<int>(Number(value));
    else if (option == "--lines")
      options.lines = Number(value);
    else if (option == "--downloads")
      options.downloads = Number(value);
    else if (option == "--noise")
      options.noise = static_cast<int>(Number(value));
    else if (option == "--upload-files")
      options.upload_files = Number(value);
    else if (option == "--longest")
      options.longest = Number(value);
    else if (option == "--one-letter")
      options.first_letter = value[0];
    else if (option == "--seed")
      options.seed = static_cast<std::uint64_t>(Number(value));
    else
      Fail("unknown option " + std::string(option));
  }
  if (options.dir.empty()) Fail("--dir is required");
  if (options.areas > 999) Fail("at most 999 areas");
  if (options.areas == 0 && options.upload_files == 0) Fail("no area at all");
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  if (fs::exists(options.dir) && !fs::is_empty(options.dir))
    Fail(options.dir.string() + " is not empty");
  const fs::path root = fs::absolute(options.dir);
  const fs::path c = root / "c";
  fs::create_directories(c / "max" / "log");
  fs::create_directories(c / "bink" / "outbound");
  Random random(options.seed);

  // The directories are lower case on the host while the board spells them in upper case, as a
  // board copied off a DOS disk usually is; the lists keep their DOS spelling.
  std::vector<Area> areas;
  for (int a = 1; a <= options.areas; ++a) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", a);
    Area area;
    area.dos_dir = std::string("C:\\MAX\\FILE\\AREA") + number + "\\";
    area.host_dir = c / "max" / "file" / (std::string("area") + number);
    area.list_spelling = "FILES.BBS";
    fs::create_directories(area.host_dir);
    area.entries = WriteList(area, a, random, options.lines, false, a == 1 ? options.longest : 0,
                             options.first_letter);
    areas.push_back(area);
  }
  if (options.upload_files > 0) {
    Area area;
    area.dos_dir = "C:\\MAX\\FILE\\NEWUP\\";
    area.host_dir = c / "max" / "file" / "newup";
    area.list_spelling = "files.bbs";
    fs::create_directories(area.host_dir);
    area.entries = WriteList(area, 0, random, options.upload_files, true, 0, 0);
    // Every upload in its directory, named as the list names it.
    for (long k = 0; k < area.entries; ++k) {
      std::ofstream file(area.host_dir / Lower(EntryName(k)), std::ios::binary);
      file << "PK";
    }
    areas.push_back(area);
  }

  std::string log;
  std::string tiklog_plan;
  auto plan = [&](char what, const Area& area) {
    tiklog_plan += std::string(1, what) + " " + area.host_dir.lexically_relative(root).string() +
                   " " + area.list_spelling + " FILES.BAK\n";
  };
  long t = 21 * 3600;
  const Area outbound{"C:\\BINK\\OUTBOUND\\", c / "bink" / "outbound", "FILES.BBS", 0};
  for (long d = 0; d < options.downloads; ++d) {
    for (int n = 0; n < options.noise; ++n) log += NoiseLine(random, t += 7, areas) + "\r\n";
    const Area& area =
        areas[static_cast<std::size_t>(random.Below(static_cast<long>(areas.size())))];
    // Now and then a file that has left the list since.
    std::string name = random.Below(50) == 0
                           ? std::string("GONE0000.ZIP")
                           : EntryName(random.Below(area.entries), options.first_letter);
    const std::string s = Stamp(t += 11);
    static constexpr char kProtocols[] = "XYZG1S";
    char protocol = kProtocols[random.Below(6)];
    int kind = static_cast<int>(random.Below(10));
    if (kind < 7) {
      std::string dir = area.dos_dir;
      // Maximus logs the area directory as the sysop typed it, sometimes in lower case.
      if (random.Percent(20)) dir = Lower(dir);
      log += "= " + s + " MAX  DL-" + protocol + " " + dir + name + "\r\n";
    } else if (kind < 8) {
      log += "= " + s + (random.Percent(50) ? " MAX  Display " : " OPUS Display ") + area.dos_dir +
             name + "\r\n";
    } else {
      log += "+ " + s + " BINK Sent-" + protocol + (random.Percent(50) ? "/32 " : "  ") +
             area.dos_dir + name + "\r\n";
    }
    plan('R', area);
    // The mailer's own bundles: counted lines whose directory has no list.
    if (d % 50 == 49) {
      log += "+ " + Stamp(t += 3) + " BINK Sent-X: " + outbound.dos_dir + "0000FFF0.PKT\r\n";
      plan('N', outbound);
    }
  }
  WriteText(c / "max" / "log" / "max.log", log);
  WriteText(root / "tiklog.plan", tiklog_plan);

  std::string ctl = "% Maximus file areas, written by make_board\r\n";
  std::string tikflip_plan;
  for (std::size_t a = 0; a < areas.size(); ++a) {
    ctl += "Area " + std::to_string(a + 1) + "\r\n";
    ctl += "        FileInfo        Files of area " + std::to_string(a + 1) + "\r\n";
    ctl += "        Download        " + areas[a].dos_dir + "\r\n";
    ctl += "        Upload          " + areas[a].dos_dir + "\r\n";
    ctl += "End Area\r\n\r\n";
    tikflip_plan += "R " + areas[a].host_dir.lexically_relative(root).string() + " " +
                    areas[a].list_spelling + " FILES.BAK\n";
  }
  WriteText(c / "max" / "areas.ctl", ctl);
  WriteText(root / "tikflip.plan", tikflip_plan);
  return 0;
}
