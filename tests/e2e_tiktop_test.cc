// tiktop as it ships, on copies of both sample boards: the bulletin, plain and with ANSI colours,
// is compared byte for byte with tests/data/tiktop/, and every other file of the board is left
// exactly as it was.
#include "common/text/toolkit.h"
#include "tests/e2e_child.h"

namespace tik::e2e {
namespace {

const fs::path kSource = fs::path(TIK_SOURCE_DIR);
const fs::path kExpected = kSource / "tests/data/tiktop";
constexpr char kTiktop[] = TIKTOP_BIN;

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

class E2eTiktopTest : public ScratchTest {};

TEST_F(E2eTiktopTest, BulletinOfEachSampleBoard) {
  struct Board {
    const char* name;     // below examples/, and the bulletins' base name in tests/data/tiktop
    const char* options;  // beyond the directory and the bulletin
  };
  for (const Board& board : {Board{"board", "/N20"}, Board{"linux-board", "/N20"}}) {
    for (bool ansi : {false, true}) {
      SCOPED_TRACE(std::string(board.name) + (ansi ? " /A" : ""));
      const fs::path copy = root() / board.name / (ansi ? "ansi" : "plain");
      fs::create_directories(copy);
      fs::copy(kSource / "examples" / board.name, copy, fs::copy_options::recursive);
      std::vector<std::string> command{kTiktop};
      std::vector<std::string> env;
      if (std::string_view(board.name) == "board") {
        env.push_back("TIK_DRIVE_C=" + (copy / "c").string());
        command.insert(command.end(), {"C:\\MAX", "C:\\MAX\\TOPDL.BBS"});
      } else {
        // A board on Linux names its areas by host paths: the copy's own.
        const fs::path areas = copy / "max/areas.ctl";
        WriteFile(areas, Replaced(ReadFile(areas), "/srv/bbs", copy.string()));
        command.insert(command.end(), {(copy / "max").string(), (copy / "max/topdl.bbs").string()});
      }
      command.push_back(board.options);
      if (ansi) command.push_back("/A");
      const Files before = FilesOf(Snapshot(copy));

      const ChildResult run = RunChild(command, Job(env, copy));
      ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;

      Files after = FilesOf(Snapshot(copy));
      const std::string bulletin = std::string_view(board.name) == "board" ? "c/MAX/TOPDL.BBS"
                                                                           : "max/topdl.bbs";
      ASSERT_EQ(after.count(bulletin), 1u) << "no bulletin";
      EXPECT_EQ(after[bulletin], ReadFile(kExpected / (std::string(board.name) +
                                                       (ansi ? "-ansi.bbs" : ".bbs"))));
      after.erase(bulletin);
      EXPECT_TRUE(SameFiles(after, before)) << "the lists must stay as they were";
    }
  }
}

}  // namespace
}  // namespace tik::e2e
