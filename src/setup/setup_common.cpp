#include "setup/setup_common.h"

namespace setup {

fs::path existing_directory(const std::string& dir) {
    std::error_code ec;
    fs::path p(dir.empty() ? "." : dir);
    if (!fs::exists(p, ec)) throw Failure(p.string() + ": no such directory");
    if (!fs::is_directory(p, ec)) throw Failure(p.string() + ": not a directory");
    return p;
}

}  // namespace setup
