// One run of a side in a freshly started process: this program again (or another build of it,
// the engine before) with --side and the sizes, on a directory emptied for it. The process
// hands back "name value" lines on its standard output; what it writes on standard error is
// passed on once it has ended.
#pragma once

#include <string>
#include <vector>

#include "figures.h"

namespace bench {

struct SideResult {
    bool refused = false;  // the program did not know an option (exit 2 with its usage line)
    Figures figures;
};

// Throws std::runtime_error naming `label` when the process fails in any other way.
SideResult run_side_process(const std::string& program, const std::vector<std::string>& args,
                            const std::string& dir, const std::string& label);

}  // namespace bench
