// The office of a test: the shared tables of an installation in one directory, built with the
// program's own list of tables, structures and index opening, and read and written the way
// another copy of the program would.
//
// build_office(dir, options) makes the six tables of store::kSharedTables with a new
// installation's structures, writes the counter record, the setup record, twelve text lines
// ("Text line 1" .. "Text line 12") and the users, then builds the indexes by opening every
// table as the program does (store::open_shared_tables); the mail index can be left out. An
// Office does that in a fresh temporary directory, removed with everything in it when the test
// ends.
//
// Invariant: apart from area(), an Office holds no table open and no lock between its calls.
// Each call opens what it needs in a workspace of its own (with the table's index, so the
// index stays current), does its work and closes it again; it therefore reads what the copies
// wrote, and a copy may take the tables for itself (pack, re-index) at any moment. area() is
// the one exception: another copy's workspace, opened on first use and kept for the office's
// life. A step the tables refuse (a lock, a user who is not there) throws std::runtime_error:
// the fixture, not the program, has gone wrong.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "store/layout.h"
#include "store/tables.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "xbase/dbf.h"
#include "xbase/ntx_format.h"
#include "xbase/workspace.h"

namespace testing_support {

// Field name -> value as text; dates as YYYYMMDD, numbers as their digits.
using Fields = std::vector<std::pair<std::string, std::string>>;
// Field name -> stored text (dates YYYYMMDD); "*deleted" holds "*" for a record marked deleted.
using Record = std::map<std::string, std::string>;

// A user record. The address comes from the name: "<name> Street", Springfield, IL 62701.
struct User {
    std::string key;
    std::string name = "Full Name";
    std::string password = "PASS";
    std::string level = "9";
    std::string online = "N";  // WONLINE
    std::string newmail = "N";
    std::string training = "N";
    std::string group1 = "", group2 = "", group3 = "";
    std::string qmsg = "";  // a quick note waiting
    bool deleted = false;
};

// The administrator of the offices that need only one user.
inline const User kBoss{.key = "BOSS", .name = "The Boss"};
// The readers of the tests of reading and forwarding mail, all online, in record (and key)
// order: ANN, ANNE (whose key begins with ANN's), BOB and the administrator BOSS.
inline const std::vector<User> kReaders = {
    {.key = "ANN", .name = "Ann Able", .online = "Y"},
    {.key = "ANNE", .name = "Anne Other", .online = "Y"},
    {.key = "BOB", .name = "Bob Baker", .online = "Y"},
    {.key = "BOSS", .name = "The Boss", .online = "Y"},
};

struct OfficeOptions {
    std::vector<User> users = {};  // in record order
    double first_number = 1;       // the counter record: the next message number
    std::string sign_in = "OK";    // the setup record: the sign-in switch (OK) ...
    std::string novell = "";       // ... the network switch (NOVELL) ...
    double bailspeed = 0;          // ... and the pause of the message windows (BAILSPEED)
    bool mail_index = true;        // false: EMAIL.NTX is left out
};

namespace office_detail {

// Sets `fields` in the current record, each converted to the type of its field.
inline void put(xbase::WorkArea& a, const Fields& fields) {
    for (const auto& [name, value] : fields) {
        const xbase::FieldType type = a.field(name).type;
        if (type == xbase::FieldType::Date) {
            const std::optional<xbase::Date> date = xbase::Date::from_dtos(value);
            if (!date) throw std::runtime_error("fixture: not a date: " + value);
            a.replace(name, *date);
        } else if (type == xbase::FieldType::Numeric) {
            a.replace(name, std::stod(value));
        } else {
            a.replace(name, value);
        }
    }
}

// Appends a record holding `fields` (marked deleted when `deleted`); returns its number.
inline std::uint32_t append(xbase::WorkArea& a, const Fields& fields, bool deleted) {
    a.append_blank();
    put(a, fields);
    if (deleted) a.delete_record();
    a.unlock();
    return a.recno();
}

// Opens `t` in `ws`, with its index when it has one that exists and `indexed` asks for it.
inline xbase::WorkArea& open(xbase::Workspace& ws, const store::TableDef& t, bool indexed) {
    xbase::WorkArea& a = ws.open(t.file, t.alias);
    if (indexed && !t.index_file.empty() && ws.exists(t.index_file))
        a.attach_index(ws.index_path(t.index_file));
    return a;
}

inline Fields user_fields(const User& u) {
    return {{"USERNAME", u.key},      {"UNAME", u.name},        {"USTREET", u.name + " Street"},
            {"UCITY", "Springfield"}, {"USTATE", "IL"},         {"UZIP", "62701"},
            {"PASSWORD", u.password}, {"SEC_LEVEL", u.level},   {"WONLINE", u.online},
            {"NEWMAIL", u.newmail},   {"TRAINING", u.training}, {"QMSG", u.qmsg},
            {"GROUP1", u.group1},     {"GROUP2", u.group2},     {"GROUP3", u.group3}};
}

}  // namespace office_detail

// The shared tables of an installation in the existing directory `dir` (see the top).
inline void build_office(const std::filesystem::path& dir, const OfficeOptions& options) {
    namespace detail = office_detail;
    for (const store::TableDef& t : store::kSharedTables)
        xbase::DbfFile::create(dir / std::string(t.file), store::fields_of(t));
    {
        xbase::Workspace ws(dir);
        xbase::WorkArea& counter = ws.open(store::kCounter.file, store::kCounter.alias);
        counter.append_blank();
        counter.replace(store::counter::NXTMSGNUM, options.first_number);
        counter.unlock();
        xbase::WorkArea& setup = ws.open(store::kSetup.file, store::kSetup.alias);
        setup.append_blank();
        setup.replace(store::setup::OK, options.sign_in);
        setup.replace(store::setup::NOVELL, options.novell);
        setup.replace(store::setup::BAILSPEED, options.bailspeed);
        setup.unlock();
        xbase::WorkArea& texts = ws.open(store::kTexts.file, store::kTexts.alias);
        for (int n = 1; n <= store::texts::kLines; ++n)
            detail::append(texts, {{"ONE", "Text line " + std::to_string(n)}}, false);
        xbase::WorkArea& users = ws.open(store::kUsers.file, store::kUsers.alias);
        for (const User& u : options.users)
            detail::append(users, detail::user_fields(u), u.deleted);
        ws.close_all();
    }
    std::vector<store::TableDef> tables;
    for (const store::TableDef& t : store::kSharedTables)
        if (options.mail_index || t.file != store::kMail.file) tables.push_back(t);
    xbase::Workspace ws(dir);
    store::open_shared_tables(ws, tables);
    ws.close_all();
}

// The key of a message in the mail and archive indexes: the addressee's key name at its full
// ten characters, then the number right-aligned in six.
inline std::string message_number(int number) {
    std::string num = std::to_string(number);
    return std::string(6 - num.size(), ' ') + num;
}
inline std::string mail_key(const std::string& to, int number) {
    return to + std::string(10 - to.size(), ' ') + message_number(number);
}

class Office {
  public:
    explicit Office(const OfficeOptions& options = {}) { build_office(dir_.path(), options); }

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

    // ---- writing, as another copy would

    // Appends a record with the given fields; `deleted` marks it. The table's index is kept
    // current unless `indexed` is false (a stale index, for the tests of re-indexing).
    std::uint32_t add(const store::TableDef& t, const Fields& fields, bool deleted = false,
                      bool indexed = true) const {
        xbase::Workspace ws(path());
        return office_detail::append(office_detail::open(ws, t, indexed), fields, deleted);
    }
    std::uint32_t add_user(const User& u) const {
        return add(store::kUsers, office_detail::user_fields(u), u.deleted);
    }
    // A message from `from` to `to` with the number `number`: subject "subject <number>",
    // first line "line one of <number>", delivered on 01/15/26 at 08:00:00, unread. `extra`
    // adds fields or overrides these.
    std::uint32_t add_mail(const std::string& to, const std::string& from, int number,
                           const Fields& extra = {}, bool deleted = false) const {
        Fields f = {{"ACTNUM", to},
                    {"MSGNUM", message_number(number)},
                    {"SENDNAME", from},
                    {"SENDNAMEX", from + " Sender"},
                    {"BNAME", to + " Addressee"},
                    {"SUBJECT", "subject " + std::to_string(number)},
                    {"EDATE", "20260115"},
                    {"ETIME", "08:00:00"},
                    {"F1", "line one of " + std::to_string(number)}};
        for (const auto& [name, value] : extra) {
            bool replaced = false;
            for (auto& [n, v] : f)
                if (n == name) v = value, replaced = true;
            if (!replaced) f.push_back({name, value});
        }
        return add(store::kMail, f, deleted);
    }
    // Changes fields of record `recno` under its lock.
    void set(const store::TableDef& t, std::uint32_t recno, const Fields& fields) const {
        xbase::Workspace ws(path());
        xbase::WorkArea& a = office_detail::open(ws, t, true);
        a.go_to(recno);
        if (!a.lock()) throw std::runtime_error("fixture: record lock refused");
        office_detail::put(a, fields);
        a.unlock();
    }
    void set_counter(double next) const {
        set(store::kCounter, 1, {{"NXTMSGNUM", std::to_string(next)}});
    }
    void set_setup_field(const std::string& field, const std::string& value) const {
        set(store::kSetup, 1, {{field, value}});
    }

    // ---- reading, afresh from the files

    // A field of a record, trailing blanks removed.
    std::string field(const store::TableDef& t, std::uint32_t recno,
                      const std::string& name) const {
        xbase::Workspace ws(path());
        xbase::WorkArea& a = ws.open(t.file, t.alias);
        a.go_to(recno);
        return trim(a.str(name));
    }
    // Every record of a table in record order with its character and date fields as stored.
    std::vector<Record> records(const store::TableDef& t) const {
        xbase::Workspace ws(path());
        xbase::WorkArea& a = ws.open(t.file, t.alias);
        std::vector<Record> out;
        for (std::uint32_t r = 1; r <= a.record_count(); ++r) {
            a.go_to(r);
            Record rec;
            for (const xbase::Field& f : a.dbf().fields()) {
                if (f.type == xbase::FieldType::Date) {
                    rec[f.name] = a.date(f.name).dtos();
                } else if (f.type == xbase::FieldType::Character) {
                    rec[f.name] = a.str(f.name);
                }
            }
            rec["*deleted"] = a.deleted() ? "*" : " ";
            out.push_back(std::move(rec));
        }
        return out;
    }
    // The same with every value's trailing blanks removed ("*deleted" is "" when not marked).
    std::vector<Record> trimmed_records(const store::TableDef& t) const {
        std::vector<Record> out = records(t);
        for (Record& r : out)
            for (auto& [name, value] : r) value = trim(value);
        return out;
    }
    std::vector<Record> mail() const { return records(store::kMail); }
    // The user record with this key name, as stored.
    Record user(const std::string& key) const {
        for (Record& r : records(store::kUsers))
            if (trim(r["USERNAME"]) == key) return r;
        throw std::runtime_error("fixture: no user " + key);
    }
    std::uint32_t user_recno(const std::string& key) const {
        const std::vector<Record> users = records(store::kUsers);
        for (std::uint32_t r = 1; r <= users.size(); ++r)
            if (trim(users[r - 1].at("USERNAME")) == key) return r;
        throw std::runtime_error("fixture: no user " + key);
    }
    // A field of the user record with this key name, trimmed ("" when there is none).
    std::string user_field(const std::string& key, const std::string& field) const {
        for (Record& r : records(store::kUsers))
            if (trim(r["USERNAME"]) == key) return trim(r[field]);
        return "";
    }
    std::string setup_field(const std::string& field) const {
        return this->field(store::kSetup, 1, field);
    }
    double counter() const {
        xbase::Workspace ws(path());
        xbase::WorkArea& a = ws.open(store::kCounter.file, store::kCounter.alias);
        a.go_top();
        return a.num(store::counter::NXTMSGNUM);
    }
    // Whether another copy could lock record `recno` now.
    bool lockable(const store::TableDef& t, std::uint32_t recno) const {
        xbase::Workspace ws(path());
        xbase::WorkArea& a = ws.open(t.file, t.alias);
        a.go_to(recno);
        const bool ok = a.lock();
        if (ok) a.unlock();
        return ok;
    }
    // The records of the shared tables that another copy could not lock now, as "<FILE> <n> "
    // each ("" when none).
    std::string held_locks() const {
        std::string held;
        for (const store::TableDef& t : store::kSharedTables) {
            std::uint32_t count = 0;
            {
                xbase::Workspace ws(path());
                count = ws.open(t.file, t.alias).record_count();
            }
            for (std::uint32_t r = 1; r <= count; ++r)
                if (!lockable(t, r)) held += std::string(t.file) + " " + std::to_string(r) + " ";
        }
        return held;
    }
    // Whether the table's index finds the record with this key (whole key, prefix search).
    bool index_finds(const store::TableDef& t, const std::string& key) const {
        xbase::Workspace ws(path());
        return office_detail::open(ws, t, true).seek(key);
    }

    // A file's inode and an index's version counter: a rebuilt index keeps its file and moves
    // the counter, so that every handle open on it reads the new content.
    ino_t inode(const std::string& name) const {
        struct stat st {};
        if (::stat((dir_ / name).c_str(), &st) != 0) return 0;
        return st.st_ino;
    }
    std::uint16_t index_version(const std::string& index) const {
        const std::string page = read_file(dir_ / index).substr(0, xbase::ntx::kPageSize);
        return xbase::ntx::decode_header(page, index).version;
    }
    struct IndexStamp {
        ino_t inode;
        unsigned version;
        bool operator==(const IndexStamp&) const = default;
    };
    IndexStamp stamp(const std::string& index) const {
        return {inode(index), index_version(index)};
    }

    // ---- another copy's workspace, kept open

    // A work area of `t` (with its index) in a workspace of the office's own, opened on first
    // use and kept open for the office's life.
    xbase::WorkArea& area(const store::TableDef& t) {
        if (!other_) other_.emplace(path());
        if (!other_->find(t.alias)) office_detail::open(*other_, t, true);
        return other_->select(t.alias);
    }

  private:
    TempDir dir_;
    std::optional<xbase::Workspace> other_;
};

}  // namespace testing_support
