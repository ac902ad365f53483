#include "tikflip/area_scan.h"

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

FileHandle FINDAREAFILE(const std::string& param, DosFiles& files, Console& console) {
  const std::string full = param + "\\AREAS.CTL";
  Text<64> AREAFILENAME = full;
  // A longer name is never opened under its cut form: that could be another file.
  if (full.size() <= AREAFILENAME.kMax) {
    DosResult<FileHandle> area = files.OpenRead(AREAFILENAME.str());
    if (area.ok()) return area.value;
  }
  console.WriteLine(Join("Unable to locate AreaFile - ", AREAFILENAME));
  INSTRUCTIONS(console);
}

}  // namespace

void INSTRUCTIONS(Console& console) {
  static constexpr const char* kLines[] = {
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
  for (const char* line : kLines) console.WriteLine(line);
  throw UsageStop{};
}

FileHandle StartUp(const std::vector<std::string>& params, DosFiles& files, Console& console,
                   std::string& DELIMITERS) {
  console.WriteLine(std::string("TIKFLIP  version ") + VERSION + "   by Quarrendel              " +
                    VERSION_DATE);
  console.WriteLine(std::string("Send comments, questions, or un-mitigated praise to ") +
                    kAuthorAddress);
  if (params.size() < 1 || params.size() > 2) INSTRUCTIONS(console);
  FileHandle AREAFILE = FINDAREAFILE(params[0], files, console);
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
        default: INSTRUCTIONS(console);
      }
    }
  }
  return AREAFILE;
}

void ScanAreas(FileHandle AREAFILE, DosFiles& files, Console& console,
               const std::string& DELIMITERS) {
  TextReader reader(files, AREAFILE, kAreaRead);
  std::string INPUTLINE;
  try {
    for (;;) {
      CheckBreak();
      if (reader.AtEnd()) break;
      reader.ReadLine(INPUTLINE, 128);
      if (Pos(" DOWNLOAD ", UPPER(INPUTLINE)) > 0) {
        UpperInPlace(INPUTLINE);
        FINDFILEAREA(INPUTLINE, files, console, DELIMITERS);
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
               Diagnostics& /*diagnostics*/) {
  return RunProgram(console, [&] {
    std::string DELIMITERS;
    FileHandle AREAFILE = StartUp(params, files, console, DELIMITERS);
    ScanAreas(AREAFILE, files, console, DELIMITERS);
  });
}

}  // namespace tik::tikflip
