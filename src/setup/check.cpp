/*
 * Examines a mail directory and prints what it finds, with directory_problems in charge. For each
 * shared table the raw header is read first, and only one that fits its file lets the table be
 * opened for its fields, records and index. Then come the checks that span tables or concern the
 * directory: message numbers, online marks, the run mark, permissions, locks and the network file
 * system. One Report passes through these steps and holds the output, the problems so far and the
 * progress count. Problems decide the result, while warnings are only printed.
 */
#include "setup/check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/coding.h"
#include "base/unique_fd.h"
#include "setup/file_system.h"
#include "setup/permissions.h"
#include "setup/setup_common.h"
#include "store/layout.h"
#include "store/numbering.h"
#include "store/office_repair.h"
#include "xbase/dbf_tail.h"
#include "xbase/error.h"
#include "xbase/file_system.h"
#include "xbase/files.h"
#include "xbase/io.h"
#include "xbase/run_lock.h"
#include "xbase/workspace.h"

namespace setup {

namespace {

using store::TableDef;

// Shared by the checks of one run. A problem is both printed and kept, a warning or an ok line is
// only printed, and the repair hints go straight to `out` so that they do not count as problems.
struct Report {
    std::ostream& out;
    std::vector<std::string> problems;  // each as its line says it
    Progress* progress = nullptr;
    std::uint64_t done = 0;  // units of work done, counted as in directory_problems
    // The progress gets the running total, not the step: after calls with 201 and 1 it is told
    // 202.
    void worked(std::uint64_t units) {
        done += units;
        if (progress) progress->advance(done);
    }
    void problem(const std::string& file, const std::string& what) {
        problems.push_back(file + ": " + what);
        out << problems.back() << "\n";
    }
    void warning(const std::string& file, const std::string& what) {
        out << file << ": warning: " << what << "\n";
    }
    void ok(const std::string& file, const std::string& what) {
        out << file << ": ok, " << what << "\n";
    }
};

// The end of a table as its header and size give it (xbase/dbf_tail.h); nullopt when the
// header's lengths do not fit the file.
std::optional<xbase::dbf::Tail> tail_of(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    std::string h(32, '\0');
    struct stat st {};
    // A failed or short read ends here, because the lengths below are taken from fixed places in
    // these 32 bytes.
    if (::fstat(fd.get(), &st) != 0 || xbase::read_at(fd.get(), h.data(), h.size(), 0, name) != 32)
        return std::nullopt;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const unsigned header_len = base::get_u16(h, 8), record_len = base::get_u16(h, 10);
    // The smallest header is 33 bytes, the 32 fixed ones and the byte that ends the field list. A
    // record has at least its deletion mark, so a length of 0 is refused before the tail is worked
    // out from it.
    if (header_len < 33 || record_len < 1 || header_len > size) return std::nullopt;
    return xbase::dbf::examine_tail(fd.get(), size, header_len, record_len, base::get_u32(h, 4),
                                    name);
}

// The header's own statements against the file's size: the count the header claims, the
// count the size gives, and what follows the last whole record.
bool check_header(const std::filesystem::path& path, Report& r) {
    const std::string name = path.filename().string();
    // Tested before tail_of, which would also give nullopt for so short a file, so that the line
    // printed names the real cause.
    if (std::filesystem::file_size(path) < 32) {
        r.problem(name, "shorter than a table header");
        return false;
    }
    const std::optional<xbase::dbf::Tail> tail = tail_of(path);
    if (!tail) {
        r.problem(name, "header lengths do not fit the file");
        return false;
    }
    // Only a count that is too low is reported by this test: a header saying 90 over 100 whole
    // records gives a line here, while one saying 110 does not.
    if (tail->header_count < tail->whole)
        r.problem(name, "the header says " + std::to_string(tail->header_count) +
                            " records, the file holds " + std::to_string(tail->whole));
    for (const std::string& fault : tail->faults()) r.problem(name, fault);
    if (tail->torn())
        r.out << name
              << ": run 'tavemail-setup check --repair' to cut it back to its last whole record\n";
    // True means that the lengths fit and the table can be opened, not that it has no faults:
    // problems may have been added above, and the caller finds them by comparing the number of
    // problems before and after.
    return true;
}

// Goes through the fields the program needs, so additional fields in the table raise nothing. The
// tests form a chain and give at most one line per field: a wrong type hides a wrong width. With a
// needed width of 10, a fixed field of 12 is a problem; a field that is not fixed passes at 12 and
// gets a warning at 8.
void check_fields(const TableDef& t, const xbase::DbfFile& dbf, Report& r) {
    for (const xbase::FieldSpec& want : store::fields_of(t)) {
        const xbase::Field* have = dbf.field(want.name);
        if (!have) {
            r.problem(dbf.name(), "has no field " + want.name);
            continue;
        }
        if (have->type != want.type) {
            r.problem(dbf.name(), "field " + want.name + " has type " +
                                      std::string(1, static_cast<char>(have->type)) + ", needs " +
                                      std::string(1, static_cast<char>(want.type)));
        } else if (store::width_is_fixed(t, want.name) && have->length != want.length) {
            r.problem(dbf.name(), "field " + want.name + " is " + std::to_string(have->length) +
                                      " wide, needs " + std::to_string(want.length));
        } else if (have->length < want.length) {
            r.warning(dbf.name(), "field " + want.name + " is " + std::to_string(have->length) +
                                      " wide; values up to " + std::to_string(want.length) +
                                      " characters will be cut");
        }
    }
}

void check_records(const TableDef& t, xbase::WorkArea& a, Report& r) {
    // This count serves the two tables that must hold one record; the text table is measured by
    // record_count() instead, and may hold more lines than needed but not fewer.
    std::uint32_t live = a.count({});
    if ((t.file == store::kCounter.file || t.file == store::kSetup.file) && live != 1)
        r.problem(a.dbf().name(), "must hold exactly one record, holds " + std::to_string(live));
    if (t.file == store::kTexts.file &&
        a.record_count() < static_cast<std::uint32_t>(store::texts::kLines))
        r.problem(a.dbf().name(), "must hold " + std::to_string(store::texts::kLines) +
                                      " text lines, holds " + std::to_string(a.record_count()));
}

void check_index(const TableDef& t, const std::filesystem::path& dir, xbase::WorkArea& a,
                 Report& r) {
    std::string name(t.index_file);
    auto path = xbase::find_file(dir / name);
    if (!path) {
        r.warning(name, "missing; the program builds it at start-up");
        return;
    }
    // From here on the lines use the file's name as it stands in the directory, which need not be
    // spelled as in the table definition.
    name = path->filename().string();
    try {
        a.attach_index(*path);
        // The index just attached is the last one, so index_count() is its number both here and in
        // the comparison below.
        xbase::NtxFile& ix = a.index(a.index_count());
        ix.verify();
        // Limits the faults described one by one: with 8 faults and a limit of 5, the remaining 3
        // are summed up in one line.
        constexpr std::size_t kShown = 5;
        const xbase::IndexAgreement agreement = a.compare_index(a.index_count(), kShown);
        for (const std::string& fault : agreement.described) r.problem(name, fault);
        if (agreement.faults() > kShown)
            r.problem(name, std::to_string(agreement.faults() - kShown) + " more faults");
        if (agreement.agrees())
            r.ok(name, std::to_string(agreement.entries) + " keys on \"" + ix.expression() + "\"");
        else
            r.out << name << ": run 'tavemail-setup reindex' to rebuild it\n";
    } catch (const xbase::Error& e) {
        // An index that cannot be attached, verified or compared ends here as one problem of its
        // own; the error goes no further, so the checks of the other tables still run.
        r.problem(name, e.detail());
        r.out << name << ": run 'tavemail-setup reindex' to rebuild it\n";
    }
}

// The fields that tell one message from another: an archive run copies each of them unchanged,
// so two archive copies of one message agree on all of them, and two messages that were given
// one number do not (another sender, addressee, creation stamp or text).
std::string message_identity(const xbase::WorkArea& a) {
    namespace m = store::mail;
    // The bar after each value keeps neighbours apart: without it, "AB" then "C" would give the
    // same string as "A" then "BC".
    std::string id;
    for (std::string_view f :
         {m::ACTNUM, m::SENDNAME, m::SUBJECT, m::EDATE, m::ETIME_, m::audit(11)})
        id.append(a.text(f)).push_back('|');
    for (std::string_view f : m::kBody) id.append(a.text(f)).push_back('|');
    return id;
}

// Message numbers: each is given out once, so no number may stand in EMAIL twice, nor on two
// different messages in EARCHIVE (deleted records included; a blank number is a record whose
// fields were never written), and the counter must be above every number in either. Archiving
// one date range twice without deleting copies its mail twice: such copies are named, as a
// warning.
void check_numbers(xbase::Workspace& ws, Report& r) {
    // Stays -1 when the counter table has no record. The comparison with the counter is then left
    // out below, but repeated numbers are still looked for.
    double counter = -1;
    std::string counter_name;
    try {
        xbase::WorkArea& c = ws.open(store::kCounter.file, store::kCounter.alias);
        counter_name = c.dbf().name();
        c.set_order(0);
        c.go_top();
        if (!c.eof()) counter = c.num(store::counter::NXTMSGNUM);
        ws.close(store::kCounter.alias);
    } catch (const xbase::Error&) {
        return;  // reported with the table itself
    }
    struct Holder {
        std::uint32_t recno;
        std::string identity;
    };
    // Kept outside the loop over the two tables, so the repair hint is printed once even when both
    // hold numbers that are too high.
    bool low = false;  // a number not below the counter
    for (const TableDef* t : {&store::kMail, &store::kArchive}) {
        const bool archive = t == &store::kArchive;
        // Filled afresh for each table, so a number found in both EMAIL and EARCHIVE is not a
        // repetition. The map is sorted, so faults are reported by rising message number.
        std::map<std::uint64_t, std::vector<Holder>> holders;
        std::string name;
        try {
            xbase::WorkArea& a = ws.open(t->file, t->alias);
            name = a.dbf().name();
            a.set_order(0);
            const std::uint32_t total = a.record_count();
            for (std::uint32_t n = 1; n <= total; ++n) {
                a.go_to(n);
                const auto number = store::stored_number(a.text(store::mail::MSGNUM));
                // Counted before the test for a missing number, since the total set up by
                // directory_problems has one unit for each record, numbered or not.
                r.worked(1);
                if (!number) continue;
                // The identity is built only for the archive, where it decides between a problem
                // and a warning. In EMAIL any repetition is a fault, so the text of the messages
                // need not be held in memory.
                holders[*number].push_back({n, archive ? message_identity(a) : ""});
            }
            ws.close(t->alias);
        } catch (const xbase::Error&) {
            continue;  // reported with the table itself
        }
        std::size_t faults = 0, copies = 0;
        auto fault = [&](const std::string& what) {
            // Every fault is counted but only the first five are printed: 7 faults give five lines
            // and then "2 more faults". Each table starts its count again.
            if (++faults <= 5) r.problem(name, what);
        };
        for (const auto& [number, held] : holders) {
            if (held.size() > 1) {
                std::string where;
                bool one_message = true;
                for (const Holder& h : held) {
                    where += (where.empty() ? "" : ", ") + std::to_string(h.recno);
                    // Comparing each holder with the first is enough to know whether they all
                    // agree; one that differs makes the whole group a fault.
                    one_message = one_message && h.identity == held.front().identity;
                }
                const std::string what = "message number " + std::to_string(number) + " occurs " +
                                         std::to_string(held.size()) + " times (records " + where +
                                         ")";
                // For example, number 120 on archive records 4 and 9 gives a warning when the two
                // identities are equal and a problem when they differ.
                if (archive && one_message) {
                    if (++copies <= 5)
                        r.warning(name, what + ", copies of one message archived by two runs");
                } else {
                    fault(what);
                }
            }
            // The counter holds the number to be given next, so equality is already a fault: with
            // the counter at 500, a stored 499 passes and a stored 500 would be given out again. A
            // number that is both repeated and too high counts as two faults.
            if (counter >= 0 && static_cast<double>(number) >= counter) {
                fault("message number " + std::to_string(number) + " is not below the counter (" +
                      counter_name + " gives " + std::to_string(static_cast<long long>(counter)) +
                      " next)");
                low = true;
            }
        }
        if (faults > 5) r.problem(name, std::to_string(faults - 5) + " more faults");
        if (copies > 5)
            r.warning(name, std::to_string(copies - 5) + " more numbers archived more than once");
    }
    if (low)
        r.out << counter_name
              << ": run 'tavemail-setup check --repair' to raise it above every stored number\n";
}

// Who is marked online: each must have a copy of the program signed on under the key name,
// which holds its presence (xbase/run_lock.h).
void check_presence(xbase::Workspace& ws, const std::filesystem::path& dir, Report& r) {
    const auto run_table = xbase::find_file(dir / std::string(store::kRunTable.file));
    if (!run_table) return;  // reported with the table itself
    try {
        xbase::WorkArea& users = ws.open(store::kUsers.file, store::kUsers.alias);
        const std::string name = users.dbf().name();
        // Needs the user table open in `ws` and the path of the run table, to set the online marks
        // against the copies signed on.
        const std::vector<std::string> gone = store::ghosts(ws, *run_table);
        ws.close(store::kUsers.alias);
        for (const std::string& key : gone)
            r.problem(name,
                      key + " is marked online, but no copy of the program is signed on as " + key);
        if (!gone.empty())
            r.out << name
                  << ": run 'tavemail-setup check --repair' to mark them not online (the next "
                     "start of the program does so too)\n";
    } catch (const xbase::Error&) {
        // reported with the table itself
    }
}

// Whether copies run, and whether the last run ended cleanly (xbase/run_lock.h).
void check_run(const std::filesystem::path& dir, Report& r) {
    const auto run_table = xbase::find_file(dir / std::string(store::kRunTable.file));
    if (!run_table || access_refusal(*run_table)) return;  // refused: reported with the tables
    const std::string name = run_table->filename().string();
    try {
        // Asked before the mark: while copies are running, a mark is no sign of a bad end, so it
        // is looked at only when none runs.
        if (xbase::RunLock::running(*run_table)) {
            r.ok(dir.string(), "copies of the program are running");
        } else if (xbase::RunLock::marked(*run_table)) {
            r.problem(name,
                      "the last run of the program did not end cleanly (a copy was stopped, or "
                      "its machine), and no copy has put the tables right since");
            r.out << name
                  << ": run 'tavemail-setup check --repair' to put the tables right (the next "
                     "start of the program does so too)\n";
        }
    } catch (const xbase::Error& e) {
        r.problem(name, e.detail());
    }
}

// What the locks of the directory's file system do, tried on a scratch file there, against
// what the program will do on it.
void check_locks(const std::filesystem::path& dir, Report& r) {
    const std::string where = dir.string();
    const xbase::LockProbe probe = xbase::probe_locks(dir);
    // A failed trial proves nothing about the locks, so it is a warning and the tests below, which
    // rely on the probe's answers, are left out.
    if (!probe.probed) {
        r.warning(where, std::string("locks not tried: no scratch file could be made here (") +
                             os_reason(probe.error) + ")");
        return;
    }
    // Byte-range locks come first because the program depends on them on every file system;
    // without them the question of flock() no longer matters.
    if (!probe.byte_range) {
        r.problem(where, probe.error == ENOLCK
                             ? "byte-range locks do not work here: the file system has no lock "
                               "service (ENOLCK); copies would overwrite each other's changes"
                             : "byte-range locks of two open files do not exclude each other; "
                               "copies would overwrite each other's changes");
        return;
    }
    const bool network = xbase::file_system_of(dir) == xbase::FileSystem::Network;
    // flock() carried as a byte-range lock is a problem only where the file system is not
    // recognised as a network one, because there the program also uses flock() for its open modes
    // and the two would collide.
    if (probe.flock_as_range && !network) {
        r.problem(where,
                  "flock() is carried as a byte-range lock here, but the file system is not "
                  "known as a network one: every copy's open would refuse the others' record "
                  "locks");
        return;
    }
    if (network)
        r.ok(where, std::string("byte-range locks work; flock() ") +
                        (probe.flock_as_range ? "is carried as a byte-range lock"
                                              : "is kept apart from them") +
                        "; on a network file system the program holds its open modes by a "
                        "byte-range lock only, and reads afresh under every lock");
    else
        r.ok(where,
             "byte-range locks work; flock() is kept apart from them; the program holds its "
             "open modes by flock() and a byte-range lock");
}

}  // namespace

std::vector<std::string> directory_problems(const std::filesystem::path& dir, std::ostream& out,
                                            Progress* progress) {
    // The progress pointer may be null, as it is when check_directory calls; Report::worked then
    // only adds up the units.
    Report r{out, {}, progress};
    // A directory this user may not list would make every table look missing.
    if (std::optional<std::string> refused = access_refusal(dir)) {
        r.problem(dir.string(), *refused);
        out << "1 problem found\n";
        return r.problems;
    }
    xbase::Workspace ws(dir);
    // Set before the first table is opened, because this run is to report faults and leave mending
    // them to the repair command.
    ws.set_repairs(false);
    // The work, as the progress counts it: each table and its index one unit and one for each
    // record its header counts, then one for each record of the mail and the archive whose
    // message numbers are compared.
    std::map<std::string_view, std::uint64_t> weight;
    std::uint64_t total = 0;
    for (const TableDef& t : store::kSharedTables) {
        const auto path = xbase::find_file(dir / std::string(t.file));
        const std::optional<xbase::dbf::Tail> tail = path ? tail_of(*path) : std::nullopt;
        // A table that is missing or has an unusable header weighs 0 and still counts as one unit:
        // a header saying 200 records makes 201 units, a missing table 1.
        weight[t.file] = tail ? tail->header_count : 0;
        total += 1 + weight[t.file];
    }
    // The mail and the archive are gone through a second time for their numbers: 300 and 50
    // records add 350 units.
    total += weight[store::kMail.file] + weight[store::kArchive.file];
    if (progress) progress->step("checking the tables", total, "");
    std::uint64_t pending = 0;  // the work of the table checked last, counted when it is done
    for (const TableDef& t : store::kSharedTables) {
        // Adding the previous table's units at the top of the loop lets every `continue` below
        // skip the rest of a table without losing its share of the progress.
        r.worked(pending);
        pending = 1 + weight[t.file];
        std::string name(t.file);
        auto path = xbase::find_file(dir / name);
        if (!path) {
            r.problem(name, "missing");
            continue;
        }
        name = path->filename().string();
        if (std::optional<std::string> refused = access_refusal(*path)) {
            r.problem(name, *refused);
            continue;
        }
        // Remembers how many problems there were, so that the ok line depends on this table alone
        // and not on faults found in earlier ones.
        const std::size_t before = r.problems.size();
        // A header that does not fit its file ends the work on this table, since opening it and
        // reading its records would rest on those lengths.
        if (!check_header(*path, r)) continue;
        try {
            xbase::WorkArea& a = ws.open(t.file, t.alias);
            a.set_order(0);
            check_fields(t, a.dbf(), r);
            check_records(t, a, r);
            // Stands before the index check, so a table can be ok while its index has faults.
            // Warnings about narrow fields do not suppress the line either.
            if (r.problems.size() == before)
                r.ok(name, std::to_string(a.record_count()) + " records");
            if (!t.index_file.empty()) check_index(t, dir, a, r);
            ws.close(t.alias);
        } catch (const xbase::Error& e) {
            r.problem(name, e.detail());
        }
    }
    // The loop counts a table only when the next one begins, so the last one is added here, before
    // check_numbers goes on counting.
    r.worked(pending);
    // Opens the tables again by itself. Those that cannot be opened are passed over without a
    // line, which relies on the loop above having reported them.
    check_numbers(ws, r);
    check_presence(ws, dir, r);
    check_run(dir, r);
    for (const PermissionWarning& w : permission_warnings(dir)) r.warning(w.file, w.what);
    check_locks(dir, r);
    if (auto nfs = network_file_system(dir)) {
        for (const std::string& fault : nfs->faults) r.problem(dir.string(), fault);
        // When the settings could not be seen, the doubt is a warning and does not change the
        // result; faults that were seen are problems.
        if (!nfs->settings_seen)
            r.warning(dir.string(),
                      "on " + nfs->name +
                          ": copies on other machines see each other's changes only when no "
                          "client caches the files; this check cannot see the client caches or "
                          "the server's settings (see NETWORK FILE SYSTEMS in tavemail-setup(8))");
        for (const std::string& setting : nfs->settings)
            r.ok(dir.string(), "on " + nfs->name + ": " + setting);
    }
    // Warnings are not in this count, so a run that printed only warnings still ends with the line
    // for sound tables and returns an empty list.
    const std::size_t n = r.problems.size();
    if (n == 0) {
        out << "all tables and indexes are sound\n";
    } else {
        out << n << (n == 1 ? " problem" : " problems") << " found\n";
    }
    return r.problems;
}

// Runs the same checks without progress; true means that no problem was found, though warnings may
// have been printed.
bool check_directory(const std::filesystem::path& dir, std::ostream& out) {
    return directory_problems(dir, out).empty();
}

}  // namespace setup
