// The screen tests' temporary directories are the shared test helper's.
#pragma once

#include "support/temp_dir.h"

namespace screen::testing {
using testing_support::TempDir;
}  // namespace screen::testing
