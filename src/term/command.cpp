#include "term/command.h"

namespace term {

int ShellCommandProcessor::run(const std::string&) {
    return -1;
}

}  // namespace term
