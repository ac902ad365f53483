// In the fuzz targets, a run stuck on the fake disk is a finding.
#include "fuzz/require.h"
#include "tests/fake_dos_files.h"

namespace tik::testing {

void ReportStuckWait(const std::string& what) {
  fuzzing::Require(false, what);
}

}  // namespace tik::testing
