#include "setup/send.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "base/ascii.h"
#include "base/scope_guard.h"
#include "setup/setup_common.h"
#include "store/layout.h"
#include "store/network_notice.h"
#include "store/new_message.h"
#include "store/numbering.h"
#include "store/office_repair.h"
#include "store/tables.h"
#include "store/users.h"
#include "term/cp437.h"
#include "xbase/error.h"
#include "xbase/run_lock.h"
#include "xbase/workspace.h"

namespace setup {

namespace {

namespace m = store::mail;
namespace u = store::user;

xbase::Date date_of(const term::Clock& clock) {
    const term::CivilDate d = clock.today();
    return xbase::Date(d.year, d.month, d.day);
}

std::string time_of(const term::Clock& clock) {
    const term::TimeOfDay t = clock.time_of_day();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

std::string text_of(const xbase::WorkArea& a, std::string_view field) {
    return std::string(base::trim_right(a.str(field)));
}

// Takes part in the run of the copies on the directory as a copy does, so that no repair
// that waits for every copy to be gone (a torn end cut back, the counter raised) runs under
// this send: the first after an unclean stop puts the tables right first, as a copy's start
// does, and says what it repaired on standard error.
xbase::RunLock join_as_a_copy(xbase::Workspace& ws) {
    xbase::RunLock run =
        xbase::RunLock::open(ws.table_path(store::kRunTable.file), ws.lock_policy());
    const xbase::RunLock::Joined joined = run.join();
    if (joined.first) {
        if (joined.unclean)
            store::put_right_after_unclean_stop(
                ws.directory(), ws.lock_policy(),
                [](const std::string& note) { std::cerr << "Repaired: " << note << "\n"; });
        run.share();
    }
    return run;
}

// The record numbers of the addressees, in the order they are sent to.
std::vector<std::uint32_t> addressees(xbase::Workspace& ws, const SendOptions& o,
                                      const std::string& sender) {
    xbase::WorkArea& users = ws.select(store::kUsers.alias);
    std::vector<std::uint32_t> records;
    if (!o.all && !o.group) {
        for (const std::string& key : o.to) {
            if (!store::find_user(ws, base::upper(base::trim(key))))
                throw Failure("no user with the key name " + key + "; nothing was sent");
            records.push_back(users.recno());
        }
        return records;
    }
    const std::string code = o.group ? std::string(base::trim(*o.group)) : "";
    if (o.group && code.empty()) throw Failure("the group code is blank; nothing was sent");
    users.set_order(1);
    for (std::uint32_t r = 1; r <= users.record_count(); ++r) {
        users.go_to(r);
        if (text_of(users, u::USERNAME) == sender) continue;
        if (o.group && base::trim(users.str(u::GROUP1)) != code &&
            base::trim(users.str(u::GROUP2)) != code && base::trim(users.str(u::GROUP3)) != code)
            continue;
        records.push_back(r);
    }
    if (records.empty()) throw Failure("nobody to send to; nothing was sent");
    return records;
}

// One message to user record `addressee`: its number reserved, its record and the
// addressee's mark written, and everything synced before it returns the number. nullopt,
// nothing written, when the counter's lock stays refused. `stamp_label` ("" for none) heads
// FDESC6 with the date and time of the send.
std::optional<std::string> send_one(xbase::Workspace& ws, std::uint32_t addressee,
                                    store::NewMessage& message, std::string_view stamp_label,
                                    const term::Clock& clock) {
    std::optional<std::string> number = store::reserve_message_number(ws);
    if (!number) return std::nullopt;
    message.delivery = date_of(clock);
    message.time = time_of(clock);
    message.created = store::created_stamp(message.delivery, message.time);
    if (!stamp_label.empty())
        message.fdesc6 = std::string(stamp_label) + message.delivery.mdy() + " " + message.time;
    xbase::WorkArea& user = ws.select(store::kUsers.alias);
    user.go_to(addressee);
    store::append_message(ws, *number, message);
    user.go_to(addressee);
    store::mark_new_mail(user);
    ws.flush_all();
    return number;
}

// The key name of user record `addressee`, as stored.
std::string message_addressee(xbase::Workspace& ws, std::uint32_t addressee) {
    xbase::WorkArea& user = ws.select(store::kUsers.alias);
    user.go_to(addressee);
    return user.str(u::USERNAME);
}

// The send itself, once the run is joined: the tables opened, the sender and the addressees
// found, and one message after the other, its number printed once it is on the disk.
std::vector<std::string> send_joined(xbase::Workspace& ws, const SendOptions& o,
                                     const std::string& subject,
                                     const std::vector<std::string>& body, const term::Clock& clock,
                                     std::ostream& out) {
    store::open_shared_tables(ws, store::kSharedTables);
    const std::size_t subject_width = ws.select(store::kMail.alias).field(m::SUBJECT).length;
    if (subject.size() > subject_width)
        throw Failure("the subject has " + std::to_string(subject.size()) +
                      " characters; at most " + std::to_string(subject_width) +
                      " fit; nothing was sent");
    const std::string sender = base::upper(base::trim(o.from));
    if (!store::find_user(ws, sender))
        throw Failure("no user with the key name " + o.from + "; nothing was sent");
    const std::string sender_name = ws.select(store::kUsers.alias).str(u::UNAME);
    const std::vector<std::uint32_t> records = addressees(ws, o, sender);
    const bool notice = store::network_on(ws);
    const std::string_view stamp_label = o.all     ? store::kMailedAllLabel
                                         : o.group ? store::kMailedGroupLabel
                                                   : std::string_view();
    store::NewMessage message{.sendname = sender, .sendnamex = sender_name, .subject = subject};
    for (std::size_t i = 0; i < body.size() && i < message.body.size(); ++i)
        message.body[i] = body[i];

    std::vector<std::string> numbers;
    for (std::uint32_t r : records) {
        const std::optional<std::string> number = send_one(ws, r, message, stamp_label, clock);
        if (!number) {
            throw Failure(numbers.empty()
                              ? "the message counter is busy; nothing was sent"
                              : "the message counter is busy; the remaining copies were not sent");
        }
        if (notice) store::write_network_notice(ws.directory(), message_addressee(ws, r));
        out << base::trim(*number) << "\n" << std::flush;
        numbers.push_back(*number);
    }
    return numbers;
}

}  // namespace

std::vector<std::string> body_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && base::trim_right(lines.back()).empty()) lines.pop_back();
    if (lines.size() > static_cast<std::size_t>(kBodyLines))
        throw Failure("the message has " + std::to_string(lines.size()) + " lines; at most " +
                      std::to_string(kBodyLines) + " fit; nothing was sent");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::optional<std::string> cp = term::utf8_to_cp437(lines[i]);
        if (!cp)
            throw Failure("line " + std::to_string(i + 1) +
                          " has a character the mail tables cannot hold; nothing was sent");
        if (cp->size() > static_cast<std::size_t>(kBodyWidth))
            throw Failure("line " + std::to_string(i + 1) + " has " + std::to_string(cp->size()) +
                          " characters; at most " + std::to_string(kBodyWidth) +
                          " fit; nothing was sent");
        lines[i] = *cp;
    }
    lines.resize(kBodyLines);
    return lines;
}

std::vector<std::string> send_mail(const std::filesystem::path& dir, const SendOptions& o,
                                   const std::vector<std::string>& body, std::ostream& out,
                                   const SendPlatform& platform) {
    std::optional<std::string> subject = term::utf8_to_cp437(base::upper(o.subject));
    if (!subject) throw Failure("the subject has a character the mail tables cannot hold");
    const term::RealClock system_clock;
    const term::Clock& clock = platform.clock != nullptr ? *platform.clock : system_clock;
    xbase::Workspace ws(dir, xbase::LockPolicy{.ops = platform.file_ops});
    ws.set_hide_deleted(true);
    // What a message wrote until it is on the disk can be taken back when a write or a sync
    // of it fails.
    ws.set_take_back(true);
    xbase::RunLock run = join_as_a_copy(ws);
    std::vector<std::string> numbers;
    {
        const base::OnFailure leave_run([&] {
            ws.close_all();
            run.leave();
        });
        try {
            numbers = send_joined(ws, o, *subject, body, clock, out);
        } catch (const xbase::Error&) {
            // The message under way may be half written: what it wrote is taken back, and the
            // next first copy checks the tables.
            ws.take_back();
            run.note_unsettled();
            throw;
        }
    }
    ws.close_all();
    run.leave();
    return numbers;
}

std::size_t unread_count(const std::filesystem::path& dir, const std::string& key_given) {
    const std::string key = base::upper(base::trim(key_given));
    xbase::Workspace ws(dir);
    ws.set_hide_deleted(true);
    store::open_shared_table(ws, store::kUsers);
    if (!store::find_user(ws, key)) throw Failure("no user with the key name " + key_given);
    xbase::WorkArea& mail = store::open_shared_table(ws, store::kMail);
    const std::size_t width = mail.field(m::ACTNUM).length;
    const std::string padded = key + std::string(width - std::min(width, key.size()), ' ');
    const xbase::Date now = date_of(term::RealClock());
    std::size_t n = 0;
    for (mail.seek(padded, true); !mail.eof() && text_of(mail, m::ACTNUM) == key; mail.skip()) {
        if (mail.date(m::RDATE).blank() && mail.date(m::EDATE) <= now) ++n;
    }
    return n;
}

}  // namespace setup
