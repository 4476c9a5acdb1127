/*
 * Finds and mends three kinds of disagreement in the shared tables: a message counter that is too
 * low, indexes that don't match their table, and users marked online without a running copy. The
 * counter and online repairs first search without a lock, then test the finding again under the
 * record lock, since other copies may be at work. put_right_after_unclean_stop runs the index and
 * counter repairs in a workspace of its own; signing off ghosts is a separate call.
 */
#include "store/office_repair.h"

#include <chrono>
#include <thread>

#include "base/ascii.h"
#include "store/locking.h"
#include "store/numbering.h"
#include "store/tables.h"
#include "store/users.h"
#include "xbase/error.h"
#include "xbase/run_lock.h"

namespace store {

namespace {

// The cast drops the decimals that std::to_string would print for a double: 58 gives "58", not
// "58.000000".
std::string whole(double n) {
    return std::to_string(static_cast<long long>(n));
}

// The highest number stored in the area (deleted records too), in one pass over the table.
std::uint64_t highest_in(xbase::Workspace& ws, xbase::WorkArea& area) {
    const xbase::ShowDeleted all(ws);
    std::uint64_t highest = 0;
    xbase::Selection every;
    // The condition is used for its side effect: it notes the highest number and returns false for
    // every record, so the count itself means nothing. Blank or non-numeric MSGNUM values give
    // nullopt and are passed over.
    every.for_cond = [&](const xbase::WorkArea& a) {
        if (const auto n = stored_number(a.text(mail::MSGNUM)); n && *n > highest) highest = *n;
        return false;
    };
    area.count(every);
    return highest;
}

}  // namespace

Numbering numbering_of(xbase::Workspace& ws) {
    const xbase::Workspace::Saved saved = ws.save();
    Numbering n;
    xbase::WorkArea& counter = ws.select(kCounter.alias);
    // With an empty counter table `next` stays 0, which is unsound as soon as any message carries
    // a number.
    if (counter.record_count() > 0) {
        counter.go_to(1);
        n.next = counter.num(counter::NXTMSGNUM);
    }
    for (const TableDef* t : {&kMail, &kArchive}) {
        xbase::WorkArea& a = ws.select(t->alias);
        // The strict comparison keeps the first table on a tie: with 57 in both, the mail table is
        // the one named.
        if (const std::uint64_t h = highest_in(ws, a); h > n.highest) {
            n.highest = h;
            n.highest_in = a.dbf().name();
        }
    }
    ws.restore(saved);
    return n;
}

bool raise_counter(xbase::Workspace& ws, const xbase::RepairNote& note) {
    const Numbering n = numbering_of(ws);
    if (n.sound()) return false;
    const xbase::Workspace::Saved saved = ws.save();
    xbase::WorkArea& counter = ws.select(kCounter.alias);
    counter.go_to(1);
    // With 57 as the highest stored number this is 58. A counter at 57 is unsound, because 57
    // would be given again, and is raised; one at 58 is left alone.
    const auto above = static_cast<double>(n.highest) + 1;
    double gave = 0;
    Wanted wanted;
    // A counter record with the deletion mark is raised as well, not reported as gone.
    wanted.marked_is_gone = false;
    // Another copy may have moved the counter since numbering_of read it; this test under the lock
    // keeps the repair from ever lowering it.
    wanted.still_wanted = [&] { return counter.num(counter::NXTMSGNUM) < above; };
    const Change made = change_answered(
        counter,
        [&] {
            // Read again under the lock, so the note names the value actually replaced.
            gave = counter.num(counter::NXTMSGNUM);
            counter.replace(counter::NXTMSGNUM, above);
        },
        wanted);
    if (made == Change::Made) counter.sync();
    ws.restore(saved);
    if (made != Change::Made) return false;
    if (note)
        note(counter.dbf().name() + ": gave " + whole(gave) + " next, not above message number " +
             std::to_string(n.highest) + " in " + n.highest_in + "; raised to " + whole(above));
    return true;
}

int rebuild_disagreeing(xbase::WorkArea& area, const std::string& when,
                        const xbase::RepairNote& note) {
    int rebuilt = 0;
    for (int order = 1; order <= area.index_count(); ++order) {
        const std::string index = area.index(order).path().filename().string();
        std::string cause;
        try {
            area.index(order).verify();
            const xbase::IndexAgreement agreement = area.compare_index(order, 0);
            if (agreement.agrees()) continue;
            cause = "disagreed with " + area.dbf().name() + when + " (" + agreement.summary() + ")";
        } catch (const xbase::Error& e) {
            // Only these two kinds count as damage to the index. Any other error goes on to the
            // caller, and the remaining indexes are then not looked at.
            if (e.kind() != xbase::ErrorKind::Corrupt && e.kind() != xbase::ErrorKind::Format)
                throw;
            cause = "damaged" + when + " (" + e.detail() + ")";
        }
        // Reached with `cause` set by either path, disagreement or damage; an index that agrees
        // has already left through `continue`.
        area.rebuild_index(order);
        ++rebuilt;
        if (note) note(index + ": " + cause + "; rebuilt from " + area.dbf().name());
    }
    return rebuilt;
}

namespace {

// The record number leads back to the record for the sign-off; the key shows whether that record
// still belongs to the same user.
struct Ghost {
    std::uint32_t recno;
    std::string key;
};

std::vector<Ghost> find_ghosts(xbase::Workspace& ws, const std::filesystem::path& run_table) {
    const xbase::Workspace::Saved saved = ws.save();
    std::vector<Ghost> found;
    xbase::WorkArea& users = ws.select(kUsers.alias);
    const std::uint32_t total = users.record_count();
    for (std::uint32_t r = 1; r <= total; ++r) {
        users.go_to(r);
        if (base::trim(users.text(user::WONLINE)) != "Y") continue;
        std::string key(base::trim(users.text(user::USERNAME)));
        // A blank key name is left out, as there is no name to test a presence for.
        if (!key.empty() && !xbase::RunLock::present(run_table, key))
            found.push_back({r, std::move(key)});
    }
    ws.restore(saved);
    return found;
}

}  // namespace

std::vector<std::string> ghosts(xbase::Workspace& ws, const std::filesystem::path& run_table) {
    std::vector<std::string> keys;
    for (Ghost& ghost : find_ghosts(ws, run_table)) keys.push_back(std::move(ghost.key));
    return keys;
}

int sign_off_ghosts(xbase::Workspace& ws, const std::filesystem::path& run_table,
                    const xbase::RepairNote& note, int grace_ms) {
    // Searching before the wait means that a start without ghosts never pays for the grace time.
    std::vector<Ghost> found = find_ghosts(ws, run_table);
    if (found.empty()) return 0;
    if (ws.lock_policy().file_system == xbase::FileSystem::Network) {
        // A file server that restarted forgot every presence; the copies that run take theirs
        // again within the grace (xbase/run_lock.h), so only a name still free then is a ghost.
        std::this_thread::sleep_for(std::chrono::milliseconds(grace_ms));
        // The second search replaces the first list, so a name whose copy has taken its presence
        // again drops out.
        found = find_ghosts(ws, run_table);
        if (found.empty()) return 0;
    }
    const xbase::Workspace::Saved saved = ws.save();
    xbase::WorkArea& users = ws.select(kUsers.alias);
    int signed_off = 0;
    for (const Ghost& ghost : found) {
        // Tested again under the lock: the copy may have signed off meanwhile, or a copy signed
        // on under the name (it holds the presence before it marks the user online).
        Wanted wanted;
        wanted.marked_is_gone = false;
        // All three facts must still hold under the lock. The key is compared because the record
        // number alone doesn't prove that the record still carries the same user.
        wanted.still_wanted = [&] {
            return base::trim(users.text(user::WONLINE)) == "Y" &&
                   base::trim(users.text(user::USERNAME)) == ghost.key &&
                   !xbase::RunLock::present(run_table, ghost.key);
        };
        // Any other outcome, such as a lock held elsewhere, passes over this user without a count
        // or a note; the loop goes on with the next.
        if (change_user(
                users, ghost.recno, [&] { users.replace(user::WONLINE, "N"); }, wanted) !=
            Change::Made)
            continue;
        ++signed_off;
        if (note)
            note(users.dbf().name() + ": " + ghost.key +
                 " was marked online, but no copy of the program is signed on as " + ghost.key +
                 "; marked not online");
    }
    ws.restore(saved);
    return signed_off;
}

void put_right_after_unclean_stop(const std::filesystem::path& dir, const xbase::LockPolicy& policy,
                                  const xbase::RepairNote& note) {
    xbase::Workspace ws(dir, policy);
    ws.set_repair_note(note);
    const TableDef tables[] = {kMail, kUsers, kCounter, kArchive};
    // Stays true only if every table opened. raise_counter needs the counter and both message
    // tables, so one failed opening leaves the counter as it is, while the tables that did open
    // still get their indexes compared.
    bool all = true;
    for (const TableDef& t : tables) {
        xbase::WorkArea* area = nullptr;
        try {
            area = &open_shared_table(ws, t);
        } catch (const xbase::Error&) {
            // The program's own opening of the table reports what keeps it from opening.
            ws.close(t.alias);
            all = false;
            continue;
        }
        rebuild_disagreeing(*area, " after an unclean stop", note);
    }
    if (all) raise_counter(ws, note);
    ws.commit();
    ws.close_all();
}

}  // namespace store
