// What the end-to-end runs share: the built programs, their banners, console lines ended by
// CR LF, and a scratch board on the real disk for each test, run the way a board's nightly job
// runs them (its own environment and current directory, both output streams captured).
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tests/child_process.h"
#include "tests/scratch_tree.h"

namespace tik::e2e {

namespace fs = std::filesystem;
using tik::testing::ChildOptions;
using tik::testing::ChildResult;
using tik::testing::Differences;
using tik::testing::Files;
using tik::testing::FilesOf;
using tik::testing::ReadFile;
using tik::testing::RunChild;
using tik::testing::SameFiles;
using tik::testing::Snapshot;
using tik::testing::Tree;
using tik::testing::WriteFile;

inline constexpr char kTiklog[] = TIKLOG_BIN;
inline constexpr char kTikflip[] = TIKFLIP_BIN;

// Console lines as the programs write them: each ended by CR LF.
inline std::string Crlf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

inline const std::string kTiklogBanner =
    Crlf({"TIKLOG  version 4.40   by Quarrendel              15 September 1990",
          "Send comments, questions, or un-mitigated praise to Quarrendel at Fidonet 9:999/999"});
inline const std::string kTikflipBanner =
    Crlf({"TIKFLIP  version 1.10   by Quarrendel              15 September 1990",
          "Send comments, questions, or un-mitigated praise to Quarrendel at Fidonet 9:999/999"});

// A nightly job's run in `cwd`: exactly `env` ("NAME=value") as its environment, and its
// standard error kept apart from the console.
inline ChildOptions Job(std::vector<std::string> env, const fs::path& cwd) {
  ChildOptions options;
  options.cwd = cwd.string();
  options.env = std::move(env);
  options.only_env = true;
  options.capture_errors = true;
  return options;
}

// A scratch board on the real disk, removed with everything in it at the end of the test.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch_.path().empty()) << "no scratch directory"; }

  const fs::path& root() const { return scratch_.path(); }
  // The "NAME=value" that maps drive `letter` to `dir` below the scratch directory.
  std::string Drive(char letter, const std::string& dir) const {
    return std::string("TIK_DRIVE_") + letter + "=" + (root() / dir).string();
  }

 private:
  tik::testing::ScratchDir scratch_;
};

}  // namespace tik::e2e
