// When an index handle takes the file as it last saw it: the stamp rule. After its own update
// on a local file system a handle keeps the clock read after its last write instead of the
// file's time, and the file's time may be at most that.
#include <gtest/gtest.h>

#include "xbase/ntx_store.h"

namespace xbase::ntx {
namespace {

using Stamp = Store::Stamp;

timespec at(time_t s, long ns) {
    timespec t{};
    t.tv_sec = s;
    t.tv_nsec = ns;
    return t;
}

TEST(NtxStamp, OwnStampBoundsTheFileTimeAndAnAskedOneMustBeEqual) {
    const Stamp own{7, 4096, at(100, 500), true};
    const Stamp asked{7, 4096, at(100, 500), false};
    struct Case {
        const char* what;
        const Stamp& seen;
        Stamp now;
        bool same;
    } cases[] = {
        {"own: the file's time before the clock read", own, {7, 4096, at(99, 999'999'999)}, true},
        {"own: the same nanosecond", own, {7, 4096, at(100, 500)}, true},
        {"own: written after the clock read", own, {7, 4096, at(100, 501)}, false},
        {"own: a second later", own, {7, 4096, at(101, 0)}, false},
        {"own: the counter moved", own, {8, 4096, at(100, 0)}, false},
        {"own: the file grew", own, {7, 5120, at(100, 0)}, false},
        {"asked: the same time", asked, {7, 4096, at(100, 500)}, true},
        {"asked: an earlier time", asked, {7, 4096, at(100, 499)}, false},
        {"asked: a later time", asked, {7, 4096, at(100, 501)}, false},
        {"asked: the counter moved", asked, {6, 4096, at(100, 500)}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.seen.matches(c.now), c.same) << c.what;
}

}  // namespace
}  // namespace xbase::ntx
