#include "term/menu.h"

#include <algorithm>

#include "term/cp437.h"
#include "term/keys.h"
#include "term/view.h"

namespace term {

namespace {

// The message row of a menu: a message shows centred, and a new one blanks only the cells
// where the previous one stood (the row may carry a frame or other text around it).
class MessageLine {
  public:
    explicit MessageLine(int row) : row_(row) {}

    void show(Console& console, const std::string& message) {
        if (len_ > 0)
            console.screen().fill(row_, col_, row_, col_ + static_cast<int>(len_) - 1, ' ',
                                  console.standard());
        len_ = message.size();
        col_ = std::max(40 - static_cast<int>(message.size()) / 2, 0);
        console.screen().write(row_, col_, message, console.standard());
    }

  private:
    int row_;
    int col_ = 0;
    std::size_t len_ = 0;  // 0: nothing shown yet
};

// The light-bar menu over its prompts.
//
// Invariant between two keys: 0 <= current_ < count; prompt shown_ is the one the screen shows
// in the enhanced colour with its message, every other prompt stands in the standard colour
// (shown_ is kUnknown after a bound procedure, which may have drawn over the menu); a draw
// brings the screen to current_. result_ is the prompt's number (1-based) or 0 once the menu
// is done.
class MenuView final : public View {
  public:
    MenuView(Console& console, const std::vector<MenuItem>& items, int start, int message_row)
        : console_(console),
          items_(items),
          count_(static_cast<int>(items.size())),
          current_((start >= 1 && start <= count_) ? start - 1 : 0),
          message_(message_row) {}

    void draw_prompts();
    void draw() override;
    void redraw() override;
    bool handle_key(int k) override;
    bool interrupt_abandons() const override { return false; }  // Ctrl-C asks to quit
    int result() const { return result_; }

  private:
    static constexpr int kUnknown = -1;

    void say(int i) { console_.say(items_[i].row, items_[i].col, items_[i].prompt); }
    void say_enhanced(int i) {
        console_.say_enhanced(items_[i].row, items_[i].col, items_[i].prompt);
    }
    int first_letter_match(int k) const;
    bool pick(int match);

    Console& console_;
    const std::vector<MenuItem>& items_;
    const int count_;
    int current_;
    int shown_ = kUnknown;
    MessageLine message_;
    int result_ = 0;
};

void MenuView::draw_prompts() {
    for (int i = 0; i < count_; ++i) say(i);
}

void MenuView::draw() {
    if (shown_ != current_) {
        if (shown_ != kUnknown) say(shown_);
        shown_ = current_;
        message_.show(console_, items_[current_].message);
    }
    say_enhanced(current_);
    console_.move(items_[current_].row, items_[current_].col);
}

void MenuView::redraw() {
    shown_ = kUnknown;
    draw();
}

bool MenuView::handle_key(int k) {
    switch (k) {
        case key::Up:
        case key::Left:
            current_ = (current_ + count_ - 1) % count_;
            return false;
        case key::Down:
        case key::Right:
            current_ = (current_ + 1) % count_;
            return false;
        case key::Home:
            current_ = 0;
            return false;
        case key::End:
            current_ = count_ - 1;
            return false;
        case key::Return:
        case key::PgUp:
        case key::PgDn:
            result_ = current_ + 1;
            return true;
        case key::Esc:
            result_ = 0;
            return true;
        default:
            return pick(first_letter_match(k));
    }
}

// The first prompt whose first character is the key (letters without regard to case), or -1.
int MenuView::first_letter_match(int k) const {
    if (!key::printable(k)) return -1;
    auto want = cp437_upper(static_cast<std::uint8_t>(k));
    for (int i = 0; i < count_; ++i)
        if (!items_[i].prompt.empty() &&
            cp437_upper(static_cast<std::uint8_t>(items_[i].prompt[0])) == want)
            return i;
    return -1;
}

// Ends the menu on the prompt picked by its first letter, showing the bar and message there.
bool MenuView::pick(int match) {
    if (match < 0) return false;
    if (match != current_) say(current_);
    say_enhanced(match);
    if (match != current_) message_.show(console_, items_[match].message);
    result_ = match + 1;
    return true;
}

}  // namespace

int menu(Console& console, const std::vector<MenuItem>& items, int start, int message_row) {
    if (items.empty()) return 0;
    MenuView view(console, items, start, message_row);
    view.draw_prompts();
    run(console, view);
    return view.result();
}

}  // namespace term
