#include "term/ncurses_terminal.h"

namespace term {

struct NcursesTerminal::Impl {};

NcursesTerminal::NcursesTerminal(Clock&, NcursesOptions) : impl_(std::make_unique<Impl>()) {
    throw TerminalError("not yet");
}
NcursesTerminal::~NcursesTerminal() = default;
bool NcursesTerminal::has_colors() const {
    return true;
}
void NcursesTerminal::show(const Screen&, const Cursor&) {}
std::optional<int> NcursesTerminal::wait_key(std::optional<Clock::Ms>, std::optional<Clock::Ms>) {
    return std::nullopt;
}
void NcursesTerminal::flush_input() {}
void NcursesTerminal::tone(double, double) {}
void NcursesTerminal::suspend() {}
void NcursesTerminal::resume() {}

}  // namespace term
