/*
 * Asks the system for the machine's name, giving empty text on failure.
 */
#include "screen/host_name.h"

#include <unistd.h>

#include <array>

namespace screen {

std::string SystemHostName::name() const {
    std::array<char, 256> buf{};
    // The zeroed last byte is withheld, so even a cut-off name stays terminated.
    if (gethostname(buf.data(), buf.size() - 1) != 0) return {};
    return std::string(buf.data());
}

}  // namespace screen
