// What a step undoes when it fails part-way, written beside the step instead of in a catch
// block that rethrows.
//
// OnFailure runs its action when its scope is left by an exception, and not on a normal exit:
//   - the exception that unwinds is the one reported; an action that throws is given up (it
//     runs in a destructor), so an undo must leave what it could not put right to a later repair;
//   - dismiss() makes a guard do nothing (the step it guarded is past undoing).
#pragma once

#include <exception>
#include <utility>

namespace base {

template <class Undo>
class OnFailure {
  public:
    explicit OnFailure(Undo undo)
        : undo_(std::move(undo)), exceptions_at_entry_(std::uncaught_exceptions()) {}
    ~OnFailure() {
        if (!armed_ || std::uncaught_exceptions() <= exceptions_at_entry_) return;
        try {
            undo_();
        } catch (...) {
            // The first failure is the one to report; this one would end the process.
        }
    }
    OnFailure(const OnFailure&) = delete;
    OnFailure& operator=(const OnFailure&) = delete;

    void dismiss() { armed_ = false; }

  private:
    Undo undo_;
    int exceptions_at_entry_;
    bool armed_ = true;
};

}  // namespace base
