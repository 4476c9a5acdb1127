// OnFailure: its undo runs when the scope is left by an exception, and only then.
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/scope_guard.h"

namespace base {
namespace {

TEST(OnFailure, RunsOnlyWhenUnwinding) {
    struct Case {
        bool fail;
        bool dismiss;
        int undone;
    };
    const Case cases[] = {{false, false, 0}, {true, false, 1}, {true, true, 0}};
    for (const Case& c : cases) {
        int undone = 0;
        try {
            OnFailure undo([&] { ++undone; });
            if (c.dismiss) undo.dismiss();
            if (c.fail) throw std::runtime_error("step failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(undone, c.undone) << c.fail << c.dismiss;
    }
}

TEST(OnFailure, AnUndoThatFailsLeavesTheFirstFailureReported) {
    try {
        OnFailure undo([] { throw std::logic_error("undo failed"); });
        throw std::runtime_error("step failed");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "step failed");
    }
}

TEST(OnFailure, AGuardMadeWhileUnwindingWaitsForItsOwnFailure) {
    // A guard in a destructor that runs during unwinding sees the earlier exception only.
    int undone = 0;
    struct Cleanup {
        int& undone;
        ~Cleanup() {
            OnFailure undo([&] { ++undone; });
        }
    };
    try {
        Cleanup cleanup{undone};
        throw std::runtime_error("step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(undone, 0);
}

}  // namespace
}  // namespace base
