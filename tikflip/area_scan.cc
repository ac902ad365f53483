#include "tikflip/area_scan.h"

#include "common/dry_run_files.h"
#include "common/program.h"
#include "common/text.h"
#include "common/text_file.h"
#include "common/toolkit.h"
#include "tikflip/file_area.h"

namespace tik::tikflip {

namespace {

constexpr char kAuthorAddress[] = "Quarrendel at Fidonet 9:999/999";
constexpr char kContactLine[] =
    "Quarrendel, Fidonet 9:999/999, board (555) 555-0199, 300/1200/2400 baud, 24 hours";

constexpr CodeAddress kAreaRead{0x0001, 0x0085};
constexpr CodeAddress kAreaClose{0x0001, 0x00C4};

FileHandle FINDAREAFILE(const std::string& param, DosFiles& files, Console& console,
                        Diagnostics& diagnostics) {
  const std::string full = param + "\\AREAS.CTL";
  Text<64> AREAFILENAME = full;
  // A longer name is never opened under its cut form: that could be another file.
  if (full.size() <= AREAFILENAME.kMax) {
    DosResult<FileHandle> area = files.OpenTyped(AREAFILENAME.str());
    if (area.ok()) return area.value;
    const IoFailure failure = TakeIoFailure(area.error);
    const std::string reason =
        failure.reason.empty() ? std::string(DosCodeMeaning(area.error)) : failure.reason;
    diagnostics.Line("area file " + full + ": " +
                     (failure.host_path.empty() ? "no host path" : "tried " + failure.host_path) +
                     ": " + reason);
  } else {
    diagnostics.Line("area file " + full + ": a name of " + std::to_string(full.size()) +
                     " characters: at most 64");
  }
  console.WriteLine(Join("Unable to locate AreaFile - ", AREAFILENAME));
  INSTRUCTIONS(console);
}

constexpr const char* kUsageLines[] = {
    "",
    "This program will scan all the file areas in your AREAS.CTL file",
    "and remove the file download counter at the end of the line, and",
    "place a new one at the beginning.  The count delimiters are",
    "chosen by a command line option as follows:",
    "",
    "   TIKFLIP <pathname> </S>",
    "",
    "",
    "                 /S1 Sets delimiters to  <  1>",
    "                 /S2 Sets delimiters to  (  1)",
    "                 /S3 Sets delimiters to  {  1}",
    "                 /S4 Sets delimiters to  :  1:",
    "",
    "Comments or bug reports are cheerfully accepted by the author of",
    "this program - ",
    kContactLine,
    "",
};

}  // namespace

void PrintBanner(Console& console) {
  console.WriteLine(std::string("TIKFLIP  version ") + VERSION + "   by Quarrendel              " +
                    VERSION_DATE);
  console.WriteLine(std::string("Send comments, questions, or un-mitigated praise to ") +
                    kAuthorAddress);
}

void INSTRUCTIONS(Console& console) {
  for (const char* line : kUsageLines) console.WriteLine(line);
  throw UsageStop{};
}

void PrintHelp(Console& console) {
  static constexpr const char* kOptions[] = {
      "Options of this version (they count as no parameter):",
      "    --help      this text",
      "    --version   the program's version and the package's",
      "    --dry-run   the whole run on a copy of the disk in memory: the console as a",
      "                real run prints it, then on standard error each line of each",
      "                list that would change, old and new; nothing on the disk changes",
      "",
      "Drive X: is the directory in TIK_DRIVE_X (TIK_DRIVE_C=/srv/bbs/c); the areas of",
      "AREAS.CTL reach no other drive. Mistakes in the setup and a summary of the run",
      "go to standard error. Exit status: 0 after a complete run, 6 after the usage",
      "text, 255 when stopped, else the DOS error number. See man tikflip.",
  };
  PrintBanner(console);
  for (const char* line : kUsageLines) console.WriteLine(line);
  for (const char* line : kOptions) console.WriteLine(line);
}

std::string VersionLine() {
  return std::string("tikflip ") + VERSION + " (" + VERSION_DATE + "), package tik " +
         PackageVersion();
}

std::string AreaTally::Summary() const {
  std::string text =
      std::to_string(converted) + (converted == 1 ? " area" : " areas") + " converted; ";
  std::string reasons;
  auto reason = [&](int n, const char* why) {
    if (n == 0) return;
    reasons += (reasons.empty() ? "" : ", ") + std::to_string(n) + " " + why;
  };
  reason(missing, "directory or FILES.BBS not found");
  reason(too_long, "path too long");
  return text + (reasons.empty() ? "none passed over" : "passed over: " + reasons);
}

FileHandle StartUp(const std::vector<std::string>& params, DosFiles& files, Console& console,
                   std::string& DELIMITERS, Diagnostics& diagnostics) {
  PrintBanner(console);
  if (params.size() < 1) {
    diagnostics.Line("no parameters: the directory of AREAS.CTL is needed");
    INSTRUCTIONS(console);
  }
  if (params.size() > 2) {
    diagnostics.Line(std::to_string(params.size()) + " parameters: at most 2");
    INSTRUCTIONS(console);
  }
  FileHandle AREAFILE = FINDAREAFILE(params[0], files, console, diagnostics);
  DELIMITERS = "<>";
  if (params.size() == 2) {
    const Text<5> DELIMPARAM = params[1];
    const char second = At(DELIMPARAM, 2);
    if (second == 's' || second == 'S') {
      // Only the third character is read: /S12 is style 1, /S4567 style 4.
      switch (STR_TO_INT(Copy(DELIMPARAM, 3, 1))) {
        case 1: DELIMITERS = "<>"; break;
        case 2: DELIMITERS = "()"; break;
        case 3: DELIMITERS = "{}"; break;
        case 4: DELIMITERS = "::"; break;
        default:
          diagnostics.Line(params[1] + ": the styles are /S1 to /S4");
          INSTRUCTIONS(console);
      }
    } else {
      diagnostics.Line(params[1] + ": not a style (/S1 to /S4): the brackets stay <>");
    }
  }
  return AREAFILE;
}

void ScanAreas(FileHandle AREAFILE, DosFiles& files, Console& console,
               const std::string& DELIMITERS, AreaTally* tally, Diagnostics& diagnostics) {
  TextReader reader(files, AREAFILE, kAreaRead);
  WaitNotices waits(diagnostics);
  TextBuffers list_buffers;  // lent to every area's rewrite
  std::string INPUTLINE;
  try {
    for (;;) {
      CheckBreak();
      if (reader.AtEnd()) break;
      reader.ReadLine(INPUTLINE, 128);
      if (Pos(" DOWNLOAD ", UPPER(INPUTLINE)) > 0) {
        UpperInPlace(INPUTLINE);
        const AreaOutcome outcome = FINDFILEAREA(INPUTLINE, files, console, DELIMITERS, waits, list_buffers);
        if (tally != nullptr) {
          ++(outcome == AreaOutcome::kConverted ? tally->converted
             : outcome == AreaOutcome::kMissing ? tally->missing
                                                : tally->too_long);
        }
      }
    }
  } catch (...) {
    // A stopped program's area file is closed by the system; a run inside a longer-lived
    // process must not keep it open either.
    files.Close(AREAFILE);
    throw;
  }
  CheckIo(files.Close(AREAFILE), kAreaClose);
}

int RunTikflip(const std::vector<std::string>& params, DosFiles& files, Console& console,
               Diagnostics& diagnostics) {
  std::vector<std::string> dos_params = params;
  const LongOptions options = TakeLongOptions(dos_params);
  const ProgramTexts texts{
      "tikflip",
      [&] {
        PrintBanner(console);
        INSTRUCTIONS(console);
      },
      [&] { PrintHelp(console); },
      VersionLine,
  };
  if (const auto code = RunLongOptions(options, texts, console, diagnostics)) return *code;

  DryRunFiles overlay(files);
  DosFiles& disk = options.dry_run ? static_cast<DosFiles&>(overlay) : files;
  AreaTally tally;
  bool began = false;
  const int code = RunProgram(
      console,
      [&] {
        std::string DELIMITERS;
        FileHandle AREAFILE = StartUp(dos_params, disk, console, DELIMITERS, diagnostics);
        began = true;
        ScanAreas(AREAFILE, disk, console, DELIMITERS, &tally, diagnostics);
      },
      diagnostics);
  if (began) {
    if (options.dry_run) overlay.Report(diagnostics);
    diagnostics.Line(SummaryHead(code, options.dry_run) + tally.Summary());
  }
  return code;
}

}  // namespace tik::tikflip
