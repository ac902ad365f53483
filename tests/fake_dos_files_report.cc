// In the tests, a run stuck on the fake disk fails the test it runs in.
#include <gtest/gtest.h>

#include "tests/fake_dos_files.h"

namespace tik::testing {

void ReportStuckWait(const std::string& what) {
  ADD_FAILURE() << what;
}

}  // namespace tik::testing
