// EARCHIVEX, archive mail by date: every mail record read within a range of days (deleted ones
// included) is copied into a new archive record, with ADATE1/ADATE2 = the range; on request
// the copied mail is also given the deletion mark in EMAIL (it stays in the file until the
// pack). The records are visited by record number, one read each. The archive record is
// appended (the engine hands it over locked), filled and unlocked; a mail record whose lock
// is refused keeps its state and is passed over, and only mail that was archived is marked.
// What was passed over is said at the end; otherwise no closing message is shown.
//
// Every copy is on the disk before the first mark is written: the copies are made first and
// committed (which keeps them whatever becomes of the marks), and only then is the archived
// mail marked, so that a power cut at any moment leaves each message in EMAIL unmarked, or in
// EARCHIVE. A failure while marking takes back the marks only.
#include <string>
#include <vector>

#include "admin/maint_range.h"
#include "app/functions.h"
#include "app/not_done.h"
#include "screen/conventions.h"
#include "screen/messages.h"
#include "store/layout.h"
#include "store/locking.h"

namespace app {

namespace {

// Appends the archive copy of the current mail record; false when the append lock could not
// be had (nothing was added then).
bool archive_copy(xbase::WorkArea& mail, xbase::WorkArea& archive, const ReadDateRange& range) {
    std::vector<std::pair<std::string, xbase::Value>> fields;
    for (const xbase::Field& f : mail.dbf().fields()) {
        if (archive.dbf().field(f.name)) fields.emplace_back(f.name, mail.value(f.name));
    }
    fields.emplace_back(std::string(store::mail::ADATE1), xbase::Value::of_date(range.BDATE));
    fields.emplace_back(std::string(store::mail::ADATE2), xbase::Value::of_date(range.EDATEX));
    if (!archive.try_append_record(fields)) return false;
    store::LockRelease release(archive);
    return true;
}
}  // namespace

void EARCHIVEX(App& app) {
    screen::MenuAction action(app.ctx);
    const std::optional<ReadDateRange> range = enter_read_date_range(app, RangeFor::Archive);
    if (!range) return;

    app.con.set_colour(app.colours.AUTHOR_COL);
    app.con.say(16, 18,
                "Archive mail between dates " + range->BDATE.mdy() + " and " + range->EDATEX.mdy());
    const screen::YesNo answer =
        screen::ask_yes_no(app.ctx, "Delete mail from email.dbf that is archived ? ");
    if (answer == screen::YesNo::Escape) return;
    const bool mark = answer == screen::YesNo::Yes;

    screen::FP(app.ctx);
    xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
    xbase::WorkArea& archive = app.ws.select(store::kArchive.alias);
    std::uint32_t not_archived = 0, not_marked = 0;
    std::vector<std::uint32_t> archived;  // to be marked
    const std::uint32_t total = mail.record_count();
    for (std::uint32_t r = 1; r <= total; ++r) {
        mail.go_to(r);
        if (mail.eof() || !read_within(mail, *range)) continue;
        if (!archive_copy(mail, archive, *range)) {
            ++not_archived;
            continue;
        }
        if (mark && !mail.deleted()) archived.push_back(r);
    }
    app.ws.commit();
    {
        NotDone marking(app, "the archived mail was NOT deleted");
        for (const std::uint32_t r : archived) {
            mail.go_to(r);
            if (mail.eof() || mail.deleted()) continue;
            if (!store::change_record(mail, [&] { mail.delete_record(); })) ++not_marked;
        }
        app.ws.commit();
    }
    screen::EFP(app.ctx);
    app.ws.select(store::kMail.alias);

    if (not_archived > 0) {
        app.ui.MSG = passed_over_message(not_archived, "", "not archived");
        screen::SAY_MSG(app.ctx);
    }
    if (not_marked > 0) {
        app.ui.MSG = passed_over_message(not_marked, " archived", "not deleted");
        screen::SAY_MSG(app.ctx);
    }
}

}  // namespace app
