#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <stdexcept>
#include <string>

#include "app/functions.h"
#include "navigation/procedures.h"
#include "support/office.h"
#include "support/station.h"

namespace app {
namespace {

using testing_support::Office;
using testing_support::Station;

// Every name is upper case, at most ten characters and in the table once; every row with a
// function is found by it.
TEST(Procedures, TheTableNamesEachProcedureOnce) {
    std::set<std::string> names;
    for (const Procedure& p : procedures()) {
        const std::string name = p.name;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_LE(name.size(), 10u) << name;
        for (char c : name) EXPECT_TRUE(std::isupper(c) || std::isdigit(c) || c == '_') << name;
        EXPECT_NE(std::string(p.description), "") << name;
        EXPECT_EQ(&procedure_named(name), &p);
        if (p.run != nullptr) {
            EXPECT_EQ(&procedure_of(p.run), &p) << name;
        }
    }
    EXPECT_THROW(procedure_named("EMENUX8"), std::logic_error);
}

// A normal return names the caller again; a failure's unwinding leaves the failing
// procedure named for the report that catches it.
TEST(Procedures, TheNameIsPutBackOnReturnAndKeptOnAFailure) {
    Office dir;
    Station station(dir.path(), {});
    App& app = station.app;
    ASSERT_EQ(app.procedure, "<startup>");
    {
        const RunningProcedure menu(app, procedure_named("EMENUX2"));
        {
            const RunningProcedure function(app, procedure_of(EPMAILX));
            EXPECT_EQ(app.procedure, "EPMAILX");
        }
        EXPECT_EQ(app.procedure, "EMENUX2");
        try {
            const RunningProcedure function(app, procedure_of(ESENDFX));
            throw std::runtime_error("disk");
        } catch (const std::runtime_error&) {
            EXPECT_EQ(app.procedure, "ESENDFX");
        }
    }
    EXPECT_EQ(app.procedure, "<startup>");
}

}  // namespace
}  // namespace app
