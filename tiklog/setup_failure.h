// Why a directory could not be used for a download, told apart: a mistake in the setup that the
// sysop can mend (the download stays pending and a later run counts it), or a directory that is
// not there (the download is passed over for good). The console says "Directory path ... does
// not exist" either way; standard error names the reason and the host path.
#pragma once

#include <string>

#include "common/dos/dos_error.h"

namespace tik::tiklog {

struct SetupFailure {
  bool pending = false;  // the setup is to blame: counted by a later run once it is mended
  std::string key;       // one word for the state: "permission", "no-space", ...
  std::string words;     // for the sysop: "permission denied"
};

// What `failure` (of a directory's lock or of its test file, with code `code`) comes to. The
// code 33 is a lock that another run held past the wait.
SetupFailure ClassifySetupFailure(int code, const IoFailure& failure);

// The words for a state's reason key ("permission" -> "permission denied").
std::string WordsOfReason(const std::string& key);

}  // namespace tik::tiklog
