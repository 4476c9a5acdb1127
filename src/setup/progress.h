// How far a long command has come, for a person watching it at a terminal: one line on
// standard error, "WHAT: DONE of TOTAL UNIT (P%)" (or "WHAT: P%" for work that is counted in
// no unit a person knows), rewritten in place with a carriage return
// and ended with a newline when the command is done or fails. Nothing at all is written when
// the line is not shown (standard error is no terminal: cron, a pipe, a log file), so a
// script sees only the command's own output and errors.
//
// The line is redrawn by work done, never by a clock: only when the whole percentage moves,
// so at most about a hundred times for each step however much work it counts.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace setup {

class Progress {
  public:
    // `shown`: whether `out` goes to a terminal (the caller asks isatty()).
    Progress(std::ostream& out, bool shown) : out_(out), shown_(shown) {}
    ~Progress() { finish(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Starts a step of `total` units of work and draws it at 0; `unit` empty: the percentage
    // alone is shown.
    void step(std::string what, std::uint64_t total, std::string unit);
    // `done` units of the step's work are done (more than its total counts as all of it).
    void advance(std::uint64_t done);
    // Ends the line, if one was drawn, so that what follows starts on a line of its own.
    void finish();

  private:
    void draw();

    std::ostream& out_;
    bool shown_;
    bool drawn_ = false;     // a line is on the terminal without its newline
    std::size_t width_ = 0;  // characters of the line drawn last, blanked when it shrinks
    std::string what_, unit_;
    std::uint64_t total_ = 0, done_ = 0;
    int percent_ = -1;  // the percentage drawn last
};

}  // namespace setup
