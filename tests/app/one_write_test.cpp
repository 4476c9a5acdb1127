// A new message and a forwarded copy are appended whole: the mail index changes exactly once
// (the append enters the message's own key), so a copy stopped half-way leaves no blank record
// and none with a number and an addressee but only part of its fields. The index header's
// version counter, which every index update increments, shows how often the index changed.
#include <gtest/gtest.h>

#include <cstdint>

#include "admin/forward_record.h"
#include "app/new_mail.h"
#include "support/copy.h"
#include "support/office.h"
#include "support/text.h"

namespace app_test {
namespace {

using testing_support::Copy;
using testing_support::kMonday;
using testing_support::Office;
using testing_support::Record;
using testing_support::trim;

std::uint16_t index_version(const Office& office) {
    return office.index_version("EMAIL.NTX");
}

TEST(OneWrite, NewMessageAndForwardedCopyChangeTheIndexOnlyByAppendAndOneWrite) {
    for (bool forward : {false, true}) {
        SCOPED_TRACE(forward ? "forwarded copy" : "new message");
        Office office;
        const std::uint32_t bob = office.add_user({.key = "BOB", .name = "Bob Baker"});
        Copy desk(office, "ANN", "Ann Able", kMonday);
        app::App& a = desk.app();
        a.ws.select(store::kUsers.alias).go_to(bob);
        a.entry.L[0] = "first line";
        const std::uint16_t before = index_version(office);
        desk.run([forward](app::App& copy) {
            if (forward) {
                app::ForwardSource source;
                source.LSUBJECT = "budget";
                source.L.fill("");
                source.L[0] = "first line";
                source.DESC.fill("");
                app::forward_copy(copy, source, app::kForwardedStamp, copy.today(), false,
                                  app::kForwardNoNumberText);
            } else {
                const std::optional<std::string> number = app::take_message_number(copy);
                if (number)
                    app::write_mail_record(copy, *number, {copy.today(), "budget", "", "", ""});
            }
        });
        if (forward) desk.at("     This is message number ", " ");
        desk.finish();
        EXPECT_EQ(static_cast<std::uint16_t>(index_version(office) - before), 1);
        const Record m = office.mail().at(0);
        EXPECT_EQ(trim(m.at("ACTNUM")), "BOB");
        EXPECT_EQ(trim(m.at("F1")), "first line");
        EXPECT_EQ(std::stoi(m.at("MSGNUM")), 1);
    }
}

}  // namespace
}  // namespace app_test
